// The categories of a split group present among its usable selected cases, and the range of
// its numeric variables.
#include "host/blocks.h"
#include "host/errors.h"
#include "host/memutil.h"
#include "logistic/cases/case_store.h"
#include "logistic/cases/split_group.h"
#include "logistic/command/lr_blocks.h"

namespace lgr {

void LrScanSplitValues(const int32_t* termrole, int32_t valueTables, int32_t ncases,
                       host::WorkArea& wa, int32_t& status) {
  using host::Idx4;
  using host::Idx8;
  status = 0;
  const int32_t nvars = LROPT.nvars;
  auto entryWord = [&](int32_t e, int32_t f) {
    return wa.i32(Idx4{RecordCell(LROPT.vartable, e, tbl::kVeCells, f)});
  };
  auto valueWord = [&](int32_t e, int32_t f) -> int32_t& {
    return wa.i32(Idx4{RecordCell(valueTables, e, tbl::kVtCells, f)});
  };
  for (int32_t e = 1; e <= nvars; ++e) {
    if (termrole[e - 1] == kRoleRemoved) continue;
    const int32_t type = entryWord(e, tbl::kVeType);
    if (type == kEntryCategorical) {
      if (valueWord(e, tbl::kVtCatMap) != 0)
        host::IZERO(&wa.i32(Idx4{valueWord(e, tbl::kVtCatMap)}), valueWord(e, tbl::kVtCatMapSize));
      valueWord(e, tbl::kVtNcats) = 0;
    } else if (type == kEntryNumeric) {
      double* range = &wa.f64(Idx8{valueWord(e, tbl::kVtValues)});
      range[0] = 1.79e+308;
      range[1] = -1.79e+308;
    }
  }
  LrRewindStore(wa);
  for (int32_t k = 1; k <= ncases; ++k) {
    host::ATNJMP(wa);
    LrAdvanceStore(wa, status);
    if (status != 0) return;
    const LrStoredCase c = LrCurrentCase(wa);
    if (*c.code != 1) continue;
    for (int32_t e = 1; e <= nvars; ++e) {
      if (termrole[e - 1] == kRoleRemoved) continue;
      const int32_t type = entryWord(e, tbl::kVeType);
      const int32_t ordinal = entryWord(e, tbl::kVeOrdinal);
      if (type == kEntryNumeric) {
        const double x = c.numerics[ordinal - 1];
        if (x == host::CMNGLB.sysmis) continue;
        double* range = &wa.f64(Idx8{valueWord(e, tbl::kVtValues)});
        if (x < range[0]) range[0] = x;
        if (x > range[1]) range[1] = x;
      } else if (type == kEntryCategorical) {
        const int32_t code = c.categories[ordinal - 1];
        if (code == 0 || code > valueWord(e, tbl::kVtCatMapSize)) continue;
        int32_t& rank = wa.i32(Idx4{valueWord(e, tbl::kVtCatMap) + code - 1});
        if (rank == 0) rank = ++valueWord(e, tbl::kVtNcats);
      }
    }
  }
  // Ranks in the order of the value list, not the order the cases showed them.
  for (int32_t e = 1; e <= nvars; ++e) {
    if (termrole[e - 1] == kRoleRemoved || entryWord(e, tbl::kVeType) != kEntryCategorical ||
        valueWord(e, tbl::kVtNcats) <= 1)
      continue;
    int32_t r = 1;
    int32_t* map = &wa.i32(Idx4{valueWord(e, tbl::kVtCatMap)});
    for (int32_t v = 0; v < valueWord(e, tbl::kVtNvalues); ++v)
      if (map[v] != 0) map[v] = r++;
  }
}

}  // namespace lgr
