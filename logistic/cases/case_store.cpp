// The split case store: the load of a group's cases, the case reader it shares with the
// casewise pass, the SELECT test, and the walk over the stored cases.
#include "logistic/cases/case_store.h"

#include <cstdint>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/lists.h"
#include "host/parallel.h"
#include "host/pool.h"
#include "logistic/command/lr_blocks.h"

namespace lgr {
namespace {

using host::CMNGLB;
using host::Idx4;
using host::Idx8;

host::Cell8& caseValue(host::WorkArea& wa, int32_t variable) {
  return wa.cell(Idx8{CMNGLB.casepos + variable - 1});
}

int32_t entryField(host::WorkArea& wa, int32_t entry, int32_t field) {
  return wa.i32(Idx4{RecordCell(LROPT.vartable, entry, tbl::kVeCells, field)});
}

// Passes over the rest of the current split group, so that the next group's load starts at
// its own first case.
void skipRestOfGroup(host::WorkArea& wa) {
  while (!CMNGLB.errflag) {
    host::OBSERV(wa);
    if (CMNGLB.eofflag || CMNGLB.grpbreak) return;
  }
}

// Takes one store block; false when it falls short.
bool takeStoreBlock(host::WorkArea& wa, int32_t& handle, int32_t& size, int32_t& cursor,
                    int32_t unit, int64_t count) {
  handle = size = cursor = 0;
  if (count > INT32_MAX) return false;
  int32_t obtained = 0;
  host::GETMEM(handle, unit, int32_t(count), unit, obtained, wa);
  if (handle == 0 || obtained < count) {
    if (handle != 0) host::FREMEM(handle, unit, unit, obtained, wa);
    handle = 0;
    return false;
  }
  size = obtained;
  cursor = handle;
  return true;
}

void writeRecord(host::WorkArea& wa) {
  const int32_t unit = CMNGLB.seqfcb;
  const bool flag = false;
  LrSplitState& s = LRSPL;
  host::FBWRIT(unit, &wa.f64(Idx8{s.weights}), 1, 8, flag);
  host::FBWRIT(unit, &wa.f64(Idx8{s.depvals}), 1, 8, flag);
  if (LROPT.nnumeric > 0) host::FBWRIT(unit, &wa.f64(Idx8{s.numvals}), LROPT.nnumeric, 8, flag);
  if (LROPT.ncateg > 0) host::FBWRIT(unit, &wa.i32(Idx4{s.catvals}), LROPT.ncateg, 4, flag);
}

}  // namespace

int32_t LrGroupValueTables(host::WorkArea& wa) {
  return wa.i32(Idx4{LRSPL.valuetables + LRSPL.split - 1});
}

namespace {

// The SELECT test of a case's values.
bool caseSelected(const host::Cell8* values, host::WorkArea& wa) {
  if (!LROPT.select) return true;
  const double v = values[LROPT.selvar - 1].d;
  if (host::QAMISS(v, LROPT.selvar, LROPT.include, wa)) return false;
  const double s = LROPT.selvalue;
  switch (LROPT.selrel) {
    case kRelLt: return v < s;
    case kRelGt: return v > s;
    case kRelEq: return v == s;
    case kRelLe: return v <= s;
    case kRelGe: return v >= s;
    case kRelNe: return v != s;
    default: return false;
  }
}

}  // namespace

bool LrCaseSelected(host::WorkArea& wa) { return caseSelected(&caseValue(wa, 1), wa); }

namespace {

// What the reader needs of each analysis variable, gathered once per pass rather than per case.
struct CaseLayout {
  struct Variable {
    int32_t slot;                // 0-based slot of the value in the case
    const host::Variable* entry; // its dictionary entry, for the missing-value test
    const host::Cell8* values;   // categorical: the group's sorted distinct values
    int32_t nvalues;
    host::CellPositions positions;  // categorical, in a load of many cases: the values' places
    bool hashed;
  };
  std::vector<Variable> numerics, categoricals;
  const host::Variable* dependent = nullptr;
  double sysmis = CMNGLB.sysmis;
};

// Lists up to this long are searched value by value.
constexpr int32_t kLinearLookup = 32;

CaseLayout caseLayout(host::WorkArea& wa, int32_t valueTables, bool manyCases) {
  CaseLayout layout;
  const host::Dictionary& dict = host::activeFile().dict;
  layout.dependent = &dict.at(LROPT.depvar);
  for (int32_t e = 1; e <= LROPT.nvars; ++e) {
    const int32_t type = entryField(wa, e, tbl::kVeType);
    const int32_t variable = entryField(wa, e, tbl::kVeDictvar);
    if (type == kEntryNumeric) {
      layout.numerics.push_back({variable - 1, &dict.at(variable), nullptr, 0, {}, false});
    } else if (type == kEntryCategorical) {
      const int32_t n = wa.i32(Idx4{RecordCell(valueTables, e, tbl::kVtCells, tbl::kVtNvalues)});
      const int32_t list = wa.i32(Idx4{RecordCell(valueTables, e, tbl::kVtCells, tbl::kVtValues)});
      const host::Cell8* values = n > 0 ? &wa.cell(Idx8{list}) : nullptr;
      // Hashing pays for a list of many values read by many cases, not for one case.
      const bool hashed = manyCases && n > kLinearLookup;
      layout.categoricals.push_back({variable - 1, &dict.at(variable), values, n, {}, hashed});
      if (hashed) layout.categoricals.back().positions = host::CellPositions(values, n);
    }
  }
  return layout;
}

// One case's values into its elements of the store (everything but the weight).
void storeCase(const host::Cell8* values, const CaseLayout& layout, int32_t& code,
               double& dependent, double* numerics, int32_t* categories, host::WorkArea& wa) {
  code = caseSelected(values, wa) ? 1 : -1;
  const host::Cell8 dep = values[LROPT.depvar - 1];
  dependent = dep.d;
  const double sysmis = layout.sysmis;
  if (host::isMissingValue(*layout.dependent, dep, LROPT.include)) dependent = sysmis;
  for (size_t k = 0; k < layout.numerics.size(); ++k) {
    const CaseLayout::Variable& v = layout.numerics[k];
    const host::Cell8 value = values[v.slot];
    numerics[k] = host::isMissingValue(*v.entry, value, LROPT.include) ? sysmis : value.d;
  }
  for (size_t k = 0; k < layout.categoricals.size(); ++k) {
    const CaseLayout::Variable& v = layout.categoricals[k];
    categories[k] = v.hashed ? v.positions.find(values[v.slot])
                    : v.nvalues > 0 ? host::QOBMTC(values[v.slot], v.values, v.nvalues) : 0;
  }
}

// The case OBSERV delivered last (eof at a group break or the end of the data).
void readObserved(host::WorkArea& wa, const CaseLayout& layout, int32_t& code, double& weight,
                  double& dependent, double* numerics, int32_t* categories, double& idvalue,
                  bool& eof, int32_t& status) {
  eof = true;
  status = 0;
  if (CMNGLB.errflag) {
    status = kLrPassFailed;
    return;
  }
  if (CMNGLB.eofflag || CMNGLB.grpbreak) return;
  const host::Cell8* values = &wa.cell(Idx8{CMNGLB.casepos});
  weight = CMNGLB.casewt;
  idvalue = LROPT.idvar > 0 ? values[LROPT.idvar - 1].d : CMNGLB.sysmis;
  storeCase(values, layout, code, dependent, numerics, categories, wa);
  eof = false;
}

void readCase(host::WorkArea& wa, const CaseLayout& layout, int32_t& code, double& weight,
              double& dependent, double* numerics, int32_t* categories, double& idvalue,
              bool& eof, int32_t& status) {
  host::OBSERV(wa);
  readObserved(wa, layout, code, weight, dependent, numerics, categories, idvalue, eof, status);
}

// Cases per piece of the load from the group's rows (rows, not cases: the pieces are fixed
// before it is known which rows hold cases).
constexpr int64_t kLoadPieceRows = int64_t(1) << 16;

// The group's rows into the memory store on the worker threads, the case in the buffer
// first. False, with nothing read, when the host keeps the rows to itself (a writing pass, a
// time program); else status as LrLoadSplitCases.
bool loadGroupRows(host::WorkArea& wa, const CaseLayout& layout, int32_t ncases,
                   int32_t& nselected, int32_t& status) {
  host::GroupRows rows;
  if (!host::takeGroupRows(rows)) return false;
  const int64_t npieces = (rows.end - rows.first + kLoadPieceRows - 1) / kLoadPieceRows;
  std::vector<int64_t> before(size_t(npieces) + 1, 0);
  host::parallelPieces(rows.end - rows.first, kLoadPieceRows, [&](int64_t c, int64_t lo, int64_t hi) {
    int64_t delivered = 0;
    for (int64_t r = rows.first + lo; r < rows.first + hi; ++r)
      if (rows.weight(r) > 0.0) ++delivered;
    before[size_t(c) + 1] = delivered;
  });
  for (size_t c = 0; c < size_t(npieces); ++c) before[c + 1] += before[c];
  host::ATNJMP(wa);
  host::OBSERV(wa);  // the group's break, where a case-by-case read ends
  if (CMNGLB.errflag) {
    status = kLrPassFailed;
    return true;
  }
  if (before[size_t(npieces)] != ncases) {
    host::ASSERT("stored == ncases", "LrLoadSplitCases");
    status = kLrPassFailed;
    return true;
  }
  const LrMemoryStore store = LrStoreInMemory(wa);
  auto* weights = const_cast<double*>(store.weights);
  auto* dependents = const_cast<double*>(store.dependents);
  auto* numerics = const_cast<double*>(store.numerics);
  auto* categories = const_cast<int32_t*>(store.categories);
  std::vector<int32_t> selected(size_t(npieces), 0);
  host::parallelPieces(rows.end - rows.first, kLoadPieceRows, [&](int64_t c, int64_t lo, int64_t hi) {
    int64_t k = before[size_t(c)];
    int32_t kept = 0;  // counted here, not in selected: the threads share its cache lines
    for (int64_t r = rows.first + lo; r < rows.first + hi; ++r) {
      const double weight = rows.weight(r);
      if (!(weight > 0.0)) continue;
      weights[k] = weight;
      storeCase(rows.row(r), layout, store.codes[k], dependents[k],
                numerics ? numerics + k * store.nnumeric : nullptr,
                categories ? categories + k * store.ncateg : nullptr, wa);
      if (store.codes[k] == 1) ++kept;
      ++k;
    }
    selected[size_t(c)] = kept;
  });
  for (const int32_t n : selected) nselected += n;
  // The cursors end past the last case, as a case-by-case load leaves them.
  LrSplitState& sp = LRSPL;
  sp.codepos = sp.codes + ncases;
  sp.weightpos = sp.weights + ncases;
  sp.deppos = sp.depvals + ncases;
  sp.numpos = sp.numvals + ncases * LROPT.nnumeric;
  sp.catpos = sp.catvals + ncases * LROPT.ncateg;
  return true;
}

}  // namespace

void LrReadCase(host::WorkArea& wa, int32_t& code, double& weight, double& dependent,
                double* numerics, int32_t* categories, double& idvalue, int32_t valueTables,
                bool& eof, int32_t& status) {
  readCase(wa, caseLayout(wa, valueTables, false), code, weight, dependent, numerics, categories,
           idvalue, eof, status);
}

void LrLoadSplitCases(int32_t split, int32_t& ncases, int32_t& nselected, host::WorkArea& wa,
                      int32_t& status) {
  status = 0;
  nselected = 0;
  LrSplitState& s = LRSPL;
  ncases = wa.i32(Idx4{s.splitcounts + split - 1});
  const bool external = s.onscratch;
  const int64_t perCase = external ? 1 : ncases;
  const bool taken =
      takeStoreBlock(wa, s.codes, s.codesize, s.codepos, 4, ncases) &&
      takeStoreBlock(wa, s.weights, s.weightsize, s.weightpos, 8, perCase) &&
      takeStoreBlock(wa, s.depvals, s.depsize, s.deppos, 8, perCase) &&
      takeStoreBlock(wa, s.numvals, s.numsize, s.numpos, 8, perCase * LROPT.nnumeric) &&
      takeStoreBlock(wa, s.catvals, s.catsize, s.catpos, 4, perCase * LROPT.ncateg);
  if (!taken) {
    LrReleaseStore(wa);
    status = kLrExhausted;
    skipRestOfGroup(wa);
    return;
  }
  const CaseLayout layout = caseLayout(wa, LrGroupValueTables(wa), true);
  host::OBSERV(wa);
  if (!external && !CMNGLB.errflag && !CMNGLB.eofflag && !CMNGLB.grpbreak &&
      loadGroupRows(wa, layout, ncases, nselected, status))
    return;
  // A case beyond the first pass's count is read into these, never past the blocks.
  std::vector<double> spareNumerics(size_t(LROPT.nnumeric) + 1);
  std::vector<int32_t> spareCategories(size_t(LROPT.ncateg) + 1);
  for (int32_t stored = 0;; ++stored) {
    int32_t code = 0, spareCode = 0;
    double idvalue = 0, spareWeight = 0, spareDep = 0;
    bool eof = true;
    const bool room = stored < ncases;
    if (stored > 0) host::OBSERV(wa);
    readObserved(wa, layout, room ? wa.i32(Idx4{s.codepos}) : spareCode,
                 room ? wa.f64(Idx8{s.weightpos}) : spareWeight,
                 room ? wa.f64(Idx8{s.deppos}) : spareDep,
                 room ? &wa.f64(Idx8{s.numpos}) : spareNumerics.data(),
                 room ? &wa.i32(Idx4{s.catpos}) : spareCategories.data(), idvalue, eof, status);
    if (status != 0) return;
    if (eof) {
      if (stored != ncases) {
        host::ASSERT("stored == ncases", "LrLoadSplitCases");
        status = kLrPassFailed;
      }
      return;
    }
    if (!room) {
      host::ASSERT("stored < ncases", "LrLoadSplitCases");
      skipRestOfGroup(wa);
      status = kLrPassFailed;
      return;
    }
    code = wa.i32(Idx4{s.codepos});
    if (external) {
      writeRecord(wa);
    } else {
      s.weightpos += 1;
      s.deppos += 1;
      s.numpos += LROPT.nnumeric;
      s.catpos += LROPT.ncateg;
    }
    if (code == 1) ++nselected;
    s.codepos += 1;
  }
}

LrMemoryStore LrStoreInMemory(host::WorkArea& wa) {
  const LrSplitState& s = LRSPL;
  LrMemoryStore store;
  if (s.onscratch || s.codes == 0) return store;
  store.codes = &wa.i32(Idx4{s.codes});
  store.weights = &wa.f64(Idx8{s.weights});
  store.dependents = &wa.f64(Idx8{s.depvals});
  store.nnumeric = LROPT.nnumeric;
  store.ncateg = LROPT.ncateg;
  if (store.nnumeric > 0) store.numerics = &wa.f64(Idx8{s.numvals});
  if (store.ncateg > 0) store.categories = &wa.i32(Idx4{s.catvals});
  return store;
}

void LrRewindStore(host::WorkArea& wa) {
  (void)wa;
  LrSplitState& s = LRSPL;
  s.codepos = s.codes - 1;
  if (s.onscratch) {
    s.weightpos = s.weights;
    s.deppos = s.depvals;
    s.numpos = s.numvals;
    s.catpos = s.catvals;
    host::FRWIND(CMNGLB.seqfcb);
  } else {
    s.weightpos = s.weights - 1;
    s.deppos = s.depvals - 1;
    s.numpos = s.numvals - LROPT.nnumeric;
    s.catpos = s.catvals - LROPT.ncateg;
  }
}

void LrReadStoredRecord(host::WorkArea& wa, int32_t& status) {
  LrSplitState& s = LRSPL;
  const int32_t unit = CMNGLB.seqfcb;
  bool end = false;
  host::FBREAD(unit, &wa.f64(Idx8{s.weights}), 1, 8, false, end);
  if (!end) host::FBREAD(unit, &wa.f64(Idx8{s.depvals}), 1, 8, false, end);
  if (!end && LROPT.nnumeric > 0)
    host::FBREAD(unit, &wa.f64(Idx8{s.numvals}), LROPT.nnumeric, 8, false, end);
  if (!end && LROPT.ncateg > 0)
    host::FBREAD(unit, &wa.i32(Idx4{s.catvals}), LROPT.ncateg, 4, false, end);
  if (!end) return;
  status = kLrScratchFailed;
  // A file that ends exactly where a record should begin draws no message from the host; the
  // store was written with every record, so this is a failure all the same.
  if (!CMNGLB.errflag) host::ERROR(755, 1, 3);
}


void LrReleaseStore(host::WorkArea& wa) {
  LrSplitState& s = LRSPL;
  auto release = [&](int32_t& handle, int32_t& size, int32_t& cursor, int32_t unit) {
    if (handle != 0) host::FREMEM(handle, unit, unit, size, wa);
    handle = size = cursor = 0;
  };
  release(s.codes, s.codesize, s.codepos, 4);
  release(s.weights, s.weightsize, s.weightpos, 8);
  release(s.depvals, s.depsize, s.deppos, 8);
  release(s.numvals, s.numsize, s.numpos, 8);
  release(s.catvals, s.catsize, s.catpos, 4);
}

}  // namespace lgr
