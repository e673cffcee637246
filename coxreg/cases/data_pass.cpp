// The data pass of a split group and the routines the stores share to classify status values
// and find stratum boundaries.
#include "coxreg/cases/data_pass.h"

#include "coxreg/cases/memory_store.h"
#include "coxreg/cases/scratch_store.h"
#include "coxreg/cases/timedep_store.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/fit/fit.h"
#include "coxreg/report/case_summaries.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/tempmat.h"

namespace cox {

// Loads one split group into a store and prints its case summaries; a time-dependent command takes
// its own store whatever b.external says. The other routines are shared helpers that classify
// status values and find strata. For event times the order matters: CxSortTimeMatrix brings equal
// strata together, CxStratumRunEnds then records where each run ends, and findStratumRows uses
// those ends and b.nstrat to give a case its rows. Several helpers call DICGET and so change the
// current dictionary variable.
void CxCaseDataPass(host::WorkArea& wa, int32_t designTable, int32_t group) {
  CoxBlock& b = CXBLK;
  // b.ncasrd runs on across groups, so the group's own count is a difference: 100 before and 130
  // after gives 30.
  const int32_t readBefore = b.ncasrd;
  DropCounts counts;
  CxForgetZeroSums();  // they belong to the store this pass replaces
  if (b.tvar != 0)
    CxBuildTimeDependentStore(wa, designTable, group, counts);
  else if (b.external)
    CxBuildScratchStore(wa, designTable, counts);
  else
    CxBuildMemoryStore(wa, designTable, counts);
  // The store builders return nothing; errflag is the only sign that one failed.
  if (host::CMNGLB.errflag) return;
  CxCaseCounts(b.ncasrd - readBefore, counts.missing, counts.nonPositive, counts.earlyCensored,
               b.ncases);
  if (host::CMNGLB.errflag) return;
  CxDependentVariableLine(wa);
  if (!host::CMNGLB.errflag && b.ncases > 0) CxStatusTable(wa);
}

int32_t CxStatusClass(const host::Cell8& value, bool numeric, int32_t nevent, int32_t ntotal,
                      const host::Cell8* ranges) {
  // k stops at the first range holding the value, or at ntotal + 1 when none does. With nevent = 2
  // and ntotal = 3, a match in range 3 gives 2, and no match leaves k = 4 and gives 0. An event
  // range wins over a later overlapping one. nevent must not exceed ntotal.
  int32_t k = 1;
  for (; k <= ntotal; ++k) {
    const host::Cell8& lower = ranges[2 * (k - 1)];
    const host::Cell8& upper = ranges[2 * (k - 1) + 1];
    const bool inside = numeric ? lower.d <= value.d && value.d <= upper.d
                                : host::IOBCCP(lower, value) <= 0 && host::IOBCCP(value, upper) <= 0;
    if (inside) break;
  }
  if (k <= nevent) return 1;
  if (k <= ntotal) return 2;
  return 0;
}

// The variable's type is looked up once here, which spares a dictionary call for each case.
EventStatus::EventStatus(host::WorkArea& wa)
    : numeric_(statusIsNumeric()),
      ranges_(CXBLK.stnrange > 0 ? &wa.cell(host::Idx8{CXBLK.strange}) : nullptr) {}

bool EventStatus::isEvent(const double* values) const {
  const double status = values[CXBLK.statvar - 1];
  // System-missing is an ordinary number to the range test, so a wide enough range would take it
  // in. A string cell holds characters, so the check is left out there.
  return !(numeric_ && status == host::CMNGLB.sysmis) && classOf(values) == 1;
}

int32_t EventStatus::classOf(const double* values) const {
  const CoxBlock& b = CXBLK;
  const auto& value = reinterpret_cast<const host::Cell8*>(values)[b.statvar - 1];
  return CxStatusClass(value, numeric_, b.stnevent, b.stnevent, ranges_);
}

// Values A A B B B give strlast 2, 5 and strval A, B. The last run is closed after the loop, so n
// must be at least 1.
void cxfrst(host::WorkArea& wa, int32_t n, int32_t nstrat, const host::Cell8* values,
            int32_t* strlast, host::Cell8* strval) {
  int32_t i = 0;
  for (int32_t j = 2; j <= n; ++j) {
    host::ATNJMP(wa);
    if (host::IOBCCP(values[j - 2], values[j - 1]) != 0) {
      ++i;
      strlast[i - 1] = j - 1;
      strval[i - 1] = values[j - 2];
    }
  }
  ++i;
  strlast[i - 1] = n;
  strval[i - 1] = values[n - 1];
  if (i != nstrat) host::ASSERT("ist .eq. nstrat", "cxfrst");
}

// Runs past maximum are still counted but not stored, so count can exceed the number of ends
// written. With n = 0 count is 0 and last is left untouched.
void CxStratumRunEnds(host::WorkArea& wa, int32_t n, const int32_t* refs, int32_t maximum,
                      int32_t& count, int32_t* last) {
  count = 0;
  if (n <= 0) return;
  auto value = [&](int32_t j) -> const host::Cell8& { return wa.cell(host::Idx8{refs[j - 1]}); };
  host::Cell8 previous = value(1);
  for (int32_t j = 2; j <= n; ++j) {
    if (!host::QOBEQL(value(j), previous)) {
      ++count;
      if (count <= maximum) last[count - 1] = j - 1;
    }
    previous = value(j);
  }
  ++count;
  if (count <= maximum) last[count - 1] = n;
}

StratumRows findStratumRows(host::WorkArea& wa, const double* values, const int32_t* refs,
                            const int32_t* stratumEnds) {
  const CoxBlock& b = CXBLK;
  StratumRows rows;
  // A stratum starts right after the previous one ends: with ends 3 and 7, stratum 2 covers rows 4
  // to 7.
  auto firstRow = [&](int32_t s) { return s == 1 ? 1 : stratumEnds[s - 2] + 1; };
  // Without STRATA all event rows form stratum 1. A group without events has nstrat 0, and the
  // default rows 1..0 then keep a caller's loop from running.
  int32_t s = b.nstrat > 0 ? 1 : 0;
  if (b.stratvar != 0 && b.nstrat > 0) {
    const auto& stratum = reinterpret_cast<const host::Cell8*>(values)[b.stratvar - 1];
    // Rows of a stratum share its value, so comparing the first row of each is enough.
    for (s = 1; s <= b.nstrat; ++s)
      if (host::QOBEQL(wa.cell(host::Idx8{refs[firstRow(s) - 1]}), stratum)) break;
    if (s > b.nstrat) s = 0;
  }
  if (s > 0) rows = StratumRows{s, firstRow(s), stratumEnds[s - 1]};
  return rows;
}

bool statusIsNumeric() {
  host::DICGET(CXBLK.statvar);
  return host::CMNDIC.width == 0;
}

bool strataAreStrings() {
  if (CXBLK.stratvar == 0) return false;
  host::DICGET(CXBLK.stratvar);
  return host::CMNDIC.width != 0;
}

int32_t CxSortTimeMatrix(host::WorkArea& wa, int32_t matrix, host::Idx4 refs) {
  if (CXBLK.stratvar != 0) {
    const int32_t columns[2] = {1, 2};
    const int32_t types[2] = {strataAreStrings() ? 1 : 3, 3};
    return host::TMSORT(wa, wa, matrix, refs, columns, types, 2);
  }
  // Without STRATA the first key column is 0.0 in every row, so time alone decides the order.
  const int32_t column = 2, type = 3;
  return host::TMSORT(wa, wa, matrix, refs, &column, &type, 1);
}

}  // namespace cox
