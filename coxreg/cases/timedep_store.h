// The time-dependent case store, used when the data file has the variable T_: besides the
// memory-store arrays (with the cases varying fastest in cdata) one row of time-dependent
// design values per case and event time of its stratum up to its own time, and a signed
// risk-set count per case in place of the status code (+m event, -m censored, m the number
// of its stratum's event times not after its time).
#pragma once

#include <cstdint>

#include "coxreg/cases/data_pass.h"
#include "host/workarea.h"

namespace cox {

// Message: the T_ program leaves a time-dependent covariate missing at an event time.
inline constexpr int32_t kMsgMissingAtEventTime = 18930;
inline constexpr int32_t kMsgNoColumnList = 18890;

// The arrays of a time-dependent store, as 0-based pointers; `strata` is null without STRATA.
struct TimeDependentCases {
  int32_t ncases = 0;  // N, the stride of cdata
  int32_t ncovar = 0;
  int32_t ntdc = 0;
  int32_t* cstat = nullptr;
  double* cwgt = nullptr;
  double* cdata = nullptr;  // element (k, j) at (j - 1) N + k - 1
  int32_t* cseq = nullptr;
  host::Cell8* strata = nullptr;
  int32_t* tdrowix = nullptr;
  double* tdvals = nullptr;  // row q at (q - 1) ntdc
  double& value(int32_t k, int32_t j) const { return cdata[int64_t(j - 1) * ncases + k - 1]; }
  double* row(int32_t q) const { return tdvals + int64_t(q - 1) * ntdc; }
};

// Sets ntdc and tdclist: the design columns of every term with a variable at or after T_.
void CxTimeDependentColumns(host::WorkArea& wa, int32_t ntrm, int32_t trmtab, int32_t tvar,
                            int32_t& error);

// Loads, sorts, centres and counts the current group's cases; reports its own failures.
void CxBuildTimeDependentStore(host::WorkArea& wa, int32_t designTable, int32_t group,
                               DropCounts& counts);

// Reads the group's cases, running the T_ program at each event time of the case's stratum
// up to its time. `refs` is the sorted event-time matrix's reading vector, `stratumEnds` the
// last sorted row of each of its nstrat strata. Returns the reading's message code.
int32_t cxledt(host::WorkArea& wa, int32_t designTable, const TimeDependentCases& t,
               const int32_t* tdclist, const int32_t* refs, const int32_t* stratumEnds,
               DropCounts& counts);
// Sorts positions 1..n into store order.
void cxsedt(int32_t n, const TimeDependentCases& t, bool stringStrata);
// Store order of two positions (-1 i first, 1 j first, 0 for i == j).
int32_t CxCompareTimeDependentCases(int32_t i, int32_t j, const TimeDependentCases& t,
                                    bool stringStrata);
// Exchanges two positions (their rows stay where they are; tdrowix moves with the case).
void CxSwapTimeDependentCases(int32_t i, int32_t j, const TimeDependentCases& t);
// Centres over all risk sets: the means are taken over every (case, event time) pair of the
// risk sets; afterwards each case's time-dependent columns hold its values at its last rank.
void cxcent(host::WorkArea& wa, int32_t tdrows, int32_t nstrat, const int32_t* strlast,
            const int32_t* tdclist, const TimeDependentCases& t, double* xmean);
// ntime: the summed event-time counts of the strata; ntime2: the longest run of equal
// positive status values.
void CxCountEventTimes(int32_t ncases, const int32_t* cstat, int32_t nstrat,
                       const int32_t* strlast, int32_t& ntime, int32_t& ntime2);

}  // namespace cox
