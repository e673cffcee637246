// The logistic probability, the model-record releases, the design-column count, the
// interaction work arrays, the group's dependent values, term search and group symbols.
#include "logistic/command/lr_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/lists.h"
#include "host/pool.h"
#include "host/tokens.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/lr_models.h"

namespace lgr {

// Provides calculations and clean-up for models and split groups: the probability with its
// log-likelihood, the release of model records, the count of design columns and the look-ups for
// the dependent's two groups. Tables live in the work area and are reached by entry and field
// through RecordCell, and the references returned are cells that can be written. Releasing a model
// goes from its sub-models to the record itself, since the record holds the list of them. The
// column count also yields the largest interaction size, from which the product work arrays are
// sized.
int32_t& LrValueCell(host::WorkArea& wa, int32_t valueTables, int32_t entry, int32_t field) {
  return wa.i32(host::Idx4{RecordCell(valueTables, entry, tbl::kVtCells, field)});
}

int32_t& LrEntryCell(host::WorkArea& wa, int32_t entry, int32_t field) {
  return wa.i32(host::Idx4{RecordCell(LROPT.vartable, entry, tbl::kVeCells, field)});
}

void LrProbability(double eta, double y, bool wantlog, double& p, double& q, double& loglik) {
  // Far out on either side exp(-eta) nears the limits of a double, so p and q take their limiting
  // values and the log-likelihood becomes linear: eta = -800 with y = 1 gives -800.
  if (-eta >= 709.0) {
    p = 0.0;
    q = 1.0;
    if (wantlog) loglik = y != 0.0 ? eta : 0.0;
  } else if (-eta <= -708.0) {
    p = 1.0;
    q = 0.0;
    if (wantlog) loglik = y != 0.0 ? 0.0 : -eta;
  } else {
    p = 1.0 / (std::exp(-eta) + 1.0);
    q = 1.0 - p;
    if (wantlog) {
      constexpr double kTiny = 2.2E-16;  // below this the logarithm is replaced by its limit
      if (y != 0.0) {
        loglik = p < kTiny ? eta : std::log(p);
      } else {
        // For eta = 40 p rounds to 1 and q becomes 0, whose logarithm would be minus infinity; the
        // limit gives -40 instead.
        loglik = q < kTiny ? -eta : std::log(q);
      }
    }
  }
}

// ---- Model records ----

namespace {

// The pair (record handle, size) of model m in the LrModelTable, nullptr when m is outside it.
int32_t* modelPair(host::WorkArea& wa, int32_t m) {
  if (LRMOD.models <= 0 || m <= 0 || m > LRMOD.nmodels) return nullptr;
  // Model 3, for example, has its handle at models + 4 and its size at models + 5.
  return &wa.i32(host::Idx4{LRMOD.models + 2 * (m - 1)});
}

}  // namespace

void LrModelTermList(int32_t model, int32_t selector, int32_t& count, int32_t& list,
                     int32_t& firstcols, host::WorkArea& wa) {
  // The outputs stay 0 when the model has no record. A selector other than 2 gives the design
  // list; firstcols is the same for both.
  count = list = firstcols = 0;
  const LrModelRecord* rec = LrModelInUse(wa, model);
  if (rec == nullptr) return;
  if (selector == 2) {
    count = rec->nmodelterms;
    list = rec->modelterms;
  } else {
    count = rec->ndesign;
    list = rec->design;
  }
  firstcols = rec->firstcols;
}

void LrFreeModelRecord(int32_t model, host::WorkArea& wa) {
  int32_t* pair = modelPair(wa, model);
  if (pair == nullptr) return;
  const int32_t handle = pair[0], size = pair[1];
  // The pair is cleared before the release, so a second call for this model finds a handle of 0
  // and leaves the count of live models alone.
  pair[0] = pair[1] = 0;
  if (handle <= 0 || size <= 0) return;
  --LRMOD.livemodels;
  // (handle cell, size cell, element size) of every array a record holds.
  static constexpr int32_t kArrays[][3] = {
      {50, 51, 4}, {2, 3, 4},   {7, 8, 4},   {38, 39, 4}, {40, 41, 4}, {4, 5, 4},
      {13, 14, 4}, {15, 16, 8}, {17, 18, 8}, {19, 20, 8}, {21, 22, 8}, {24, 25, 8},
      {27, 28, 8}, {30, 31, 8}, {35, 36, 8}, {42, 43, 8}, {44, 45, 8}};
  int32_t* rec = &wa.i32(host::Idx4{handle});
  for (const auto& a : kArrays) {
    int32_t& h = rec[a[0] - 1];
    int32_t& n = rec[a[1] - 1];
    if (h > 0 && n > 0) host::FREMEM(h, a[2], a[2], n, wa);
    h = n = 0;
  }
  // The record goes last, because the loop above reads the array handles from it.
  host::FREMEM(handle, 4, 4, size, wa);
}

void LrFreeSubModels(int32_t model, host::WorkArea& wa) {
  LrModelRecord* rec = LrModelInUse(wa, model);
  if (rec == nullptr || rec->subs <= 0) return;
  const int32_t n = rec->nsubs;
  const int32_t subs = rec->subs;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t sub = wa.i32(host::Idx4{subs + k});
    // An entry naming the model itself is passed over, because its record is still needed below
    // and by LrFreeModel.
    if (sub != model) LrFreeModelRecord(sub, wa);
  }
  // The record may not move, but re-read it: a sub-model never shares the parent's cells.
  rec = LrModelInUse(wa, model);
  if (rec != nullptr) rec->nsubs = 0;
}

void LrFreeModel(int32_t model, host::WorkArea& wa) {
  LrFreeSubModels(model, wa);
  LrFreeModelRecord(model, wa);
}

void LrFreeAllModels(host::WorkArea& wa) {
  for (int32_t m = 1; m <= LRMOD.nmodels; ++m) {
    // Releasing an earlier model may have released this one as its sub-model, so the pair is
    // looked up anew on each turn.
    const int32_t* pair = modelPair(wa, m);
    if (pair != nullptr && pair[0] > 0) LrFreeModel(m, wa);
  }
}

// ---- Design columns and interaction work arrays ----

void LrCountDesignColumns(int32_t& ncols, int32_t& maxfactors, int32_t valueTables,
                          host::WorkArea& wa) {
  // Counted in 64 bits and held at INT32_MAX as they grow: an interaction of five factors of
  // 200 categories has more columns than 32 bits count, and no work area holds them.
  constexpr int64_t kMost = INT32_MAX;
  int64_t total = 0;
  maxfactors = 0;
  auto values = [&](int32_t entry) { return LrValueCell(wa, valueTables, entry, tbl::kVtNvalues); };
  for (int32_t k = 0; k < LROPT.nterms; ++k) {
    const int32_t t = wa.i32(host::Idx4{LROPT.termlist + k});
    switch (LrEntryCell(wa, t, tbl::kVeType)) {
      case kEntryNumeric:
        ++total;
        break;
      case kEntryCategorical: {
        const int32_t n = values(t);
        // A factor with 4 categories takes 3 columns; a single category still counts as one
        // column, and none as zero.
        total += n >= 2 ? n - 1 : (n == 1 ? 1 : 0);
        break;
      }
      case kEntryInteraction: {
        const int32_t factors = LrValueCell(wa, valueTables, t, tbl::kVtFactors);
        if (factors <= 0) break;
        // The first cell holds the number of factors, and their entry numbers follow it.
        const int32_t nf = wa.i32(host::Idx4{factors});
        int64_t product = 1;
        for (int32_t j = 1; j <= nf; ++j) {
          const int32_t n = values(wa.i32(host::Idx4{factors + j}));
          // Members with fewer than 2 values leave the product as it is; factors of 3 and 4
          // categories give 2 * 3 = 6. Both operands stay below 2^31, so the product fits 64 bits
          // before it is held down.
          if (n > 1) product = std::min(product * (n - 1), kMost);
        }
        total += product;
        maxfactors = std::max(maxfactors, nf);
        break;
      }
      default:
        break;
    }
    total = std::min(total, kMost);
  }
  if (LROPT.constant) ++total;
  // The constant may lift a total already at the limit, hence the second min.
  ncols = static_cast<int32_t>(std::min(total, kMost));
}

void LrReleaseProductWork(host::WorkArea& wa) {
  for (LrBlockRef* r : {&LRSPL.flimits, &LRSPL.fcounters, &LRSPL.frows}) {
    // An empty reference is skipped and each one is cleared, so this also works after a partial
    // reservation or a second time.
    if (r->handle > 0) host::FREMEM(r->handle, 4, 4, r->size, wa);
    *r = LrBlockRef{};
  }
  if (LRSPL.fproducts.handle > 0)
    host::FREMEM(LRSPL.fproducts.handle, 8, 8, LRSPL.fproducts.size, wa);
  LRSPL.fproducts = LrBlockRef{};
}

void LrReserveProductWork(host::WorkArea& wa, int32_t& status) {
  status = 0;
  const int32_t valueTables =
      LRSPL.valuetables > 0 ? wa.i32(host::Idx4{LRSPL.valuetables + LRSPL.split - 1}) : 0;
  if (valueTables <= 0) return;
  int32_t ncols = 0, maxfactors = 0;
  LrCountDesignColumns(ncols, maxfactors, valueTables, wa);
  // Without an interaction term nothing is reserved and status stays 0.
  if (maxfactors == 0) return;
  bool shortfall = false;
  for (LrBlockRef* r : {&LRSPL.flimits, &LRSPL.fcounters, &LRSPL.frows, &LRSPL.fproducts}) {
    const int32_t unit = r == &LRSPL.fproducts ? 8 : 4;
    host::GETMEM(r->handle, unit, maxfactors, unit, r->size, wa);
    if (r->handle <= 0 || r->size < maxfactors) shortfall = true;
  }
  // What was obtained is given back, so the caller finds either all four arrays or none.
  if (shortfall) {
    LrReleaseProductWork(wa);
    status = kLrExhausted;
  }
}

void LrDependentValues(double (&values)[2], host::WorkArea& wa) {
  const int32_t g = LRSPL.split;
  const int32_t record = RecordCell(LRSPL.deprecords, g, tbl::kDrCells, 1);
  const int32_t list = wa.i32(host::Idx4{record + tbl::kDrValues - 1});
  const int32_t codes = RecordCell(LRSPL.depcodes, g, tbl::kDcCells, 1);
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t pos = wa.i32(host::Idx4{codes + k});
    // Positions count from 1, so position 2 reads list + 1. Without a list or a position the value
    // is system-missing.
    values[k] = list > 0 && pos > 0 ? wa.f64(host::Idx8{list + pos - 1}) : host::CMNGLB.sysmis;
  }
}

int32_t LrTermWithVariable(host::WorkArea& wa, int32_t variable, int32_t list, int32_t count) {
  if (list == 0 || count <= 0) return 0;
  // The list keeps its own cursor, so it is rewound before the walk.
  host::LSTRES(list);
  for (int32_t k = 1; k <= count; ++k) {
    const int32_t block = host::LSTNXT(list);
    if (block == 0) return 0;
    const int32_t n = wa.i32(host::Idx4{block});
    // A block starts with its number of variables, followed by the variables themselves, so a term
    // matches when the variable is any one of them.
    if (host::QSTIIN(variable, &wa.i32(host::Idx4{block + 1}), n) > 0) return k;
  }
  return 0;
}

void LrGroupSymbols(int32_t variable, const double (&values)[2], host::WorkArea& wa,
                    char (&text)[2], int32_t& status) {
  (void)wa;
  // The text is written only when status stays 0.
  status = 0;
  const host::Dictionary& dict = host::activeFile().dict;
  if (dict.size() <= 0) {
    status = 1;
    return;
  }
  if (variable <= 0 || variable > dict.size()) {
    status = 2;
    return;
  }
  // Copies the bits rather than converting the numbers, because a string value is held as
  // characters in the double's 8 bytes.
  host::Cell8 cells[2];
  std::memcpy(&cells[0], &values[0], 8);
  std::memcpy(&cells[1], &values[1], 8);
  if (!host::ITYPCP(variable, 2, cells)) {
    status = 4;
    return;
  }
  host::DICGET(variable);
  char labels[120];
  host::VLBLST(2, cells, 60, labels);
  const char a = labels[0], b = labels[60];
  // Labels No and Yes give N and Y; Male and Missing share an M, so the values themselves are
  // tried next.
  if (a != ' ' && b != ' ' && a != b) {
    text[0] = a;
    text[1] = b;
    return;
  }
  const bool isString = dict.at(variable).isString();
  if (isString) {
    if (cells[0].c[0] != ' ' && cells[1].c[0] != ' ' && cells[0].c[0] != cells[1].c[0]) {
      text[0] = cells[0].c[0];
      text[1] = cells[1].c[0];
      return;
    }
  } else {
    // A value must fit in one character: 0 and 1 give '0' and '1', while 1 and 10 fall through to
    // the plain '1' and '2'.
    auto digit = [](double v) { return host::QDINT(v) && v >= 0.0 && v <= 9.0; };
    if (digit(values[0]) && digit(values[1])) {
      text[0] = static_cast<char>('0' + static_cast<int>(values[0]));
      text[1] = static_cast<char>('0' + static_cast<int>(values[1]));
      return;
    }
  }
  text[0] = '1';
  text[1] = '2';
}

}  // namespace lgr
