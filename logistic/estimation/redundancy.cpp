// The redundancy check of a model's design: its estimable columns (the term under test last)
// are swept in the split group's cross-product matrix, and the first column whose residual
// falls to EPSILON is marked redundant, again and again until none is left.
#include <cmath>
#include <vector>

#include "host/kernels.h"
#include "host/listing.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/model_build.h"

namespace lgr {

using est::Doubles;
using est::Ints;

namespace {

// The full-design columns of the model's estimable parameters (the constant first, the term
// under test last) and, beside each, its parameter number in the model.
void redundancyColumns(host::WorkArea& wa, const LrModelRecord& rec, int32_t t,
                       std::vector<int32_t>& columns, std::vector<int32_t>& parms) {
  columns.clear();
  parms.clear();
  if (LROPT.constant) {
    columns.push_back(1);
    parms.push_back(1);
  }
  const int32_t* design = Ints(wa, rec.design);
  const int32_t* first = Ints(wa, rec.firstcols);
  const int32_t* dfs = Ints(wa, rec.dfs);
  const int32_t* flags = Ints(wa, rec.redund);
  auto list = [&](int32_t i) {
    const int32_t full = est::ValueTableWord(wa, design[i], tbl::kVtFirstCol);
    for (int32_t j = 0; j < dfs[i]; ++j)
      if (flags[first[i] - 1 + j] == 0) {
        columns.push_back(full + j);
        parms.push_back(first[i] + j);
      }
  };
  int32_t tested = -1;
  for (int32_t i = 0; i < rec.nmodelterms; ++i) {
    if (design[i] == t) {
      tested = i;
    } else {
      list(i);
    }
  }
  if (tested >= 0) list(tested);
}

// The 1-based position of the first listed column that depends on the columns before it, 0
// when none. A first column without spread counts as dependent too: sweeping on it would
// divide by zero.
int32_t findDependentColumn(host::WorkArea& wa, std::vector<int32_t>& columns) {
  const int32_t n = static_cast<int32_t>(columns.size());
  if (n < 1) return 0;
  double* work = Doubles(wa, LRSPL.xwork[1].handle);
  host::XTRUNC(Doubles(wa, LRSPL.xwork[2].handle), Doubles(wa, LRSPL.xwork[3].handle),
               Doubles(wa, LRSPL.xwork[0].handle), LRMOD.startstat, n, work, columns.data());
  auto at = [&](int32_t i, int32_t j) { return work[static_cast<int64_t>(j - 1) * n + i - 1]; };
  if (std::fabs(at(1, 1)) <= LROPT.epsilon) return 1;
  for (int32_t i = 1; i < n; ++i) {
    host::LSWEEP(work, n, i);
    if (std::fabs(at(i + 1, i + 1)) <= LROPT.epsilon) return i + 1;
  }
  return 0;
}

}  // namespace

void LrCheckRedundancy(host::WorkArea& wa, int32_t model, bool print, bool& heading,
                       int32_t t, int32_t& status) {
  status = kLrOk;
  LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) {
    status = kLrModelNotInUse;
    return;
  }
  if (rec->redund <= 0) {
    if (!est::TakeInts(wa, rec->nparms + rec->ncandparms, rec->redund, rec->redundsize)) {
      status = kLrExhausted;
      return;
    }
    rec->nredund = rec->ncandredund = 0;
  }
  if (rec->redund <= 0) return;  // no parameter at all
  std::vector<int32_t> columns, parms;
  for (;;) {
    redundancyColumns(wa, *rec, t, columns, parms);
    const int32_t q = findDependentColumn(wa, columns);
    if (q == 0) break;
    if (print && !heading) {
      host::PUTCSK(2, 6);
      host::PUTSTR("Redundancies in Design Matrix:", 30);
    }
    heading = true;
    const int32_t r = parms[q - 1];
    Ints(wa, rec->redund)[r - 1] = 1;
    if (print) LrPrintDependency(wa, model, r, q, parms, Doubles(wa, LRSPL.xwork[1].handle));
    rec->nredund += 1;
  }
}

}  // namespace lgr
