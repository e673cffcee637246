// The coding matrices of a split group's categorical variables, built for the categories the
// group's usable selected cases show.
#include <cstdint>

#include "host/blocks.h"
#include "host/pool.h"
#include "logistic/cases/split_group.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_checks.h"

namespace lgr {

// Gives each categorical entry of the group a coding matrix for its k present categories, with k(k
// - 1) doubles. The category counts in the value tables must be set beforehand. The contrast
// decides whether LrContrastMatrix gets a reference category or a list of values, and an entry
// with fewer than two categories keeps matrix 0. The first failure ends the loop: earlier entries
// keep their new matrices and the failing one stays at 0.
void LrSplitContrasts(int32_t valueTables, host::WorkArea& wa, int32_t& status) {
  using host::Idx4;
  using host::Idx8;
  status = 0;
  for (int32_t e = 1; e <= LROPT.nvars; ++e) {
    auto entry = [&](int32_t f) {
      return wa.i32(Idx4{RecordCell(LROPT.vartable, e, tbl::kVeCells, f)});
    };
    if (entry(tbl::kVeType) != kEntryCategorical) continue;
    int32_t& matrix = wa.i32(Idx4{RecordCell(valueTables, e, tbl::kVtCells, tbl::kVtCodMatrix)});
    if (matrix != 0) host::SPLFRB(wa, kLevelCommand, matrix, 8);
    matrix = 0;
    const int32_t k = wa.i32(Idx4{RecordCell(valueTables, e, tbl::kVtCells, tbl::kVtNcats)});
    if (k <= 1) continue;
    const int32_t code = entry(tbl::kVeContrast);
    const int32_t arg = entry(tbl::kVeContrastArg);
    int32_t reference = 0;
    const double* values = nullptr;
    if (code == kCtrDeviation || code == kCtrSimple || code == kCtrIndicator) {
      // Without an argument the last category is the reference. With k = 4, argument 0 gives 4,
      // while 5 is refused.
      reference = arg == 0 ? k : arg;
      if (reference < 1 || reference > k) {
        status = kLrReferenceOutside;
        return;
      }
    } else if (code == kCtrPolynomial && arg != 0) {
      // A count of 0 leaves values null; otherwise the metric needs one value for each category
      // present in this group.
      const int32_t n = wa.i32(Idx4{arg + tbl::kPdCount - 1});
      if (n > 0 && n != k) {
        status = kLrPolyMetric;
        return;
      }
      if (n > 0) values = &wa.f64(Idx8{wa.i32(Idx4{arg + tbl::kPdValues - 1})});
    } else if (code == kCtrSpecial) {
      if (arg == 0 || wa.i32(Idx4{arg + tbl::kSdCols - 1}) != k) {
        status = kLrSpecialSize;
        return;
      }
      values = &wa.f64(Idx8{wa.i32(Idx4{arg + tbl::kSdValues - 1})});
    }
    // k(k - 1) passes 32 bits from 46,342 categories on: no pool block holds such a matrix.
    const int64_t cells = int64_t{k} * (k - 1);
    int32_t taken = 0;
    if (cells <= INT32_MAX) host::SPLGTB(wa, kLevelCommand, taken, 8, int32_t(cells), 8);
    if (taken == 0) {
      status = kLrExhausted;
      return;
    }
    int32_t built = 0;
    LrContrastMatrix(code, reference, k, k - 1, &wa.f64(Idx8{taken}), values, built);
    // The block is not yet recorded in the value table, so it must be given back here or its
    // handle would be lost.
    if (built == 3) {
      host::SPLFRB(wa, kLevelCommand, taken, 8);
      status = kLrSpecialRejected;
      return;
    }
    matrix = taken;
  }
}

}  // namespace lgr
