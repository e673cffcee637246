// The reading loop every case store shares: one split group's cases, tested and counted the
// same way, handed one by one to the store that keeps them.
#pragma once

#include <cmath>
#include <cstdint>

#include "coxreg/cases/data_pass.h"
#include "coxreg/command/cox_block.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/workarea.h"

namespace cox {

// What the reading loop found.
struct CaseReading {
  int32_t stored = 0;  // cases accepted (the last one's store position)
  DropCounts counts;
  int32_t error = 0;   // the last message code set while reading
};

// How a store wants its cases read.
struct ReadingRules {
  int32_t missingEntries = 0;   // leading entries of the missing list tested
  bool runTimeProgram = false;  // set T_ to the case's time and run the T_ program first
  bool checkInterrupt = true;   // ATNJMP for every accepted case
  int32_t capacity = 0;         // cases the store has room for (the pre-pass count)
};

// Reads cases until the group break. `keep(values)` may pass a valid case over (returns
// false); `store(k, values)` stores the k-th accepted case. `values` is the case buffer.
template <class Keep, class Store>
void readGroupCases(host::WorkArea& wa, const ReadingRules& rules, CaseReading& r, Keep&& keep,
                    Store&& store) {
  CoxBlock& b = CXBLK;
  const int32_t* misslist = rules.missingEntries > 0 ? &wa.i32(host::Idx4{b.misslist}) : nullptr;
  while (!host::CMNGLB.grpbreak && !host::CMNGLB.eofflag) {
    double* values = &wa.f64(host::Idx8{host::CMNGLB.casepos});
    const double weight = host::CMNGLB.casewt;
    if (weight != std::trunc(weight)) r.error = kMsgFractionalWeight;
    ++b.ncasrd;
    const double time = values[b.timevar - 1];
    if (rules.runTimeProgram) {
      values[b.tvar - 1] = time;
      host::OBEXEC(wa, wa, wa, 10);
    }
    if (misslist && host::QLMISS(values, rules.missingEntries, misslist, b.inclmiss, wa)) {
      ++r.counts.missing;
    } else if (!(time > 0.0)) {
      ++r.counts.nonPositive;
    } else if (keep(values)) {
      ++r.stored;
      if (rules.checkInterrupt) host::ATNJMP(wa);
      if (r.stored <= rules.capacity) store(r.stored, values);
    }
    host::OBSERV(wa);
  }
  if (r.stored != rules.capacity) r.error = kMsgCountMismatch;
}

}  // namespace cox
