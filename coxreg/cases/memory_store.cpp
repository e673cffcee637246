// The memory case store: loading, sorting, marking of event times, removal of the cases that
// can belong to no risk set, and centring.
#include "coxreg/cases/memory_store.h"

#include <algorithm>
#include <array>
#include <utility>

#include "coxreg/cases/case_keys.h"
#include "coxreg/cases/case_reader.h"
#include "coxreg/cases/categorical_table.h"
#include "coxreg/cases/design_columns.h"
#include "coxreg/cases/radix_sort.h"
#include "coxreg/cases/row_fill.h"
#include "coxreg/cases/store_support.h"
#include "coxreg/command/cox_block.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/errors.h"
#include "host/memutil.h"
#include "host/parallel.h"
#include "host/pool.h"
#include "host/sets.h"
#include "host/sort.h"
#include "host/tempmat.h"

namespace cox {
namespace {

// Turns a split group's cases into sorted, compacted and centred arrays. CxBuildMemoryStore drives
// the steps: it takes the arrays, fills and sorts them in one go or through cxledm and cxsedm,
// finds the stratum bounds, marks event times and finally centres. The order matters, since
// marking looks only at neighbouring positions and the means may cover only the cases that marking
// kept. The steps share the arrays through the plain pointers in MemoryCases, with positions
// counted from 1 and the arrays from 0.
constexpr int32_t kStoreLevel = 8;
// CxBuildMemoryStore releases this level before it returns, so nothing taken at it may be kept in
// CXBLK. The arrays whose indexes stay there are taken at the store level.
constexpr int32_t kBuildLevel = 4;

// Builds one key per case from its stratum, time, status and 0-based position. The position lands
// in the low 32 bits of the last word, where sortByKeys later reads the order from.
template <size_t N>
void fillKeys(std::span<CaseKey<N>> keys, const MemoryCases& m, bool stringStrata) {
  for (size_t p = 0; p < keys.size(); ++p) {
    const int32_t k = int32_t(p) + 1;
    keys[p] = caseKey<N>(m.strata ? &m.strata[p] : nullptr, stringStrata, m.time(k),
                         m.cstat[p], uint32_t(p));
  }
}

// Puts array a into the order with one gather through scratch, then copies it back.
template <class T>
void gatherArray(T* a, std::span<const uint32_t> order, T* scratch) {
  for (size_t p = 0; p < order.size(); ++p) scratch[p] = a[order[p]];
  // order[p] names the old position of what belongs at p, so the array can be overwritten only
  // once the whole gather is done.
  std::copy_n(scratch, order.size(), a);
}

// Moves every case to its sorted position by gathers (each row read once, no exchanges);
// false, with nothing moved, when the work area has no room for a copy of the design rows.
bool gatherInOrder(host::WorkArea& wa, std::span<const uint32_t> order, const MemoryCases& m) {
  const size_t n = order.size();
  const size_t row = size_t(m.ncovar) + 1;
  const int32_t scratchIndex = takeArray(wa, kBuildLevel, int64_t(row * n), 8);
  // Leaving before the first copy keeps the store as it was, so sortByKeys can still apply the
  // same order by exchanges.
  if (scratchIndex == 0) return false;
  double* scratch = &wa.f64(host::Idx8{scratchIndex});
  constexpr size_t kAhead = 8;
  for (size_t p = 0; p < n; ++p) {
    if (p + kAhead < n) {
      const double* ahead = m.column(int32_t(order[p + kAhead]) + 1);
      // The rows are read in sorted order and so from scattered places. The first and last double
      // of the row eight steps ahead are requested early.
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + row - 1);
    }
    std::copy_n(m.column(int32_t(order[p]) + 1), row, scratch + p * row);
  }
  std::copy_n(scratch, row * n, m.cdata);
  // A design row has at least one double, the time, so the scratch taken for the rows is also long
  // enough for one 4-byte or 8-byte element per case.
  gatherArray(m.cstat, order, reinterpret_cast<int32_t*>(scratch));
  gatherArray(m.cwgt, order, scratch);
  gatherArray(m.cseq, order, reinterpret_cast<int32_t*>(scratch));
  if (m.strata) gatherArray(m.strata, order, reinterpret_cast<host::Cell8*>(scratch));
  host::SPLFRB(wa, kBuildLevel, scratchIndex, 8);
  return true;
}

// Sorts by keys taken from the work area at the build level; false when there is no room.
template <size_t N>
bool sortByKeys(host::WorkArea& wa, int32_t n, const MemoryCases& m, bool stringStrata) {
  const int32_t keyIndex = takeArray(wa, kBuildLevel, int64_t(n) * N, 8);
  const int32_t orderIndex = takeArray(wa, kBuildLevel, n, 4);
  if (keyIndex == 0 || orderIndex == 0) return false;
  std::span<CaseKey<N>> keys(reinterpret_cast<CaseKey<N>*>(&wa.f64(host::Idx8{keyIndex})),
                             size_t(n));
  fillKeys<N>(keys, m, stringStrata);
  // The radix passes need a second key array; without room a comparison sort does.
  const int32_t bufferIndex = takeArray(wa, kBuildLevel, int64_t(n) * N, 8);
  if (bufferIndex != 0) {
    std::span<CaseKey<N>> buffer(
        reinterpret_cast<CaseKey<N>*>(&wa.f64(host::Idx8{bufferIndex})), size_t(n));
    // Bytes shared by all keys get no pass, so the number of passes varies and the result may lie
    // in either array. That is why keys is pointed at what the sort returns.
    keys = radixSortKeys<N>(keys, buffer, 4);  // the read order fills the last word's low half
  } else {
    std::sort(keys.begin(), keys.end());
  }
  std::span<uint32_t> order(reinterpret_cast<uint32_t*>(&wa.i32(host::Idx4{orderIndex})),
                            size_t(n));
  // The order has to be copied out before the buffer is released, because the sorted keys may be
  // lying in it.
  for (size_t p = 0; p < keys.size(); ++p) order[p] = uint32_t(keys[p][N - 1]);
  host::SPLFRB(wa, kBuildLevel, bufferIndex, 8);
  if (gatherInOrder(wa, order, m)) return true;
  // Without room for a second copy of the rows, the order is applied in place by exchanges. The
  // second function only requests a position's memory early, for writing.
  applyOrder(
      order, [&](int32_t i, int32_t j) { CxSwapMemoryCases(i, j, m); },
      [&](int32_t k) {
        __builtin_prefetch(m.column(k), 1);
        __builtin_prefetch(m.column(k) + m.ncovar, 1);
        __builtin_prefetch(m.cwgt + k - 1, 1);
        __builtin_prefetch(m.cstat + k - 1, 1);
        __builtin_prefetch(m.cseq + k - 1, 1);
      });
  return true;
}

}  // namespace

int32_t cxledm(host::WorkArea& wa, int32_t designTable, const MemoryCases& m,
               DropCounts& counts) {
  CoxBlock& b = CXBLK;
  const EventStatus status(wa);
  int32_t* table = &wa.i32(host::Idx4{designTable});
  ReadingRules rules{b.nmissx, false, true, b.ncases};
  CaseReading r;
  readGroupCases(
      wa, rules, r, [](const double*) { return true; },
      [&](int32_t k, double* values) {
        const auto* cells = reinterpret_cast<const host::Cell8*>(values);
        m.cseq[k - 1] = b.ncasrd;
        m.cwgt[k - 1] = host::CMNGLB.casewt;
        m.cstat[k - 1] = status.classOf(values);
        // The stratum value is copied as a raw cell and not as a number, because it may hold a
        // string.
        if (m.strata) m.strata[k - 1] = cells[b.stratvar - 1];
        double* column = m.column(k);
        // The time sits right behind the ncovar design values, which is where MemoryCases::time
        // reads it.
        column[m.ncovar] = values[b.timevar - 1];
        // The categories are looked up before the design values are formed, because the design
        // table reaches a categorical member's values through its entry's current-row cell. When
        // the lookup fails, the design values become system-missing and the error code makes
        // CxBuildMemoryStore skip the sort and what follows.
        if (m.ncovar > 0 && !lookUpCategories(wa, values, "cxledm")) {
          r.error = kMsgCountMismatch;
          host::LRINIV(column, m.ncovar, host::CMNGLB.sysmis);
          return;
        }
        if (m.ncovar > 0) CxInteractionValues(wa, table, column);
      });
  counts.missing = r.counts.missing;
  counts.nonPositive = r.counts.nonPositive;
  return r.error;
}

int32_t CxCompareMemoryCases(int32_t i, int32_t j, const MemoryCases& m, bool stringStrata) {
  if (i == j) return 0;
  if (m.strata) {
    const host::Cell8& a = m.strata[i - 1];
    const host::Cell8& c = m.strata[j - 1];
    // Numeric strata are compared as doubles so that they ascend by value; string strata go
    // through the host's cell comparison.
    const int32_t s = stringStrata ? host::IOBCCP(a, c) : (a.d < c.d ? -1 : a.d > c.d ? 1 : 0);
    if (s != 0) return s;
  }
  // Later times come first, so within a stratum the cases still at risk at a time t are those from
  // the stratum's start through the last case with time t.
  if (m.time(i) > m.time(j)) return -1;
  if (m.time(i) < m.time(j)) return 1;
  // Status ascends within a tied time, so an event, code 1, stands after the cases of code 0.
  // CxMarkEventTimes relies on this when it looks for the event that closes a time.
  if (m.cstat[i - 1] != m.cstat[j - 1]) return m.cstat[i - 1] - m.cstat[j - 1];
  // The sequence number settles the remaining ties. The heap sort in cxsedm is not stable and
  // would otherwise leave tied cases in arbitrary order.
  return m.cseq[i - 1] < m.cseq[j - 1] ? -1 : 1;
}

// A case is spread over all these arrays, and the ncovar + 1 doubles include its time. An array
// added to the store must be moved here and in gatherInOrder, and also where CxMarkEventTimes
// closes the gaps if it is used after that.
void CxSwapMemoryCases(int32_t i, int32_t j, const MemoryCases& m) {
  std::swap(m.cstat[i - 1], m.cstat[j - 1]);
  std::swap(m.cwgt[i - 1], m.cwgt[j - 1]);
  std::swap_ranges(m.column(i), m.column(i) + m.ncovar + 1, m.column(j));
  if (m.strata) std::swap(m.strata[i - 1], m.strata[j - 1]);
  std::swap(m.cseq[i - 1], m.cseq[j - 1]);
}

void cxsedm(int32_t n, const MemoryCases& m, bool stringStrata) {
  if (n < 2) return;
  host::WorkArea& wa = host::theWorkArea();
  const bool sorted = m.strata ? sortByKeys<3>(wa, n, m, stringStrata)
                               : sortByKeys<2>(wa, n, m, stringStrata);
  if (!sorted) {  // no room for the keys: an in-place heap sort needs none
    auto less = [&](int32_t a, int32_t c) { return CxCompareMemoryCases(a, c, m, stringStrata) < 0; };
    // Sift-down heap sort over positions with the store's own exchange.
    auto siftDown = [&](int32_t root, int32_t end) {
      for (;;) {
        // Positions count from 1, so the children of r are 2r and 2r + 1. The one later in store
        // order is the candidate to move up.
        int32_t child = 2 * root;
        if (child > end) return;
        if (child < end && less(child, child + 1)) ++child;
        if (!less(root, child)) return;
        CxSwapMemoryCases(root, child, m);
        root = child;
      }
    };
    for (int32_t start = n / 2; start >= 1; --start) siftDown(start, n);
    // The root is the case that comes last in store order. It is exchanged into position end, and
    // the heap shrinks by one.
    for (int32_t end = n; end > 1; --end) {
      CxSwapMemoryCases(1, end, m);
      siftDown(1, end - 1);
    }
  }
}

// Only neighbours are compared, so A A B A counts as 3. The number of runs equals the number of
// strata only when the values are already sorted.
int32_t CxCountStrata(int32_t n, const host::Cell8* values) {
  if (n <= 0) return 0;
  int32_t count = 1;
  for (int32_t j = 2; j <= n; ++j)
    if (host::IOBCCP(values[j - 2], values[j - 1]) != 0) ++count;
  return count;
}

void CxMarkEventTimes(host::WorkArea& wa, const MemoryCases& m, int32_t removalSet,
                      int32_t& nstrat, int32_t* strlast, host::Cell8* strval, int32_t& ntime2,
                      int32_t& ntime) {
  EventTimeMarking marking(removalSet, strlast, strval);
  // The old end is saved first, because marking works on strlast and nstrat is replaced before the
  // gaps are closed.
  const int32_t oldLast = nstrat > 0 ? strlast[nstrat - 1] : 0;
  int32_t i = 1;
  for (int32_t s = 1; s <= nstrat; ++s) {
    const int32_t end = strlast[s - 1];
    // The test for the stratum's end comes before the look at time(i + 1), since the next stratum
    // may begin with the same time. With times 9, 7, 7 and events at both 7s, the first 7 does not
    // close its time and the second does.
    for (; i <= end; ++i)
      if (m.cstat[i - 1] == 1)
        m.cstat[i - 1] = marking.event(i, i == end || m.time(i + 1) != m.time(i));
    marking.endStratum(s, end);
    host::ATNJMP(wa);
  }
  nstrat = marking.keptStrata();
  ntime = marking.ntime;
  ntime2 = marking.ntime2;
  if (host::XSTEMT(removalSet)) return;
  int32_t j = 0;
  // Kept cases slide down in order, and j never passes p, so no case is overwritten before it has
  // been moved. If positions 2 and 3 of 5 are removed, 4 moves to 2 and 5 to 3. The strata array
  // is not moved, so from here on stratum values come from strval.
  for (int32_t p = 1; p <= oldLast; ++p) {
    if (host::XSTHAS(removalSet, p)) continue;
    if (++j == p) continue;
    m.cwgt[j - 1] = m.cwgt[p - 1];
    m.cstat[j - 1] = m.cstat[p - 1];
    m.cseq[j - 1] = m.cseq[p - 1];
    std::copy(m.column(p), m.column(p) + m.ncovar + 1, m.column(j));
  }
}

void CxCentreMemoryStore(host::WorkArea& wa, int32_t n, const MemoryCases& m, double* xmean) {
  WeightedMeans means(xmean, m.ncovar);
  // The means are summed in position order on one thread, so rounding does not depend on how many
  // threads there are.
  for (int32_t k = 1; k <= n; ++k) means.add(m.column(k), m.cwgt[k - 1]);
  means.finish();
  host::ATNJMP(wa);
  // Each case is centred on its own, so the pieces may run in any order.
  host::parallelPieces(n, int64_t(1) << 14, [&](int64_t, int64_t lo, int64_t hi) {
    // A piece is the half-open 0-based range lo to hi, which is positions lo + 1 through hi. The
    // inner loop stops before the time, which must stay uncentred.
    for (int64_t k = lo + 1; k <= hi; ++k) {
      double* column = m.column(int32_t(k));
      for (int32_t j = 0; j < m.ncovar; ++j) column[j] -= xmean[j];
    }
  });
}

void CxBuildMemoryStore(host::WorkArea& wa, int32_t designTable, DropCounts& counts) {
  CoxBlock& b = CXBLK;
  const int32_t n = b.ncases;  // the pre-pass count; the arrays keep this length
  int32_t error = 0;
  // Status and sequence number take 4 bytes each; the weight, the time, each design value and the
  // optional stratum take 8. With 3 design columns, strata and 1000 cases that is 8000 + 48000 =
  // 56000 bytes.
  const int64_t bytesAsked =
      4 * 2 * int64_t(n) + 8 * int64_t(b.ncovar + 2 + (b.stratvar ? 1 : 0)) * n;
  const int64_t bytesFree = freeWorkspaceBytes(wa);
  b.cstat = takeArray(wa, kStoreLevel, n, 4);
  b.cwgt = takeArray(wa, kStoreLevel, n, 8);
  b.cdata = takeArray(wa, kStoreLevel, int64_t(b.ncovar + 1) * n, 8);
  const int32_t strataIndex = b.stratvar != 0 ? takeArray(wa, kBuildLevel, n, 8) : 0;
  b.cseq = takeArray(wa, kStoreLevel, n, 4);
  if (b.cstat == 0 || b.cwgt == 0 || b.cdata == 0 || b.cseq == 0 ||
      (b.stratvar != 0 && strataIndex == 0)) {
    reportStoreNoRoom(wa, bytesAsked, bytesFree);
    return host::SPLFRE(wa, kBuildLevel);
  }
  {
    MemoryCases m{b.ncovar, &wa.i32(host::Idx4{b.cstat}), &wa.f64(host::Idx8{b.cwgt}),
                  &wa.f64(host::Idx8{b.cdata}), &wa.i32(host::Idx4{b.cseq}),
                  strataIndex ? &wa.cell(host::Idx8{strataIndex}) : nullptr};
    const bool stringStrata = strataAreStrings();
    // Read and sorted on the worker threads where the cases' values can be read from their
    // rows; otherwise case by case through the buffer, then sorted.
    const bool filled = CxFillSortedMemoryStore(wa, designTable, m, stringStrata, counts, error);
    if (!filled) error = cxledm(wa, designTable, m, counts);
    if (error == 0) {
      if (!filled) cxsedm(b.ncases, m, stringStrata);
      // Counting runs needs the sorted order. With strata and no cases the count is 0, which the
      // checks on nstrat below allow for.
      b.nstrat = m.strata ? CxCountStrata(b.ncases, m.strata) : 1;
      b.strval = takeArray(wa, kStoreLevel, b.nstrat, 8);
      b.strlast = takeArray(wa, kStoreLevel, b.nstrat, 4);
      const int32_t removal = host::XSTNEW(wa, kBuildLevel, std::max(n, 1));
      if (b.strval == 0 || b.strlast == 0 || removal == 0) error = kMsgStrataNoRoom;
      if (error == 0) {
        int32_t* strlast = &wa.i32(host::Idx4{b.strlast});
        host::Cell8* strval = &wa.cell(host::Idx8{b.strval});
        if (b.nstrat > 0) {
          if (m.strata)
            cxfrst(wa, b.ncases, b.nstrat, m.strata, strlast, strval);
          else
            strlast[0] = b.ncases;
          host::XSTCLR(removal, std::max(n, 1));
          CxMarkEventTimes(wa, m, removal, b.nstrat, strlast, strval, b.ntime2, b.ntime);
        }
        if (b.nstrat > 0) {
          // After marking, the last stratum's end is the number of cases kept. With 100 cases read
          // and an end of 80, 20 are counted as dropped, so the difference must be taken before
          // ncases is replaced.
          counts.earlyCensored = b.ncases - strlast[b.nstrat - 1];
          b.ncases = strlast[b.nstrat - 1];
        } else {
          counts.earlyCensored = b.ncases;
          b.ncases = 0;
        }
        double* xmean = &wa.f64(host::Idx8{b.xmean});
        if (b.ncovar > 0 && b.ncases > 0)
          CxCentreMemoryStore(wa, b.ncases, m, xmean);
        else if (b.ncovar > 0)
          host::LRZERO(xmean, b.ncovar);
      }
    }
  }
  // The build level goes before the sums are taken, so its space can serve them. The pointers in m
  // had to be out of use by now.
  host::SPLFRE(wa, kBuildLevel);
  if (error == 0) {
    const int64_t c = b.ncovar;
    b.msumv1 = takeArray(wa, kStoreLevel, c, 8);
    // This holds one triangle of a symmetric matrix including its diagonal: 4 columns need 10
    // doubles.
    b.msumtr = takeArray(wa, kStoreLevel, c * (c + 1) / 2, 8);
    b.msumv2 = takeArray(wa, kStoreLevel, c, 8);
    if (b.msumv1 == 0 || b.msumtr == 0 || b.msumv2 == 0) error = kMsgSumsNoRoom;
  }
  if (error != 0) host::ERROR(error, 2, 3);
}

}  // namespace cox
