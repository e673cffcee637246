// Checks, keys and the fill of the memory store over the group's rows, on the worker threads.
#include "coxreg/cases/row_fill.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "coxreg/cases/case_keys.h"
#include "coxreg/cases/design_columns.h"
#include "coxreg/cases/radix_sort.h"
#include "coxreg/cases/store_support.h"
#include "coxreg/command/cox_block.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/parallel.h"
#include "host/pool.h"

namespace cox {
namespace {

// Puts a split group's cases into the memory store by sweeping its rows in fixed pieces on the
// worker threads. A first sweep classes and counts the rows; running sums of those counts tell
// each piece of a second sweep where its sort keys and sequence numbers go. After the radix sort,
// a last sweep follows the sorted keys back to the rows and writes the store. Both row sweeps must
// class a row alike, or the places would not fit the counts. CXBLK gives the column slots and the
// expected number of cases, and takes the number read. A separate counting sweep uses the same row
// rules but writes no store.
constexpr int32_t kBuildLevel = 4;
// Rows (and store positions) per piece of a sweep: fixed, so the counts and positions each
// piece finds do not depend on the thread count.
constexpr int64_t kPieceRows = int64_t(1) << 13;

// How the reading loop classes a row of the group.
enum class RowClass { notDelivered, missing, nonPositive, accepted };

// Holds references, so the rows and the work area must outlive it. The counting and key sweeps
// share one instance, which keeps their classes in step.
struct RowRules {
  const host::GroupRows& rows;
  const int32_t* misslist;  // null when no entry of the missing list is tested
  int32_t missingEntries;
  bool includeMissing;
  int32_t timeSlot;
  host::WorkArea& wa;

  RowClass classOf(int64_t r) const {
    // Tested first because such a row is not a case at all: it gets no sequence number and enters
    // none of the counts.
    if (rows.weight(r) <= 0.0) return RowClass::notDelivered;
    const host::Cell8* row = rows.row(r);
    // Tested before the time, so a row that fails both tests is counted once, as missing.
    if (misslist && host::QLMISS(row, missingEntries, misslist, includeMissing, wa))
      return RowClass::missing;
    // Written as a negated comparison so that a NaN time is refused along with zero and negative
    // ones; a plain `<= 0.0` would let NaN through.
    if (!(row[timeSlot].d > 0.0)) return RowClass::nonPositive;
    return RowClass::accepted;
  }
};

// What a piece of rows holds.
struct PieceCounts {
  int64_t delivered = 0, missing = 0, nonPositive = 0, accepted = 0;
  bool fractional = false;
};

// Rounds up so that a short last piece counts: 20000 rows give (20000 + 8191) / 8192 = 3 pieces,
// the last of 3616 rows. An empty group gives 0.
int64_t pieceCount(const host::GroupRows& rows) {
  return (rows.end - rows.first + kPieceRows - 1) / kPieceRows;
}

// Each piece writes its own element and nothing else shared, so no lock is needed, and the result
// is in row order whichever thread finishes first.
std::vector<PieceCounts> countPieces(const RowRules& rules) {
  const host::GroupRows& rows = rules.rows;
  std::vector<PieceCounts> pieces(size_t(pieceCount(rows)));
  host::parallelPieces(rows.end - rows.first, kPieceRows, [&](int64_t c, int64_t lo, int64_t hi) {
    PieceCounts counts;  // stored once: the pieces' counts side by side share cache lines
    for (int64_t r = rows.first + lo; r < rows.first + hi; ++r) {
      const RowClass kind = rules.classOf(r);
      if (kind == RowClass::notDelivered) continue;
      ++counts.delivered;
      const double weight = rows.weight(r);
      // A weight with a fraction is noted for any delivered row, including one that is then
      // dropped as missing or for its time.
      if (weight != std::trunc(weight)) counts.fractional = true;
      if (kind == RowClass::missing) ++counts.missing;
      if (kind == RowClass::nonPositive) ++counts.nonPositive;
      if (kind == RowClass::accepted) ++counts.accepted;
    }
    pieces[size_t(c)] = counts;
  });
  return pieces;
}

// Keys of the accepted cases in read order (position p for the p-th, from 0), with each
// case's row (from the group's first) and its read sequence number.
template <size_t N>
void fillKeys(const RowRules& rules, const std::vector<PieceCounts>& pieces, int32_t readBefore,
              bool stringStrata, std::span<CaseKey<N>> keys, uint32_t* rowOf, int32_t* seqOf) {
  const host::GroupRows& rows = rules.rows;
  const CoxBlock& b = CXBLK;
  const EventStatus status(rules.wa);
  // Running totals of the earlier pieces, with 0 for the first: accepted counts of 5, 3 and 4 give
  // starts 0, 5 and 8. The ranges do not overlap, so the pieces can write at the same time.
  std::vector<int64_t> acceptedBefore(pieces.size()), deliveredBefore(pieces.size());
  for (size_t c = 1; c < pieces.size(); ++c) {
    acceptedBefore[c] = acceptedBefore[c - 1] + pieces[c - 1].accepted;
    deliveredBefore[c] = deliveredBefore[c - 1] + pieces[c - 1].delivered;
  }
  host::parallelPieces(rows.end - rows.first, kPieceRows, [&](int64_t c, int64_t lo, int64_t hi) {
    int64_t p = acceptedBefore[size_t(c)];
    // Dropped cases use up a sequence number too, as the increment comes before the test for
    // acceptance. With readBefore 10 and rows accepted, missing, accepted, the stored numbers are
    // 11 and 13.
    int64_t seq = readBefore + deliveredBefore[size_t(c)];
    for (int64_t r = rows.first + lo; r < rows.first + hi; ++r) {
      const RowClass kind = rules.classOf(r);
      if (kind == RowClass::notDelivered) continue;
      ++seq;
      if (kind != RowClass::accepted) continue;
      const host::Cell8* row = rows.row(r);
      const auto* values = reinterpret_cast<const double*>(row);
      // The position p travels inside the key; after the sort it is the one link back to the
      // case's entries in rowOf and seqOf.
      keys[size_t(p)] = caseKey<N>(b.stratvar ? &row[b.stratvar - 1] : nullptr, stringStrata,
                                   row[b.timevar - 1].d, status.classOf(values), uint32_t(p));
      // The offset fits 32 bits because fillSorted turns away groups with more than UINT32_MAX
      // rows.
      rowOf[p] = uint32_t(r - rows.first);
      seqOf[p] = int32_t(seq);
      ++p;
    }
  });
}

// Writes store position pos + 1 for every sorted key.
template <size_t N>
void fillStore(const host::GroupRows& rows, std::span<const CaseKey<N>> keys,
               const uint32_t* rowOf, const int32_t* seqOf, const RowDesign& design,
               const MemoryCases& m) {
  const CoxBlock& b = CXBLK;
  const int64_t n = int64_t(keys.size());
  host::parallelPieces(n, kPieceRows, [&](int64_t, int64_t lo, int64_t hi) {
    constexpr int64_t kAhead = 8;
    for (int64_t pos = lo; pos < hi; ++pos) {
      // Key order jumps about among the rows, so the row needed eight cases later is fetched
      // early. The test against hi keeps the look-ahead inside this piece and so inside the keys.
      if (pos + kAhead < hi) __builtin_prefetch(rows.row(rows.first + rowOf[keyPosition<N>(keys[size_t(pos + kAhead)])]));
      const CaseKey<N>& key = keys[size_t(pos)];
      const uint32_t p = keyPosition<N>(key);
      const int64_t r = rows.first + rowOf[p];
      const host::Cell8* row = rows.row(r);
      m.cstat[pos] = keyStatus<N>(key);
      m.cwgt[pos] = rows.weight(r);
      m.cseq[pos] = seqOf[p];
      if (m.strata) m.strata[pos] = row[b.stratvar - 1];
      // Columns are numbered from 1 while pos starts at 0. The design values fill cells 0 to
      // ncovar - 1 and the time goes in the cell after them.
      double* column = m.column(int32_t(pos) + 1);
      design.values(row, column);
      column[m.ncovar] = row[b.timevar - 1].d;
    }
  });
}

// Returns false before any case is counted, so the caller can still read the group another way.
// True with a nonzero error means the group has been read but the store was not filled.
template <size_t N>
bool fillSorted(host::WorkArea& wa, const RowDesign& design, const MemoryCases& m,
                bool stringStrata, DropCounts& counts, int32_t& error) {
  CoxBlock& b = CXBLK;
  const int64_t n = b.ncases;
  const int32_t keyIndex = takeArray(wa, kBuildLevel, n * int64_t(N), 8);
  const int32_t bufferIndex = takeArray(wa, kBuildLevel, n * int64_t(N), 8);
  const int32_t rowIndex = takeArray(wa, kBuildLevel, n, 4);
  const int32_t seqIndex = takeArray(wa, kBuildLevel, n, 4);
  // Frees in the reverse order of taking and skips an index of 0, which marks an array that was
  // not obtained.
  auto release = [&] {
    for (int32_t index : {seqIndex, rowIndex})
      if (index != 0) host::SPLFRB(wa, kBuildLevel, index, 4);
    for (int32_t index : {bufferIndex, keyIndex})
      if (index != 0) host::SPLFRB(wa, kBuildLevel, index, 8);
  };
  host::GroupRows rows;
  // The tests run left to right, so the rows are asked for only when all four arrays are held.
  if (keyIndex == 0 || bufferIndex == 0 || rowIndex == 0 || seqIndex == 0 ||
      !host::takeGroupRows(rows) || rows.end - rows.first > int64_t(UINT32_MAX)) {
    release();
    return false;
  }
  const RowRules rules{rows,         b.nmissx > 0 ? &wa.i32(host::Idx4{b.misslist}) : nullptr,
                       b.nmissx,     b.inclmiss,
                       b.timevar - 1, wa};
  // Must be saved before the loop below advances ncasrd by this group's cases, since fillKeys
  // numbers the cases from it.
  const int32_t readBefore = b.ncasrd;
  const std::vector<PieceCounts> pieces = countPieces(rules);
  host::ATNJMP(wa);
  int64_t accepted = 0;
  for (const PieceCounts& piece : pieces) {
    b.ncasrd += int32_t(piece.delivered);
    counts.missing += int32_t(piece.missing);
    counts.nonPositive += int32_t(piece.nonPositive);
    accepted += piece.accepted;
    if (piece.fractional) error = kMsgFractionalWeight;
  }
  host::OBSERV(wa);  // the group's break, as the reading loop ends on it
  // The key, row and sequence arrays have room for exactly n cases, so a different count must stop
  // here; more cases would be written past their ends. This code replaces a fractional weight
  // error.
  if (accepted != n) error = kMsgCountMismatch;
  if (error != 0) {  // the store is not used
    release();
    return true;
  }
  std::span<CaseKey<N>> keys(reinterpret_cast<CaseKey<N>*>(&wa.f64(host::Idx8{keyIndex})),
                             size_t(n));
  std::span<CaseKey<N>> buffer(reinterpret_cast<CaseKey<N>*>(&wa.f64(host::Idx8{bufferIndex})),
                               size_t(n));
  auto* rowOf = reinterpret_cast<uint32_t*>(&wa.i32(host::Idx4{rowIndex}));
  int32_t* seqOf = &wa.i32(host::Idx4{seqIndex});
  fillKeys<N>(rules, pieces, readBefore, stringStrata, keys, rowOf, seqOf);
  host::ATNJMP(wa);
  // Work goes on with the span the sort returns, not with keys, and both arrays stay held until
  // the store is written.
  const std::span<CaseKey<N>> sorted = radixSortKeys<N>(keys, buffer, 4);
  host::ATNJMP(wa);
  fillStore<N>(rows, sorted, rowOf, seqOf, design, m);
  release();
  return true;
}

}  // namespace

// With from {0, 1, 3} and slots {2, 2, 5}, column 0 is row[2] and column 1 is row[2] * row[5]. The
// vector from must hold at least its leading 0, or size() - 1 would wrap round.
void RowDesign::values(const host::Cell8* row, double* out) const {
  const size_t columns = from.size() - 1;
  for (size_t j = 0; j < columns; ++j) {
    double value = 1.0;
    for (int32_t s = from[j]; s < from[j + 1]; ++s) value *= row[slots[size_t(s)]].d;
    out[j] = value;
  }
}

// Walks entries made of a member count followed by that many members of kDesignMemberCells cells
// each, up to a count of 0. Each entry becomes one column.
std::optional<RowDesign> rowDesign(host::WorkArea& wa, const int32_t* table, int32_t ncovar) {
  RowDesign design;
  design.from.push_back(0);
  const int32_t casepos = host::CMNGLB.casepos;
  for (int32_t e = 0; table[e] != 0; e += 1 + kDesignMemberCells * table[e]) {
    const int32_t n = table[e];
    const int32_t* members = table + e + 1;
    for (int32_t j = 0; j < n; ++j) {
      const int32_t* member = members + j * kDesignMemberCells;
      // A covariate's member reads its own last cell, the slot of its value in the case
      // buffer; a categorical one reads the coding row its lookup points at.
      if (member[0] != 1 || member[1] != 0 || &wa.i32(host::Idx4{member[2]}) != &member[3])
        return std::nullopt;
      // Turns an index into the case buffer into an offset from the buffer's start, which serves
      // as the slot in the row.
      design.slots.push_back(member[3] - casepos);
    }
    design.from.push_back(int32_t(design.slots.size()));
  }
  if (int32_t(design.from.size()) - 1 != ncovar) return std::nullopt;
  return design;
}

bool CxFillSortedMemoryStore(host::WorkArea& wa, int32_t designTable, const MemoryCases& m,
                             bool stringStrata, DropCounts& counts, int32_t& error) {
  const CoxBlock& b = CXBLK;
  if (b.ncases < 1) return false;
  // Without covariates the table is not touched; from = {0} describes zero columns, so values()
  // writes nothing.
  const std::optional<RowDesign> design =
      m.ncovar > 0 ? rowDesign(wa, &wa.i32(host::Idx4{designTable}), m.ncovar)
                   : std::optional<RowDesign>(RowDesign{{0}, {}});
  if (!design) return false;
  // The stratum takes a third 8-byte word per key, 24 bytes a case instead of 16.
  return m.strata ? fillSorted<3>(wa, *design, m, stringStrata, counts, error)
                  : fillSorted<2>(wa, *design, m, stringStrata, counts, error);
}

std::optional<UsableRows> CxCountUsableRows(host::WorkArea& wa, const EventStatus& status) {
  const CoxBlock& b = CXBLK;
  host::GroupRows rows;
  if (!host::takeGroupRows(rows)) return std::nullopt;
  const RowRules rules{rows,         b.nmiss > 0 ? &wa.i32(host::Idx4{b.misslist}) : nullptr,
                       b.nmiss,      b.inclmiss,
                       b.timevar - 1, wa};
  struct Piece {
    int64_t usable = 0;
    bool delivered = false, event = false;
  };
  std::vector<Piece> pieces(size_t(pieceCount(rows)));
  host::parallelPieces(rows.end - rows.first, kPieceRows, [&](int64_t c, int64_t lo, int64_t hi) {
    // Kept in locals and stored once: the pieces side by side share cache lines.
    Piece p;
    for (int64_t r = rows.first + lo; r < rows.first + hi; ++r) {
      const RowClass cls = rules.classOf(r);
      if (cls == RowClass::notDelivered) continue;
      p.delivered = true;
      if (cls == RowClass::accepted) ++p.usable;
      // Looks at delivered cases that are not usable as well, and stops testing once the piece has
      // found an event.
      if (!p.event) p.event = status.isEvent(reinterpret_cast<const double*>(rows.row(r)));
    }
    pieces[size_t(c)] = p;
  });
  UsableRows out;
  int64_t count = 0;
  for (const Piece& p : pieces) {
    count += p.usable;
    out.delivered = out.delivered || p.delivered;
    out.event = out.event || p.event;
  }
  out.usable = int32_t(count);
  host::OBSERV(wa);
  return out;
}

}  // namespace cox
