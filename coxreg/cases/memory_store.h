// The memory case store: a split group's cases in work-area arrays (status code, weight, a
// column of design values and time per case, sequence number), sorted by stratum, descending
// time, status and sequence number, with each distinct event time marked and the design
// values centred.
#pragma once

#include <cstdint>

#include "coxreg/cases/data_pass.h"
#include "host/workarea.h"

namespace cox {

// The arrays of a memory store, as 0-based pointers; `strata` is null without STRATA.
struct MemoryCases {
  int32_t ncovar = 0;
  int32_t* cstat = nullptr;
  double* cwgt = nullptr;
  double* cdata = nullptr;  // (ncovar + 1) doubles per case
  int32_t* cseq = nullptr;
  host::Cell8* strata = nullptr;
  double* column(int32_t k) const { return cdata + int64_t(k - 1) * (ncovar + 1); }
  double time(int32_t k) const { return column(k)[ncovar]; }
};

// Loads, sorts, marks and centres the current group's cases (the counts for the summary are
// returned in `counts`); reports its own failures.
void CxBuildMemoryStore(host::WorkArea& wa, int32_t designTable, DropCounts& counts);

// Reads the group's cases into positions 1..; returns the reading's message code (0 none).
int32_t cxledm(host::WorkArea& wa, int32_t designTable, const MemoryCases& m, DropCounts& counts);
// Sorts positions 1..n into store order.
void cxsedm(int32_t n, const MemoryCases& m, bool stringStrata);
// Store order of two positions: negative when i comes first, positive when j does, 0 when
// i == j.
int32_t CxCompareMemoryCases(int32_t i, int32_t j, const MemoryCases& m, bool stringStrata);
// Exchanges two positions.
void CxSwapMemoryCases(int32_t i, int32_t j, const MemoryCases& m);
// The number of runs of equal stratum values among values(1..n).
int32_t CxCountStrata(int32_t n, const host::Cell8* values);
// Marks the event that closes each distinct event time (status 2), drops the cases after each
// stratum's last event and the strata without events, and sets ntime and ntime2. The removal
// set must be empty.
void CxMarkEventTimes(host::WorkArea& wa, const MemoryCases& m, int32_t removalSet,
                      int32_t& nstrat, int32_t* strlast, host::Cell8* strval, int32_t& ntime2,
                      int32_t& ntime);
// Subtracts the weighted mean of every design column over positions 1..n; means into xmean.
void CxCentreMemoryStore(host::WorkArea& wa, int32_t n, const MemoryCases& m, double* xmean);

}  // namespace cox
