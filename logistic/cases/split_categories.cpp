// The categories of a split group present among its usable selected cases, and the range of
// its numeric variables.
#include "host/blocks.h"
#include "host/errors.h"
#include "host/memutil.h"
#include "logistic/cases/case_store.h"
#include "logistic/cases/split_group.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"

namespace lgr {

void LrScanSplitValues(const int32_t* termrole, int32_t valueTables, int32_t ncases,
                       host::WorkArea& wa, int32_t& status) {
  using host::Idx4;
  using host::Idx8;
  status = 0;
  const int32_t nvars = LROPT.nvars;
  for (int32_t e = 1; e <= nvars; ++e) {
    if (termrole[e - 1] == kRoleRemoved) continue;
    const int32_t type = LrEntryCell(wa, e, tbl::kVeType);
    if (type == kEntryCategorical) {
      if (LrValueCell(wa, valueTables, e, tbl::kVtCatMap) != 0)
        host::IZERO(&wa.i32(Idx4{LrValueCell(wa, valueTables, e, tbl::kVtCatMap)}), LrValueCell(wa, valueTables, e, tbl::kVtCatMapSize));
      LrValueCell(wa, valueTables, e, tbl::kVtNcats) = 0;
    } else if (type == kEntryNumeric) {
      double* range = &wa.f64(Idx8{LrValueCell(wa, valueTables, e, tbl::kVtValues)});
      range[0] = 1.79e+308;
      range[1] = -1.79e+308;
    }
  }
  LrWalkStore(wa, ncases, true, status, [&](const LrStoredCase& c) {
    for (int32_t e = 1; e <= nvars; ++e) {
      if (termrole[e - 1] == kRoleRemoved) continue;
      const int32_t type = LrEntryCell(wa, e, tbl::kVeType);
      const int32_t ordinal = LrEntryCell(wa, e, tbl::kVeOrdinal);
      if (type == kEntryNumeric) {
        const double x = c.numerics[ordinal - 1];
        if (x == host::CMNGLB.sysmis) continue;
        double* range = &wa.f64(Idx8{LrValueCell(wa, valueTables, e, tbl::kVtValues)});
        if (x < range[0]) range[0] = x;
        if (x > range[1]) range[1] = x;
      } else if (type == kEntryCategorical) {
        const int32_t code = c.categories[ordinal - 1];
        if (code == 0 || code > LrValueCell(wa, valueTables, e, tbl::kVtCatMapSize)) continue;
        int32_t& rank = wa.i32(Idx4{LrValueCell(wa, valueTables, e, tbl::kVtCatMap) + code - 1});
        if (rank == 0) rank = ++LrValueCell(wa, valueTables, e, tbl::kVtNcats);
      }
    }
  });
  if (status != 0) return;
  // Ranks in the order of the value list, not the order the cases showed them.
  for (int32_t e = 1; e <= nvars; ++e) {
    if (termrole[e - 1] == kRoleRemoved || LrEntryCell(wa, e, tbl::kVeType) != kEntryCategorical ||
        LrValueCell(wa, valueTables, e, tbl::kVtNcats) <= 1)
      continue;
    int32_t r = 1;
    int32_t* map = &wa.i32(Idx4{LrValueCell(wa, valueTables, e, tbl::kVtCatMap)});
    for (int32_t v = 0; v < LrValueCell(wa, valueTables, e, tbl::kVtNvalues); ++v)
      if (map[v] != 0) map[v] = r++;
  }
}

}  // namespace lgr
