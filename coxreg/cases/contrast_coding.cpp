// Contrast coding: each categorical covariate's categories in ascending order, with the
// values of its design columns under the covariate's contrast, in a coding table that the
// case loaders look values up in.
#include <algorithm>

#include "coxreg/cases/categorical_table.h"
#include "coxreg/cases/categories.h"
#include "coxreg/cases/store_support.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "coxreg/command/parse_support.h"
#include "host/blocks.h"
#include "host/contrasts.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/kernels.h"
#include "host/pool.h"
#include "host/tempmat.h"

namespace cox {
namespace {

// Turns the category tables left by the pre-pass into coding tables, one covariate at a time.
// CxCodeCategories takes one matrix and one label array, sized for the covariate with the most
// categories, and reuses them. For each covariate CxContrastMatrix sorts the categories, lets
// buildMatrix fill the matrix for the contrast code, and copies it row by row into a new table
// keyed by category value. The contrast parameters must stay in the entry until that is done,
// because the first parameter cell is then cleared for its second use. Failures travel up as
// message codes and are reported once, at the end.
constexpr int32_t kWorkLevel = 4;
constexpr int32_t kCommandLevel = 2;
constexpr int32_t kContrastLevel = 6;
constexpr int32_t kLabelRecordCells = 6;  // 24 characters

// Sorts a table's reading vector by category value (as text for a string variable).
void sortByValue(host::WorkArea& wa, int32_t table, host::Idx4 refs, int32_t variable) {
  // DICGET must come first, since CMNDIC.width describes the variable it makes current; width 0
  // means numeric.
  host::DICGET(variable);
  const int32_t column = 1;
  const int32_t type = host::CMNDIC.width == 0 ? 3 : 1;
  host::TMSORT(wa, wa, table, refs, &column, &type, 1);
}

// The polynomial metric: the values given, or 0, 1, ..., k-1 when none were.
int32_t polynomialMetric(host::WorkArea& wa, const CategoricalEntry& entry, int32_t k,
                         const double*& metric) {
  // The default metric is written back into the entry, so the code below treats both cases alike.
  // It is taken at the command level because the contrast level is released as soon as the matrix
  // is done.
  if (entry.param2() == 0) {
    const int32_t index = takeArray(wa, kCommandLevel, k, 8);
    if (index == 0) return 18837;
    double* values = &wa.f64(host::Idx8{index});
    for (int32_t i = 0; i < k; ++i) values[i] = i;
    entry.param1() = index;
    entry.param2() = k;
  }
  // A metric longer than k is accepted; a shorter one cannot give each category a value.
  if (entry.param2() < k) return 18838;
  metric = &wa.f64(host::Idx8{entry.param1()});
  return 0;
}

// The user's k-1 contrast rows of k values each, read row by row, as CTRSPE wants them.
int32_t specialContrast(host::WorkArea& wa, const CategoricalEntry& entry, int32_t k,
                        double* c) {
  // k counts the categories found in the data, and the values must fit it exactly. For k = 3 six
  // are needed: 1 0 -1 0 1 -1 gives two rows, which the transpose stores column by column as 1 0 0
  // 1 -1 -1.
  if (entry.param2() != k * (k - 1) || entry.param1() == 0) return 18840;
  const int32_t rows = takeArray(wa, kContrastLevel, int64_t(k) * (k - 1), 8);
  const int32_t work = takeArray(wa, kContrastLevel, int64_t(k) * k, 8);
  const int32_t iwork = takeArray(wa, kContrastLevel, k, 4);
  if (rows == 0 || work == 0 || iwork == 0) return 18841;
  // Read as a k x (k-1) matrix the given values are the transpose of the contrast rows.
  host::YMTRAN(k, k - 1, &wa.f64(host::Idx8{entry.param1()}), &wa.f64(host::Idx8{rows}));
  int32_t status = 0;
  host::CTRSPE(k - 1, &wa.f64(host::Idx8{rows}), k, k, c, &wa.f64(host::Idx8{work}),
               &wa.i32(host::Idx4{iwork}), status);
  return status != 0 ? 18842 : 0;
}

int32_t buildMatrix(host::WorkArea& wa, const CategoricalEntry& entry, int32_t k, double* c) {
  // The reference category, by its position in sorted order; anything outside 1..k means the last.
  // With k = 4, 2 stays 2, while 0 and 5 become 4. Polynomial and special contrasts keep a
  // work-area index in this cell, so they must not use r.
  const int32_t r = entry.param1() >= 1 && entry.param1() <= k ? entry.param1() : k;
  switch (entry.contrast()) {
    case tbl::kCtrDifference:
      host::CTRDIF(k, c, k, 0, 1, 0);
      return 0;
    case tbl::kCtrSimple:
      host::CTRSMP(k, c, k, r, 0, 1, 0);
      return 0;
    case tbl::kCtrHelmert:
      host::CTRHEL(k, c, k, 0, 1, 0);
      return 0;
    case tbl::kCtrPolynomial: {
      const double* metric = nullptr;
      if (const int32_t error = polynomialMetric(wa, entry, k, metric)) return error;
      const int32_t work = takeArray(wa, kContrastLevel, 3 * int64_t(k), 8);
      if (work == 0) return 18839;
      host::CTROPL(k, c, k, metric, &wa.f64(host::Idx8{work}), 1, 0, 1);
      return 0;
    }
    case tbl::kCtrRepeated:
      host::CTRREB(k, c, k, 0);
      return 0;
    case tbl::kCtrIndicator:
      host::CTRIND(k, c, k, r, 1, 0);
      return 0;
    case tbl::kCtrSpecial:
      return specialContrast(wa, entry, k, c);
    case tbl::kCtrDeviation:
      host::CTRDEV(k, c, k, r, 0, 1, 0);
      return 0;
    default:  // none given, or a code this table does not know: deviation from the last
      host::CTRDEV(k, c, k, k, 0, 1, 0);
      return 0;
  }
}

}  // namespace

const char* contrastName(int32_t code) {
  static const char* const names[] = {"Deviation",  "Deviation", "Difference",
                                      "Simple",     "Helmert",   "Polynomial",
                                      "Repeated",   "Indicator", "Special"};
  // Codes 0 and 1 share a name; the range check keeps codes such as -1 or 9 inside the array.
  return names[code >= 0 && code <= 8 ? code : 0];
}

// The old table stays in place and remains the caller's to free. Row i of c belongs to the i-th
// category in sorted order, so the sort has to precede the copying.
int32_t CxContrastMatrix(host::WorkArea& wa, int32_t entryNumber, int32_t k, double* c,
                         int32_t& newTable) {
  const CategoricalEntry entry(wa, CXBLK.cattab, entryNumber);
  newTable = 0;
  const int32_t table = entry.table();
  const host::Idx4 refs = host::TMPOIN(wa, table);
  if (refs.v == 0) return 18835;
  sortByValue(wa, table, refs, entry.variable());
  int32_t error = buildMatrix(wa, entry, k, c);
  if (error == 0) {
    // Each row holds k data cells: for k = 3, two design-column values and then the frequency.
    newTable = host::TMNEWT(wa, wa, 1, k);
    if (newTable == 0) error = 18843;
  }
  for (int32_t i = 1; i <= k && error == 0; ++i) {
    // Each reference points at a row's value cell, and the frequency is the cell after it.
    const int32_t rowRef = wa.i32(host::Idx4{refs.v + i - 1});
    const double& value = wa.f64(host::Idx8{rowRef});
    bool isNew = false;
    const host::Idx8 data = host::TMGETV(wa, wa, newTable, value, isNew);
    if (data.v == 0) {
      error = 18844;
      break;
    }
    // c is stored by columns, so category i = 2 in column j = 2 with k = 3 reads c[4].
    for (int32_t j = 1; j < k; ++j) wa.f64(host::Idx8{data.v + j - 1}) = c[(j - 1) * k + i - 1];
    wa.f64(host::Idx8{data.v + k - 1}) = wa.f64(host::Idx8{rowRef + 1});  // the frequency
  }
  // A partly filled table is dropped, so the caller gets either a complete one or 0.
  if (error != 0 && newTable != 0) {
    host::TMFREE(wa, wa, newTable);
    newTable = 0;
  }
  // Reached on failure too, so the reading vector and the contrast work arrays do not outlive the
  // call.
  host::TMDSCP(wa, table, refs);
  host::SPLFRE(wa, kContrastLevel);
  return error;
}

void CxCodeCategories(host::WorkArea& wa, int32_t cattab) {
  const CoxBlock& b = CXBLK;
  int32_t error = 0;
  int32_t maxcat = 0;
  for (int32_t e = 1; e <= b.ncatv; ++e)
    maxcat = std::max(maxcat, host::TMSIZE(wa, CategoricalEntry(wa, cattab, e).table()));
  int32_t matrix = 0, labels = 0;
  // A single category has no design columns, so no matrix is needed unless some covariate has two
  // or more.
  if (maxcat > 1) {
    matrix = takeArray(wa, kWorkLevel, int64_t(maxcat) * (maxcat - 1), 8);
    if (matrix == 0) error = 18836;
  }
  if (error == 0 && maxcat > 0) {
    labels = takeArray(wa, kWorkLevel, int64_t(kLabelRecordCells) * maxcat, 4);
    if (labels == 0) error = 18846;
  }
  for (int32_t e = 1; e <= b.ncatv && error == 0; ++e) {
    CategoricalEntry entry(wa, cattab, e);
    const int32_t k = host::TMSIZE(wa, entry.table());
    // With fewer than two categories the entry keeps its category table uncoded; a single category
    // is still printed.
    if (k >= 2) {
      int32_t coded = 0;
      error = CxContrastMatrix(wa, e, k, &wa.f64(host::Idx8{matrix}), coded);
      if (error != 0) break;
      // The category table is freed only once its replacement exists, so after a failure the entry
      // still holds a valid handle for CxFreeCategoryTables.
      host::TMFREE(wa, wa, entry.table());
      entry.table() = coded;
    }
    entry.categories() = k;
    // This must follow CxContrastMatrix, which reads the reference category or the index of the
    // given values from the same cell.
    entry.param1() = 0;  // from now on the current-category cell
    if (k != 0) {
      std::span<char> records(wa.bytes(host::Idx4{labels}), size_t(24) * k);
      CxParameterCoding(wa, entry.variable(), entry.contrast(), entry.table(), k, records);
    }
  }
  host::SPLFRE(wa, kWorkLevel);
  if (error != 0) host::ERROR(error, 2, 3);
}

}  // namespace cox
