// The design-row reader over the split case store, and the interaction products.
#include "logistic/cases/design_rows.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/lists.h"
#include "host/memutil.h"
#include "host/parallel.h"
#include "host/workarea.h"
#include "logistic/cases/case_store.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"
#include "logistic/estimation/lr_models.h"

namespace lgr {
namespace {

using host::CMNGLB;
using host::Idx4;
using host::Idx8;


// The coding row of a stored category code, 0 when the category has none in the group.
int32_t codingRow(host::WorkArea& wa, int32_t valueTables, int32_t entry, int32_t code) {
  // Codes outside 1..mapSize are answered before the map is read. A code inside the range may
  // still map to 0, which the callers treat in the same way.
  if (code <= 0) return 0;
  const int32_t mapSize = LrValueCell(wa, valueTables, entry, tbl::kVtCatMapSize);
  if (code > mapSize) return 0;
  return wa.i32(Idx4{LrValueCell(wa, valueTables, entry, tbl::kVtCatMap) + code - 1});
}

// Coding-matrix entry M(g, c) of a categorical entry (leading dimension ncats).
double coding(host::WorkArea& wa, int32_t valueTables, int32_t entry, int32_t g, int32_t c) {
  const int32_t ncats = LrValueCell(wa, valueTables, entry, tbl::kVtNcats);
  const int32_t m = LrValueCell(wa, valueTables, entry, tbl::kVtCodMatrix);
  // The matrix is stored column by column. With ncats = 3, M(2, 2) lies (2 - 1) * 3 + 2 - 1 = 4
  // places after the start.
  return wa.f64(Idx8{m + (c - 1) * ncats + g - 1});
}

}  // namespace

namespace {

// What building a row needs of each term of a pass, gathered at its first case rather than
// looked up for every case of every pass.
struct RowPlan {
  // The three pointers lead straight into the work area, so a plan is good only while those blocks
  // stay where they are. They are set for categorical terms alone; other types leave them null
  // with ncols at 0.
  struct Term {
    int32_t type, entry, first, ordinal, ncols;
    const int32_t* collist;
    const int32_t* catmap;
    int32_t mapSize, ncats;
    const double* coding;
  };
  bool valid = false;
  int32_t valueTables = 0, terms = 0, nterms = 0, firstcols = 0, split = 0;
  std::vector<Term> list;
  bool encoded = false;        // the group's dependent has its two values coded
  host::Cell8 zero{}, one{};   // the values coded 0 and 1
};
// There is one plan for the whole reader, and rowPlan hands out a reference to it. A call with
// another key rewrites it under whoever still holds that reference.
RowPlan gPlan;

const RowPlan& rowPlan(host::WorkArea& wa, int32_t valueTables) {
  const LrSplitState& s = LRSPL;
  // The key compares handles, counts and the split number, not what the blocks contain. A block
  // refilled under the same handle would go unnoticed, which is why a rewind clears valid.
  if (gPlan.valid && gPlan.valueTables == valueTables && gPlan.terms == s.rowterms &&
      gPlan.nterms == s.rowntrm && gPlan.firstcols == s.rowfirst && gPlan.split == s.split)
    return gPlan;
  RowPlan& p = gPlan;
  p.valid = true;
  p.valueTables = valueTables;
  p.terms = s.rowterms;
  p.nterms = s.rowntrm;
  p.firstcols = s.rowfirst;
  p.split = s.split;
  p.list.clear();
  for (int32_t t = 1; t <= s.rowntrm; ++t) {
    RowPlan::Term term{};
    term.entry = wa.i32(Idx4{s.rowterms + t - 1});
    term.type = LrEntryCell(wa, term.entry, tbl::kVeType);
    term.ordinal = LrEntryCell(wa, term.entry, tbl::kVeOrdinal);
    // A model brings its own first columns, parallel to its term list; with rowfirst at 0 they
    // come from the value tables.
    term.first = s.rowfirst != 0 ? wa.i32(Idx4{s.rowfirst + t - 1})
                                 : LrValueCell(wa, valueTables, term.entry, tbl::kVtFirstCol);
    if (term.type == kEntryCategorical) {
      term.ncols = LrValueCell(wa, valueTables, term.entry, tbl::kVtNcols);
      const int32_t list = LrValueCell(wa, valueTables, term.entry, tbl::kVtColList);
      const int32_t map = LrValueCell(wa, valueTables, term.entry, tbl::kVtCatMap);
      const int32_t matrix = LrValueCell(wa, valueTables, term.entry, tbl::kVtCodMatrix);
      term.collist = list != 0 ? &wa.i32(Idx4{list}) : nullptr;
      term.catmap = map != 0 ? &wa.i32(Idx4{map}) : nullptr;
      term.mapSize = LrValueCell(wa, valueTables, term.entry, tbl::kVtCatMapSize);
      term.ncats = LrValueCell(wa, valueTables, term.entry, tbl::kVtNcats);
      term.coding = matrix != 0 ? &wa.f64(Idx8{matrix}) : nullptr;
      // A categorical term lacking one of its three tables gets no columns, so the row keeps the
      // system-missing value in its places.
      if (term.collist == nullptr || term.catmap == nullptr || term.coding == nullptr)
        term.ncols = 0;
    }
    p.list.push_back(term);
  }
  const int32_t rec = RecordCell(s.deprecords, s.split, tbl::kDrCells, 1);
  const int32_t codes = RecordCell(s.depcodes, s.split, tbl::kDcCells, 1);
  const int32_t n = wa.i32(Idx4{rec + tbl::kDrCount - 1});
  const int32_t zero = wa.i32(Idx4{codes + tbl::kDcZero - 1});
  const int32_t one = wa.i32(Idx4{codes + tbl::kDcOne - 1});
  // Both places must lie within the value list. A group without such a pair counts as not encoded,
  // and codedDependent then returns missing for every case.
  p.encoded = zero >= 1 && zero <= n && one >= 1 && one <= n;
  if (p.encoded) {
    const host::Cell8* values = &wa.cell(Idx8{wa.i32(Idx4{rec + tbl::kDrValues - 1})});
    // The values are copied, so coding a dependent later needs no access to the work area.
    p.zero = values[zero - 1];
    p.one = values[one - 1];
  }
  return p;
}

// The y of a stored dependent value coded against the group's two encoded values; any other
// value (a third one met outside the cases that decided the coding) counts as missing.
double codedDependent(const RowPlan& plan, double stored) {
  if (!plan.encoded || stored == CMNGLB.sysmis) return CMNGLB.sysmis;
  // The eight bytes are compared rather than the numbers, because they may hold a short string.
  // Read as a double, such bytes could form a not-a-number pattern, which never equals itself.
  if (std::memcmp(&stored, plan.zero.c, 8) == 0) return 0.0;
  if (std::memcmp(&stored, plan.one.c, 8) == 0) return 1.0;
  return CMNGLB.sysmis;
}

}  // namespace

void LrResetDesignRowPlan() { gPlan.valid = false; }

// Sets the whole state of a pass before the first row is asked for: the choices, the count of
// cases read, the form of y, the term list and the store's position.
void LrRewindDesignRows(int32_t mode, int32_t model, int32_t cases, host::WorkArea& wa) {
  LrSplitState& s = LRSPL;
  s.rowmode = mode;
  s.rowmodel = model;
  s.rowcases = cases;
  s.rowsread = 0;
  // A pass over a model, or over the dependent alone, gets y as 0 or 1. A pass over design terms
  // with model 0 gets the value as stored.
  s.rowyform = (model != 0 || mode == kRowsDependentOnly) ? kRowsYCoded : kRowsYStored;
  if (model != 0) {
    LrModelTermList(model, mode == kRowsDesignTerms ? 1 : 2, s.rowntrm, s.rowterms, s.rowfirst,
                    wa);
  } else {
    const int32_t terms = wa.i32(Idx4{s.splitterms + s.split - 1});
    s.rowntrm = wa.i32(Idx4{terms + tbl::kTlCount - 1});
    // The handle is set so that term t is at rowterms + t - 1, the same addressing as for a
    // model's list, and rowPlan need not know which kind it reads.
    s.rowterms = terms + tbl::kTlTerms - 1;
    s.rowfirst = 0;
  }
  // The new pass may have the same handles and counts as the last one with other contents behind
  // them, so the plan is gathered again.
  gPlan.valid = false;
  LrRewindStore(wa);
}

void LrNextDesignRow(double& y, double* row, int32_t ncol, double& weight, bool& selected,
                     int32_t& sign, bool& valuemissing, bool& depmissing, bool& eof,
                     host::WorkArea& wa, int32_t& status) {
  LrNextDesignRowCore(y, row, ncol, weight, selected, sign, valuemissing, depmissing, eof,
                      LrGroupValueTables(wa), wa, status);
}

// Steps through the combinations of the factors' coding columns like an odometer, keeps running
// products, and writes those combinations whose numbers stand in the entry's column list. An early
// return leaves the remaining places of the row as the caller set them.
void LrInteractionColumns(int32_t entry, int32_t first, double* row, int32_t ncol,
                          int32_t valueTables, host::WorkArea& wa) {
  LrSplitState& s = LRSPL;
  const int32_t factors = LrValueCell(wa, valueTables, entry, tbl::kVtFactors);
  const int32_t ncols = LrValueCell(wa, valueTables, entry, tbl::kVtNcols);
  if (factors == 0 || ncols <= 0) return;
  // The factor block starts with its count n; the entry numbers of factors 1..n follow at offsets
  // 1..n.
  const int32_t n = wa.i32(Idx4{factors});
  if (n <= 0 || s.flimits.handle == 0 || s.flimits.size < n) return;
  s.nfactors = n;
  // Factor k of the interaction at k = 1..n of each view.
  const host::Vec1<int32_t> limit(&wa.i32(Idx4{s.flimits.handle}), n);
  const host::Vec1<int32_t> counter(&wa.i32(Idx4{s.fcounters.handle}), n);
  const host::Vec1<int32_t> codingRows(&wa.i32(Idx4{s.frows.handle}), n);
  const host::Vec1<double> product(&wa.f64(Idx8{s.fproducts.handle}), n);
  const LrStoredCase c = LrCurrentCase(wa);
  // The value of factor k at counter value j.
  auto factorValue = [&](int32_t k, int32_t j) {
    const int32_t f = wa.i32(Idx4{factors + k});
    if (LrEntryCell(wa, f, tbl::kVeType) == kEntryNumeric)
      return c.numerics[LrEntryCell(wa, f, tbl::kVeOrdinal) - 1];
    return coding(wa, valueTables, f, codingRows(k), j);
  };
  // Start: every counter at 1, the running products of the first combination.
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t f = wa.i32(Idx4{factors + k});
    if (LrEntryCell(wa, f, tbl::kVeType) == kEntryNumeric) {
      // A numeric factor has a single state, its own value, so its counter never moves. A
      // categorical one has ncats - 1 states, one for each coding column.
      limit(k) = 1;
      if (c.numerics[LrEntryCell(wa, f, tbl::kVeOrdinal) - 1] == CMNGLB.sysmis) return;
    } else {
      limit(k) = LrValueCell(wa, valueTables, f, tbl::kVtNcats) - 1;
      codingRows(k) = codingRow(wa, valueTables, f, c.categories[LrEntryCell(wa, f, tbl::kVeOrdinal) - 1]);
      if (codingRows(k) == 0) return;
    }
    counter(k) = 1;
    product(k) = (k == 1 ? 1.0 : product(k - 1)) * factorValue(k, 1);
  }
  // One step before the first combination: the advance at the top of the loop then brings the last
  // counter to 1 and delivers combination 1.
  counter(n) = 0;
  const int32_t list = LrValueCell(wa, valueTables, entry, tbl::kVtColList);
  int32_t written = 0;
  // With limits 2 and 3 the combinations run (1,1), (1,2), (1,3), (2,1), (2,2), (2,3), numbered 1
  // to 6. A column list of 1, 4 keeps (1,1) and (2,1). The list must ascend, because only its next
  // number is compared and the count never goes back.
  for (int32_t combination = 1; written < ncols; ++combination) {
    // Odometer advance, the last factor fastest.
    int32_t k = n;
    while (k >= 1 && counter(k) >= limit(k)) {
      counter(k) = 1;
      --k;
    }
    if (k == 0) return;  // every combination delivered
    ++counter(k);
    // Factors before k did not move, so their running products still hold and only those from k on
    // are renewed.
    for (int32_t j = k; j <= n; ++j)
      product(j) = (j == 1 ? 1.0 : product(j - 1)) * factorValue(j, counter(j));
    if (combination == wa.i32(Idx4{list + written})) {
      const int32_t column = first + written;
      if (column >= 1 && column <= ncol) row[column - 1] = product(n);
      // Counted even when the column falls outside the row, so that later columns keep their
      // places.
      ++written;
    }
  }
}

// Reads on until a case fits the pass, then fills in as much as the mode asks for. When status
// comes back nonzero eof has not been set, so the caller must test status first.
void LrNextDesignRowCore(double& y, double* row, int32_t ncol, double& weight, bool& selected,
                         int32_t& sign, bool& valuemissing, bool& depmissing, bool& eof,
                         int32_t valueTables, host::WorkArea& wa, int32_t& status) {
  LrSplitState& s = LRSPL;
  const double sysmis = CMNGLB.sysmis;
  y = sysmis;
  weight = sysmis;
  // What is not written below stays system-missing: columns outside the terms, categories without
  // a coding row and interactions with a missing factor.
  host::LRINIV(row, ncol, sysmis);
  int32_t code = 0;
  for (;;) {
    // Skipped cases count too, so the end is judged by cases read and not by rows delivered.
    ++s.rowsread;
    host::ATNJMP(wa);
    if (s.rowsread > s.splitcases) {
      eof = true;
      return;
    }
    LrAdvanceStore(wa, status);
    if (status != 0) return;
    code = wa.i32(Idx4{s.codepos});
    // The sign tells selected from unselected and the magnitude carries the marks: 2 a missing
    // dependent, 3 a missing value, 4 both. Code -4 is thus an unselected case with both marks,
    // and code 1 a selected case with neither.
    sign = code > 0 ? 1 : -1;
    const int32_t magnitude = code > 0 ? code : -code;
    valuemissing = magnitude == 3 || magnitude == 4;
    depmissing = magnitude == 2 || magnitude == 4;
    selected = code == 1;
    if (s.rowcases == kRowsAllCases || (s.rowcases == kRowsUsable && code == 1) ||
        (s.rowcases == kRowsSelected && code > 0) || (s.rowcases == kRowsUnselected && code < 0))
      break;
  }
  const LrStoredCase c = LrCurrentCase(wa);
  weight = c.weight;
  eof = false;
  // Marks and weight are complete here; y and the row stay system-missing and no plan is gathered.
  if (s.rowmode == kRowsMarksOnly) return;
  const RowPlan& plan = rowPlan(wa, valueTables);
  y = s.rowyform == kRowsYCoded ? codedDependent(plan, c.dependent) : c.dependent;
  if (s.rowmode == kRowsDependentOnly) return;
  if (LROPT.constant && ncol >= 1) row[0] = 1.0;
  for (const RowPlan::Term& term : plan.list) {
    const int32_t first = term.first;
    switch (term.type) {
      case kEntryNumeric:
        if (first >= 1 && first <= ncol) row[first - 1] = c.numerics[term.ordinal - 1];
        break;
      case kEntryCategorical: {
        const int32_t code = c.categories[term.ordinal - 1];
        const int32_t g = code >= 1 && code <= term.mapSize ? term.catmap[code - 1] : 0;
        // The category has no coding row in this group, so the term's columns are left
        // system-missing.
        if (g == 0) break;
        for (int32_t j = 0; j < term.ncols; ++j) {
          const int32_t column = first + j;
          // The same layout as in coding(), with the column list choosing the coding column. For
          // ncats = 4, list entry 2 and g = 3 the offset is (2 - 1) * 4 + 3 - 1 = 6.
          if (column >= 1 && column <= ncol)
            row[column - 1] = term.coding[(term.collist[j] - 1) * term.ncats + g - 1];
        }
        break;
      }
      case kEntryInteraction:
        LrInteractionColumns(term.entry, first, row, ncol, valueTables, wa);
        break;
      default:
        break;
    }
  }
}

namespace {
// Holds the buffers between fits; it is empty while they are lent out.
LrDenseRows gSpareRows;

// Where each of the ncol design columns of a design of numeric covariates comes from: a
// numeric ordinal of the store (from 0), kConstant (1) or kUnset (system-missing). False when
// the plan holds any other term.
constexpr int32_t kUnset = -2, kConstant = -1;
// With a constant, ncol = 4 and numeric terms of ordinals 2 and 1 at columns 2 and 3, source
// becomes -1, 1, 0, -2. After a false return it may be partly filled and must not be used.
bool numericColumnSources(const RowPlan& plan, int32_t ncol, std::vector<int32_t>& source) {
  source.assign(static_cast<size_t>(std::max(0, ncol)), kUnset);
  if (LROPT.constant && ncol >= 1) source[0] = kConstant;
  for (const RowPlan::Term& term : plan.list) {
    if (term.type != kEntryNumeric) return false;
    if (term.first >= 1 && term.first <= ncol) source[term.first - 1] = term.ordinal - 1;
  }
  return true;
}
}  // namespace

LrDenseRows LrBorrowDenseRows() {
  LrDenseRows rows = std::move(gSpareRows);
  // The move need not leave every member empty, and a plain number such as the weight is merely
  // copied, so the spare is reset explicitly.
  gSpareRows = LrDenseRows{};
  rows.clear();
  return rows;
}

void LrReturnDenseRows(LrDenseRows&& rows) {
  // The set with the larger x buffer is kept. When the returned one is smaller it is not taken and
  // stays with the caller's object.
  if (rows.x.capacity() >= gSpareRows.x.capacity()) gSpareRows = std::move(rows);
}

void LrReleaseDenseRows() { gSpareRows = LrDenseRows{}; }

bool LrGatherNumericRows(int32_t model, int32_t ncol, const std::vector<int32_t>& columns,
                         LrDenseRows& out, host::WorkArea& wa) {
  LrSplitState& s = LRSPL;
  if (s.onscratch) return false;
  // The rewind comes before the check of the terms, so a false return from that check leaves the
  // reader at the start of this pass.
  LrRewindDesignRows(kRowsDesignTerms, model, kRowsAllCases, wa);
  const RowPlan& plan = rowPlan(wa, LrGroupValueTables(wa));
  std::vector<int32_t> source;
  if (!numericColumnSources(plan, ncol, source)) return false;
  std::vector<int32_t> wanted;
  // Columns count from 0 here. One outside the row width is not an error; it is delivered as
  // system-missing.
  for (int32_t c : columns) wanted.push_back(c >= 0 && c < ncol ? source[c] : kUnset);
  const double sysmis = CMNGLB.sysmis;
  const bool coded = s.rowyform == kRowsYCoded;
  const int32_t nnum = LROPT.nnumeric;
  const int32_t* codes = &wa.i32(Idx4{s.codes});
  const double* weights = &wa.f64(Idx8{s.weights});
  const double* deps = &wa.f64(Idx8{s.depvals});
  const double* numerics = nnum > 0 ? &wa.f64(Idx8{s.numvals}) : nullptr;
  out.clear();
  const size_t n = static_cast<size_t>(std::max(0, s.splitcases)), width = wanted.size();
  // The cases in the store's fixed pieces: each piece's kept cases counted first, which places
  // its rows, then the pieces copied side by side.
  constexpr size_t kPiece = size_t{kLrStorePiece};
  auto marked = [](int32_t code) {  // a missing value or a missing dependent
    const int32_t magnitude = code > 0 ? code : -code;
    return magnitude >= 2 && magnitude <= 4;
  };
  const size_t pieces = LrStorePieces(s.splitcases);
  std::vector<size_t> start(pieces + 1, 0);
  for (size_t k = 0; k < n; ++k) {
    const int32_t code = codes[k];
    // Added before the mark is tested, so cases that get no row still contribute their weight.
    if (code <= 0) out.unselectedWeight += weights[k];
    // Counting into the slot after the piece lets the running sum turn counts into starting rows:
    // pieces keeping 5, 0 and 7 cases give starts 0, 5, 5, 12, and the last entry is the total.
    if (!marked(code)) ++start[k / kPiece + 1];
  }
  for (size_t p = 0; p < pieces; ++p) start[p + 1] += start[p];
  const size_t kept = start[pieces];
  host::ATNJMP(wa);
  // The new numbers are not cleared, so the copy below has to write every one of them; it does,
  // since it skips exactly the cases the count skipped.
  out.x.resize(kept * width);
  out.y.resize(kept);
  out.w.resize(kept);
  out.selected.resize(kept);
  host::parallelChunks(static_cast<int64_t>(pieces), [&](int64_t p) {
    // Each piece writes only the rows from its own start up to the next piece's start, so the
    // threads need no lock and the rows keep the store's order.
    size_t to = start[static_cast<size_t>(p)];
    const size_t last = std::min(n, (static_cast<size_t>(p) + 1) * kPiece);
    for (size_t k = static_cast<size_t>(p) * kPiece; k < last; ++k) {
      const int32_t code = codes[k];
      if (marked(code)) continue;
      const double* values = numerics ? numerics + k * nnum : nullptr;
      double* x = out.x.data() + to * width;
      for (size_t j = 0; j < width; ++j) {
        const int32_t from = wanted[j];
        x[j] = from >= 0 ? values[from] : from == kConstant ? 1.0 : sysmis;
      }
      out.y[to] = coded ? codedDependent(plan, deps[k]) : deps[k];
      out.w[to] = weights[k];
      out.selected[to] = code > 0 ? 1 : 0;
      ++to;
    }
  });
  // Leaves the reader at the end of the pass, as a full pass of LrNextDesignRow would.
  s.rowsread = s.splitcases + 1;
  return true;
}

// Selected cases without marks are visited piece by piece. The plan and the column sources are
// made before the threads start and only read by them.
bool LrUsableRowPieces(int32_t mode, int32_t ncol, host::WorkArea& wa,
                       const std::function<void(size_t, const LrPieceRows&)>& visitPiece) {
  LrSplitState& s = LRSPL;
  if (s.onscratch) return false;
  // With model 0, y is coded in the dependent-only mode alone; the design mode hands over stored
  // values.
  LrRewindDesignRows(mode, 0, kRowsUsable, wa);
  const RowPlan& plan = rowPlan(wa, LrGroupValueTables(wa));
  const bool design = mode == kRowsDesignTerms;
  std::vector<int32_t> source;
  if (design && !numericColumnSources(plan, ncol, source)) return false;
  const double sysmis = CMNGLB.sysmis;
  const bool coded = s.rowyform == kRowsYCoded;
  const int32_t nnum = LROPT.nnumeric;
  const LrMemoryStore store = LrStoreInMemory(wa);
  host::ATNJMP(wa);
  host::parallelPieces(s.splitcases, kLrStorePiece, [&](int64_t piece, int64_t lo, int64_t hi) {
    visitPiece(size_t(piece), [&](const LrRowVisit& visit) {
      // One row serves all cases of the piece and is overwritten by the next, so a visitor must
      // copy what it wants to keep. Unset columns get their system-missing value once, here.
      std::vector<double> row(size_t(std::max(ncol, 1)), sysmis);
      for (int64_t k = lo; k < hi; ++k) {
        if (store.codes[k] != 1) continue;
        double y = sysmis;
        if (mode != kRowsMarksOnly) y = coded ? codedDependent(plan, store.dependents[k]) : store.dependents[k];
        if (design) {
          const double* values = store.numerics + k * nnum;
          for (size_t j = 0; j < source.size(); ++j)
            if (source[j] != kUnset) row[j] = source[j] == kConstant ? 1.0 : values[source[j]];
        }
        visit(y, store.weights[k], row.data());
      }
    });
  });
  host::ATNJMP(wa);
  // Leaves the reader at the end of the pass, as a full pass of LrNextDesignRow would.
  s.rowsread = s.splitcases + 1;
  return true;
}

// Say entries 3 and 5 are the interactions, with 2 and 4 columns. Entry 5, index 3 gives position
// 2 + 3 = 5. Backwards, 5 exceeds the first 2, then 2 + 4 reaches it, giving entry 5 and index 5 -
// 2 = 3.
void LrMapValuePosition(int32_t& position, int32_t& entry, int32_t& index, int32_t direction,
                        int32_t valueTables, host::WorkArea& wa) {
  if (direction != 0) {
    position = index;
    for (int32_t e = 1; e < entry && e <= LROPT.nvars; ++e)
      if (LrEntryCell(wa, e, tbl::kVeType) == kEntryInteraction)
        position += LrValueCell(wa, valueTables, e, tbl::kVtNcols);
    return;
  }
  int32_t sum = 0;
  for (int32_t e = 1; e <= LROPT.nvars; ++e) {
    if (LrEntryCell(wa, e, tbl::kVeType) != kEntryInteraction) continue;
    const int32_t count = LrValueCell(wa, valueTables, e, tbl::kVtNcols);
    // Positions and indexes count from 1, so a position equal to the running total is still the
    // last column of this entry.
    if (sum + count >= position) {
      entry = e;
      index = position - sum;
      return;
    }
    sum += count;
  }
  entry = 0;
  index = 0;
}

}  // namespace lgr
