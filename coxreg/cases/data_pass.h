// The data pass of one split group: store selection, the status classification and the
// stratum-boundary routines every case store shares.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace cox {

// Messages the three case stores share.
inline constexpr int32_t kMsgStoreNoRoom = 18849;      // no room for a store array
inline constexpr int32_t kMsgStrataNoRoom = 18850;     // no room for strval, strlast or the set
inline constexpr int32_t kMsgSumsNoRoom = 18847;       // no room for the risk-set work arrays
inline constexpr int32_t kMsgCountMismatch = 18848;    // cases loaded differ from the pre-pass
inline constexpr int32_t kMsgFractionalWeight = 18862; // a case weight that is not whole

// Why cases of a group were passed over, for the case summary.
struct DropCounts {
  int32_t missing = 0;        // missing on a variable of the missing list
  int32_t nonPositive = 0;    // not missing, but a survival time not above 0
  int32_t earlyCensored = 0;  // can belong to no risk set
};

// Reads the current split group's cases (the first is already in the case buffer) into the
// store the command selects, then prints the case summaries. `designTable` is the Idx4 of the
// design-column table; `group` the 1-based split-group number.
void CxCaseDataPass(host::WorkArea& wa, int32_t designTable, int32_t group);

// 1 when the status value lies in one of the first `nevent` ranges, 2 when in one of the later
// ones up to `ntotal`, else 0. Ranges are (lower, upper) cell pairs; string values compare as
// 8 bytes.
int32_t CxStatusClass(const host::Cell8& value, bool numeric, int32_t nevent, int32_t ntotal,
                      const host::Cell8* ranges);

// The status test of the loaders and the pre-pass: class 1 for a value in one of the event
// ranges, 0 otherwise (the ranges given after LOST take no part).
class EventStatus {
 public:
  explicit EventStatus(host::WorkArea& wa);  // makes the status variable current
  int32_t classOf(const double* values) const;
  // Whether the case's status is an event value (a system-missing one is none).
  bool isEvent(const double* values) const;

 private:
  bool numeric_;
  const host::Cell8* ranges_;
};

// The strata of a sorted store: strlast(1..) the last position of each run of equal stratum
// values among values(1..n), strval(1..) the run's value. Checks the count against nstrat.
void cxfrst(host::WorkArea& wa, int32_t n, int32_t nstrat, const host::Cell8* values,
            int32_t* strlast, host::Cell8* strval);

// Runs of equal stratum values among the n rows that refs(1..n) point at (each an Idx8 of a
// row's stratum cell): count := the number of runs, last(1..min(count, maximum)) their ends.
void CxStratumRunEnds(host::WorkArea& wa, int32_t n, const int32_t* refs, int32_t maximum,
                      int32_t& count, int32_t* last);

// The rows of a case's stratum in a sorted event-time matrix: `stratum` 0 when the case's
// stratum has no event (rows first..last empty), else its number and rows first..last.
struct StratumRows {
  int32_t stratum = 0;
  int32_t first = 1;
  int32_t last = 0;
};
// Finds the current case's stratum among the CXBLK.nstrat strata of a sorted event-time
// matrix: `refs` the sorted reading vector, `stratumEnds` each stratum's last row.
StratumRows findStratumRows(host::WorkArea& wa, const double* values, const int32_t* refs,
                            const int32_t* stratumEnds);
// The event time of sorted row p.
inline double eventRowTime(host::WorkArea& wa, const int32_t* refs, int32_t p) {
  return wa.f64(host::Idx8{refs[p - 1] + 1});
}

// Sorts an event-time matrix's reading vector by stratum (as text for a string STRATA
// variable) and then time, ascending. Returns the sort's result.
int32_t CxSortTimeMatrix(host::WorkArea& wa, int32_t matrix, host::Idx4 refs);

// Whether the status variable (made current here) is numeric.
bool statusIsNumeric();
// Whether the STRATA variable is a string (false without STRATA).
bool strataAreStrings();

}  // namespace cox
