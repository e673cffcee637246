// The split case store: a split group's cases read once from the case pass into five arrays
// (case code, weight, dependent value, numeric values, category codes) in memory or, with
// EXTERNAL, the codes in memory and the rest in the scratch file, one record per case. Every
// later pass over the group walks the store through the cursors of LRSPL.
#pragma once

#include <cstdint>

#include "host/errors.h"
#include "host/workarea.h"
#include "logistic/command/lr_blocks.h"

namespace lgr {

// Reads the current split group's cases from the case pass into the store. ncases := the
// group's case count of the first pass, nselected := the cases stored with code +1. Status 1
// when a block falls short (nothing kept; the group's cases are passed over), 2 when the host
// fails during the read or the group holds other cases than the first pass counted.
void LrLoadSplitCases(int32_t split, int32_t& ncases, int32_t& nselected, host::WorkArea& wa,
                      int32_t& status);

// Reads the next case of the current pass into one case's elements. eof is set (and nothing
// read) at the end of a split group or of the data; status 2 when the host's error flag is set.
// valueTables is the Idx4 of the group's LrValueTable block.
void LrReadCase(host::WorkArea& wa, int32_t& code, double& weight, double& dependent,
                double* numerics, int32_t* categories, double& idvalue, int32_t valueTables,
                bool& eof, int32_t& status);

// The SELECT test of the current case.
bool LrCaseSelected(host::WorkArea& wa);

// The Idx4 of the current split group's LrValueTable block.
int32_t LrGroupValueTables(host::WorkArea& wa);

// Walking the store: LrRewindStore puts the cursors one case before the first (and rewinds the
// scratch file); each LrAdvanceStore moves them to the next case and, in external mode, reads
// its record into the one-case buffers (status 3 when it cannot be read).
void LrRewindStore(host::WorkArea& wa);
// The scratch-file half of LrAdvanceStore: reads the next record into the buffers.
void LrReadStoredRecord(host::WorkArea& wa, int32_t& status);
inline void LrAdvanceStore(host::WorkArea& wa, int32_t& status) {
  LrSplitState& s = LRSPL;
  s.codepos += 1;
  if (s.onscratch) {
    LrReadStoredRecord(wa, status);
    return;
  }
  s.weightpos += 1;
  s.deppos += 1;
  s.numpos += LROPT.nnumeric;
  s.catpos += LROPT.ncateg;
}

// The current case's parts, at the cursors.
struct LrStoredCase {
  int32_t* code;
  double weight;
  double dependent;
  const double* numerics;     // numerics[ordinal - 1]
  const int32_t* categories;  // categories[ordinal - 1]
};
inline LrStoredCase LrCurrentCase(host::WorkArea& wa) {
  const LrSplitState& s = LRSPL;
  return {&wa.i32(host::Idx4{s.codepos}), wa.f64(host::Idx8{s.weightpos}),
          wa.f64(host::Idx8{s.deppos}), &wa.f64(host::Idx8{s.numpos}),
          &wa.i32(host::Idx4{s.catpos})};
}

// Walks the ncases stored cases in store order and calls visit(case) for each, or only for
// the usable selected ones (code +1). A record that cannot be read back ends the walk with
// status 3; so does any status visit sets.
template <class Visit>
void LrWalkStore(host::WorkArea& wa, int32_t ncases, bool usableOnly, int32_t& status,
                 Visit visit) {
  status = 0;
  LrRewindStore(wa);
  for (int32_t k = 1; k <= ncases && status == 0; ++k) {
    host::ATNJMP(wa);
    LrAdvanceStore(wa, status);
    if (status != 0) return;
    const LrStoredCase c = LrCurrentCase(wa);
    if (!usableOnly || *c.code == 1) visit(c);
  }
}

// Gives back the five blocks of the store and clears their triples.
void LrReleaseStore(host::WorkArea& wa);

}  // namespace lgr
