// The time-dependent case store: event-time rows per case, the sort by risk-set count, and
// the centring over every risk set.
#include "coxreg/cases/timedep_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "coxreg/cases/case_reader.h"
#include "coxreg/cases/design_columns.h"
#include "coxreg/cases/store_support.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/fit/term_table.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "host/tempmat.h"

namespace cox {
namespace {

constexpr int32_t kStoreLevel = 8;
constexpr int32_t kBuildLevel = 4;
constexpr int32_t kAnalysisLevel = 7;
// Marks a failure whose message is already out: the later stages are skipped as for any other
// error, but the last step of CxBuildTimeDependentStore sends no second message.
constexpr int32_t kAlreadyReported = -1;

// Whether a term has a variable at or after T_ in the dictionary.
bool termDependsOnTime(host::WorkArea& wa, const int32_t* trm, int32_t t, int32_t tvar) {
  const int32_t run = termVariableIndex(trm, t);
  for (int32_t j = 0; j < termVariableCount(trm, t); ++j)
    if (wa.i32(host::Idx4{run + j}) >= tvar) return true;
  return false;
}

}  // namespace

// Walks the terms twice with the same test: first to add up the columns so the list can be taken
// at its exact size, then to fill it. A term on design columns 4 to 6 adds 6 - 4 + 1 = 3 entries.
void CxTimeDependentColumns(host::WorkArea& wa, int32_t ntrm, int32_t trmtab, int32_t tvar,
                            int32_t& error) {
  CoxBlock& b = CXBLK;
  error = 0;
  b.ntdc = 0;
  const int32_t* trm = &wa.i32(host::Idx4{trmtab});
  for (int32_t t = 1; t <= ntrm; ++t)
    if (termDependsOnTime(wa, trm, t, tvar))
      b.ntdc += termLastColumn(trm, t) - termFirstColumn(trm, t) + 1;
  b.tdclist = takeArray(wa, kAnalysisLevel, b.ntdc, 4);
  if (b.tdclist == 0) {
    error = kMsgNoColumnList;
    return;
  }
  int32_t* list = &wa.i32(host::Idx4{b.tdclist});
  int32_t c = 0;
  for (int32_t t = 1; t <= ntrm; ++t)
    if (termDependsOnTime(wa, trm, t, tvar))
      for (int32_t col = termFirstColumn(trm, t); col <= termLastColumn(trm, t); ++col)
        list[c++] = col;
}

int32_t cxledt(host::WorkArea& wa, int32_t designTable, const TimeDependentCases& t,
               const int32_t* tdclist, const int32_t* refs, const int32_t* stratumEnds,
               DropCounts& counts) {
  CoxBlock& b = CXBLK;
  const EventStatus eventStatus(wa);
  int32_t* table = &wa.i32(host::Idx4{designTable});
  const int32_t* misslist = &wa.i32(host::Idx4{b.misslist});
  // Entries of the missing list from nmissx on are tested in store, after the T_ program has run
  // for an event time. With nmiss 5 and nmissx 3 these are the last two entries.
  const int32_t laterEntries = b.nmiss - b.nmissx;
  std::vector<double> scratch(static_cast<size_t>(std::max(b.ncovar, 1)));
  int32_t q = 0, withoutStratum = 0, beforeFirstEvent = 0;
  StratumRows rows;
  ReadingRules rules{b.nmiss, true, true, b.ncases};
  CaseReading r;
  // Leaves the case's event-time rows in `rows`, which store reads, so both must run for the same
  // case in this order. A case that has no stratum with events, or whose time lies before its
  // stratum's first event, belongs to no risk set and is dropped.
  auto keep = [&](const double* values) {
    rows = findStratumRows(wa, values, refs, stratumEnds);
    if (b.nstrat == 0) return true;  // no event in the group: kept, with no rows
    if (rows.stratum == 0) {
      ++withoutStratum;
      return false;
    }
    if (eventRowTime(wa, refs, rows.first) > values[b.timevar - 1]) {
      ++beforeFirstEvent;
      return false;
    }
    return true;
  };
  auto store = [&](int32_t k, double* values) {
    const auto* cells = reinterpret_cast<const host::Cell8*>(values);
    const double time = values[b.timevar - 1];
    t.cseq[k - 1] = b.ncasrd;
    t.cwgt[k - 1] = host::CMNGLB.casewt;
    if (t.strata) t.strata[k - 1] = cells[b.stratvar - 1];
    t.value(k, t.ncovar + 1) = time;
    // q counts rows over the whole group, so a case's rows are contiguous and its row for rank r
    // is tdrowix + r - 1. The start must be noted before the loop advances q.
    t.tdrowix[k - 1] = q + 1;
    int32_t m = 0;
    // Relies on the rows being sorted by time, since it stops at the first event time after the
    // case's own. Event times 2, 5 and 9 with a case time of 5 give two rows and m = 2. T_ is set
    // before each run of the program, so the computed covariates belong to that event time.
    for (int32_t p = rows.first; p <= rows.last && eventRowTime(wa, refs, p) <= time; ++p) {
      values[b.tvar - 1] = eventRowTime(wa, refs, p);
      host::OBEXEC(wa, wa, wa, 10);
      ++m;
      if (++q > b.tdrows) {  // the pre-pass counted fewer rows: never write past them
        r.error = kMsgCountMismatch;
        continue;
      }
      double* row = t.row(q);
      // The category lookup runs only when nothing is missing. Either failure fills the row with
      // the system-missing value and sets the error code, but the loop goes on, so q and m keep
      // counting.
      const bool missing = laterEntries > 0 &&
                           host::QLMISS(values, laterEntries, misslist + b.nmissx, b.inclmiss, wa);
      if (missing || !lookUpCategories(wa, values, "cxledt")) {
        if (!missing) r.error = kMsgCountMismatch;
        host::LRINIV(row, t.ntdc, host::CMNGLB.sysmis);
        if (missing) r.error = kMsgMissingAtEventTime;
        continue;
      }
      if (b.ncovar > 0) CxInteractionValues(wa, table, scratch.data());
      for (int32_t c = 0; c < t.ntdc; ++c) row[c] = scratch[tdclist[c] - 1];
    }
    // The time-dependent cells written here are provisional: cxcent overwrites them from the
    // case's rows, rank by rank.
    for (int32_t j = 1; j <= t.ncovar; ++j) t.value(k, j) = scratch[j - 1];
    t.cstat[k - 1] = eventStatus.classOf(values) == 1 ? m : -m;
    if (m == 0) ++counts.earlyCensored;
  };
  readGroupCases(wa, rules, r, keep, store);
  counts.missing = r.counts.missing;
  counts.nonPositive = r.counts.nonPositive;
  counts.earlyCensored += withoutStratum + beforeFirstEvent;
  return r.error;
}

// Within a stratum the risk-set count ascends and events precede censored cases of the same count,
// so 2, -1, -2, 1 becomes 1, -1, 2, -2. cxcent needs exactly this order to find where each risk
// set starts. The sequence number decides last, which keeps otherwise equal cases in reading
// order.
int32_t CxCompareTimeDependentCases(int32_t i, int32_t j, const TimeDependentCases& t,
                                    bool stringStrata) {
  if (i == j) return 0;
  if (t.strata) {
    const host::Cell8& a = t.strata[i - 1];
    const host::Cell8& c = t.strata[j - 1];
    const int32_t s = stringStrata ? host::IOBCCP(a, c) : (a.d < c.d ? -1 : a.d > c.d ? 1 : 0);
    if (s != 0) return s < 0 ? -1 : 1;
  }
  const int32_t si = t.cstat[i - 1], sj = t.cstat[j - 1];
  if (std::abs(si) != std::abs(sj)) return std::abs(si) < std::abs(sj) ? -1 : 1;
  if (si != sj) return si > sj ? -1 : 1;  // the event (+m) before the censored case (-m)
  if (si > 0 && t.ntdc > 0) {
    // si is also the rank of the case's last row. Its first cell can stand for the whole row
    // because cxledt fills a failed row completely with the system-missing value.
    const bool mi = t.row(t.tdrowix[i - 1] + si - 1)[0] == host::CMNGLB.sysmis;
    const bool mj = t.row(t.tdrowix[j - 1] + sj - 1)[0] == host::CMNGLB.sysmis;
    if (mi != mj) return mi ? 1 : -1;
  }
  return t.cseq[i - 1] < t.cseq[j - 1] ? -1 : 1;
}

void CxSwapTimeDependentCases(int32_t i, int32_t j, const TimeDependentCases& t) {
  std::swap(t.cstat[i - 1], t.cstat[j - 1]);
  std::swap(t.cwgt[i - 1], t.cwgt[j - 1]);
  // The bound ncovar + 1 takes in the survival time, which is stored in the column after the
  // covariates.
  for (int32_t c = 1; c <= t.ncovar + 1; ++c) std::swap(t.value(i, c), t.value(j, c));
  if (t.strata) std::swap(t.strata[i - 1], t.strata[j - 1]);
  std::swap(t.cseq[i - 1], t.cseq[j - 1]);
  std::swap(t.tdrowix[i - 1], t.tdrowix[j - 1]);
}

// Sorts an index vector first and moves the cases afterwards. The comparison reads the store
// itself, so the store must not change until the order is complete.
void cxsedt(int32_t n, const TimeDependentCases& t, bool stringStrata) {
  if (n < 2) return;
  std::vector<uint32_t> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t c) {
    return CxCompareTimeDependentCases(int32_t(a) + 1, int32_t(c) + 1, t, stringStrata) < 0;
  });
  applyOrder(order, [&](int32_t i, int32_t j) { CxSwapTimeDependentCases(i, j, t); });
}

void cxcent(host::WorkArea& wa, int32_t tdrows, int32_t nstrat, const int32_t* strlast,
            const int32_t* tdclist, const TimeDependentCases& t, double* xmean) {
  const double sysmis = host::CMNGLB.sysmis;
  const bool weighted = host::CMNGLB.wgtvar != 0;
  double total = 0.0;
  host::LRZERO(xmean, t.ncovar);
  int32_t previousEnd = 0;
  for (int32_t s = 1; s <= nstrat; ++s) {
    const int32_t end = strlast[s - 1];
    // The last case of a sorted stratum has the largest count, which is the number of ranks to
    // visit.
    const int32_t ranks = std::abs(t.cstat[end - 1]);
    int32_t first = previousEnd + 1;
    for (int32_t r = 1; r <= ranks; ++r) {
      // The risk set of rank r runs from the first event with status r to the stratum's end, and
      // `first` only moves forward. Statuses 1, -1, 2, -2, 3 start the ranks at positions 1, 3 and
      // 5, giving 5 + 3 + 1 = 9 pairs. Passing a case whose count is r or more means the order is
      // broken.
      for (; first <= end && t.cstat[first - 1] != r; ++first)
        if (std::abs(t.cstat[first - 1]) >= r) host::ASSERT("abs(rskset(fstc)) .lt. r", "cxcent");
      for (int32_t i = first; i <= end; ++i) {
        host::ATNJMP(wa);
        const double* row = t.row(t.tdrowix[i - 1] + r - 1);
        // The copy must precede the sums, which read the covariates from cdata. Ranks ascend, so
        // each case ends up with the values of its last row.
        for (int32_t c = 0; c < t.ntdc; ++c) t.value(i, tdclist[c]) = row[c];
        if (t.ntdc > 0 && row[0] == sysmis) continue;
        total += weighted ? t.cwgt[i - 1] : 1.0;
        for (int32_t j = 1; j <= t.ncovar; ++j) xmean[j - 1] += t.cwgt[i - 1] * t.value(i, j);
      }
    }
    previousEnd = end;
  }
  // Without a positive total there is nothing to divide by: the means become zero and the values
  // stay uncentred.
  if (!(total > 0.0)) return host::LRZERO(xmean, t.ncovar);
  for (int32_t j = 1; j <= t.ncovar; ++j) xmean[j - 1] /= total;
  for (int32_t j = 1; j <= t.ncovar; ++j)
    for (int32_t i = 1; i <= t.ncases; ++i)
      if (t.value(i, j) != sysmis) t.value(i, j) -= xmean[j - 1];
  // The rows need the same shift as cdata. Their column c is design column tdclist[c], hence the
  // indirect mean.
  for (int32_t c = 0; c < t.ntdc; ++c)
    for (int32_t q = 1; q <= tdrows; ++q)
      if (t.row(q)[c] != sysmis) t.row(q)[c] -= xmean[tdclist[c] - 1];
}

// ntime needs no scan of the cases, because the absolute status of a sorted stratum's last case is
// its number of event times. Last statuses of -3 and 2 give 5.
void CxCountEventTimes(int32_t ncases, const int32_t* cstat, int32_t nstrat,
                       const int32_t* strlast, int32_t& ntime, int32_t& ntime2) {
  ntime = 0;
  for (int32_t s = 1; s <= nstrat; ++s) ntime += std::abs(cstat[strlast[s - 1] - 1]);
  ntime2 = 0;
  int32_t run = 0, value = 0;
  for (int32_t k = 1; k <= ncases; ++k) {
    const int32_t v = cstat[k - 1];
    if (v <= 0) continue;
    run = v == value ? run + 1 : 1;
    value = v;
    ntime2 = std::max(ntime2, run);
  }
}

void CxBuildTimeDependentStore(host::WorkArea& wa, int32_t designTable, int32_t group,
                               DropCounts& counts) {
  CoxBlock& b = CXBLK;
  int32_t error = 0;
  counts = DropCounts{};
  // The pre-pass's per-group counts and matrices must exist for every group read here.
  if (b.grptdrows == 0 || b.tdmax == 0 || b.grptm == 0 || group < 1 || group > b.ngroup) {
    host::ERROR(kMsgStoreNoRoom, 2, 3);
    return;
  }
  // Kept apart from b.ncases, which shrinks below, because n remains the stride of cdata and the
  // size of the per-case arrays.
  const int32_t n = b.ncases;
  b.tdrows = wa.i32(host::Idx4{b.grptdrows + group - 1});
  // A row holds the time-dependent columns only; the fixed ones stay in cdata.
  const int64_t tdvalues = int64_t(b.tdrows) * b.ntdc;
  // Must match the takes below. With n = 100, ncovar = 3, tdrows = 400, ntdc = 1 and strata it is
  // 8 * (400 + 500 + 100) + 1200 = 9200 bytes.
  const int64_t bytesAsked =
      8 * (tdvalues + int64_t(b.ncovar + 2) * n + (b.stratvar ? n : 0)) + 4 * 3 * int64_t(n);
  const int64_t bytesFree = freeWorkspaceBytes(wa);
  b.tdvals = takeArray(wa, kStoreLevel, tdvalues, 8);
  b.cdata = takeArray(wa, kStoreLevel, int64_t(b.ncovar + 1) * n, 8);
  b.cwgt = takeArray(wa, kStoreLevel, n, 8);
  b.tdrowix = takeArray(wa, kStoreLevel, n, 4);
  b.cseq = takeArray(wa, kStoreLevel, n, 4);
  b.cstat = takeArray(wa, kStoreLevel, n, 4);
  const int32_t strataIndex = b.stratvar != 0 ? takeArray(wa, kBuildLevel, n, 8) : 0;
  const int32_t matrix = wa.i32(host::Idx4{b.grptm + group - 1});
  const host::Idx4 refs = host::TMPOIN(wa, matrix);
  if (b.tdvals == 0 || b.cdata == 0 || b.cwgt == 0 || b.tdrowix == 0 || b.cseq == 0 ||
      b.cstat == 0 || (b.stratvar != 0 && strataIndex == 0) || refs.v == 0) {
    reportStoreNoRoom(wa, bytesAsked, bytesFree);
    error = kAlreadyReported;
  }
  TimeDependentCases t;
  if (error == 0) {
    t = TimeDependentCases{n,
                           b.ncovar,
                           b.ntdc,
                           &wa.i32(host::Idx4{b.cstat}),
                           &wa.f64(host::Idx8{b.cwgt}),
                           &wa.f64(host::Idx8{b.cdata}),
                           &wa.i32(host::Idx4{b.cseq}),
                           strataIndex ? &wa.cell(host::Idx8{strataIndex}) : nullptr,
                           &wa.i32(host::Idx4{b.tdrowix}),
                           &wa.f64(host::Idx8{b.tdvals})};
    // The sort comes first: both the stratum ends and the early stop in cxledt depend on sorted
    // rows.
    CxSortTimeMatrix(wa, matrix, refs);
    const int32_t rowsInMatrix = host::TMSIZE(wa, matrix);
    int32_t* stratumEnds = &wa.i32(host::Idx4{b.tdmax});
    const int32_t* refVector = &wa.i32(refs);
    CxStratumRunEnds(wa, rowsInMatrix, refVector, rowsInMatrix, b.nstrat, stratumEnds);
    const int32_t* tdclist = b.ntdc > 0 ? &wa.i32(host::Idx4{b.tdclist}) : nullptr;
    error = cxledt(wa, designTable, t, tdclist, refVector, stratumEnds, counts);
  }
  if (refs.v != 0) host::TMDSCP(wa, matrix, refs);
  if (error == 0) {
    const bool stringStrata = strataAreStrings();
    cxsedt(b.ncases, t, stringStrata);
    b.strval = takeArray(wa, kStoreLevel, b.nstrat, 8);
    b.strlast = takeArray(wa, kStoreLevel, b.nstrat, 4);
    if (b.strval == 0 || b.strlast == 0) error = kMsgStrataNoRoom;
  }
  if (error == 0) {
    int32_t* strlast = &wa.i32(host::Idx4{b.strlast});
    if (b.nstrat > 0) {
      if (t.strata)
        cxfrst(wa, b.ncases, b.nstrat, t.strata, strlast, &wa.cell(host::Idx8{b.strval}));
      else
        strlast[0] = b.ncases;
      b.ncases = strlast[b.nstrat - 1];
    } else {
      // Assigned rather than added, because cxledt has already counted these cases as having no
      // event time.
      counts.earlyCensored = b.ncases;
      b.ncases = 0;
    }
    double* xmean = b.ncovar > 0 ? &wa.f64(host::Idx8{b.xmean}) : nullptr;
    const int32_t* tdclist = b.ntdc > 0 ? &wa.i32(host::Idx4{b.tdclist}) : nullptr;
    if (b.ncovar > 0 && b.ncases > 0)
      cxcent(wa, b.tdrows, b.nstrat, strlast, tdclist, t, xmean);
    else if (b.ncovar > 0)
      host::LRZERO(xmean, b.ncovar);
    CxCountEventTimes(b.ncases, t.cstat, b.nstrat, strlast, b.ntime, b.ntime2);
  }
  // The strata copy lives at this level, so t.strata must not be used from here on; the strata
  // values needed later are in strval.
  host::SPLFRE(wa, kBuildLevel);
  if (error == 0) {
    b.tdsum1 = takeArray(wa, kStoreLevel, n, 8);
    b.tdsum2 = takeArray(wa, kStoreLevel, n, 8);
    b.tdsum3 = takeArray(wa, kStoreLevel, b.ncovar, 8);
    if (b.tdsum1 == 0 || b.tdsum2 == 0 || b.tdsum3 == 0) error = kMsgSumsNoRoom;
  }
  if (error != 0 && error != kAlreadyReported) host::ERROR(error, 2, 3);
}

}  // namespace cox
