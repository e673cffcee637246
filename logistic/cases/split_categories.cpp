// The categories of a split group present among its usable selected cases, the range of its
// numeric variables, and the category limit on the categories found.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "coxreg/shared/category_limit.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/memutil.h"
#include "logistic/cases/case_store.h"
#include "logistic/cases/split_group.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"

namespace lgr {
namespace {
// Categories of an entry up to which a piece of cases keeps a flag per category.
constexpr int32_t kFlaggedCategories = 1 << 16;
constexpr int32_t kMsgTooManyCategories = 18719;
}  // namespace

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
  // Each entry's cells are looked up once, not once per case.
  struct Scanned {
    int32_t type, ordinal, mapSize;
    double* range;
    int32_t* map;
    int32_t* ncats;
  };
  std::vector<Scanned> scanned;
  for (int32_t e = 1; e <= nvars; ++e) {
    if (termrole[e - 1] == kRoleRemoved) continue;
    const int32_t type = LrEntryCell(wa, e, tbl::kVeType);
    const int32_t ordinal = LrEntryCell(wa, e, tbl::kVeOrdinal);
    if (type == kEntryNumeric) {
      scanned.push_back({type, ordinal, 0,
                         &wa.f64(Idx8{LrValueCell(wa, valueTables, e, tbl::kVtValues)}), nullptr,
                         nullptr});
    } else if (type == kEntryCategorical && LrValueCell(wa, valueTables, e, tbl::kVtCatMap) != 0) {
      scanned.push_back({type, ordinal, LrValueCell(wa, valueTables, e, tbl::kVtCatMapSize),
                         nullptr, &wa.i32(Idx4{LrValueCell(wa, valueTables, e, tbl::kVtCatMap)}),
                         &LrValueCell(wa, valueTables, e, tbl::kVtNcats)});
    }
  }
  // Each piece finds its own ranges and the categories in the order its cases show them;
  // the pieces are then put together in case order, so the categories are numbered in the
  // order of their first case, as a walk case by case would number them.
  struct PieceFindings {
    std::vector<double> low, high;           // per scanned entry (numeric ones)
    std::vector<std::vector<int32_t>> seen;  // per scanned entry (categorical ones), in order
    // Which codes seen holds: a flag per code for the usual few categories, else a set.
    std::vector<std::vector<uint8_t>> flags;
    std::vector<std::unordered_set<int32_t>> sets;
    bool firstTime(size_t i, int32_t code, int32_t mapSize) {
      if (mapSize > kFlaggedCategories) return sets[i].insert(code).second;
      std::vector<uint8_t>& f = flags[i];
      if (f.empty()) f.assign(size_t(mapSize), 0);
      if (f[size_t(code - 1)] != 0) return false;
      f[size_t(code - 1)] = 1;
      return true;
    }
  };
  std::vector<PieceFindings> pieces(LrStorePieces(ncases));
  for (PieceFindings& p : pieces) {
    p.low.assign(scanned.size(), 1.79e+308);
    p.high.assign(scanned.size(), -1.79e+308);
    p.seen.resize(scanned.size());
    p.flags.resize(scanned.size());
    p.sets.resize(scanned.size());
  }
  const double sysmis = host::CMNGLB.sysmis;
  LrWalkStorePieces(wa, ncases, true, status, [&](size_t piece, const LrStoredCase& c) {
    PieceFindings& p = pieces[piece];
    for (size_t i = 0; i < scanned.size(); ++i) {
      const Scanned& v = scanned[i];
      if (v.type == kEntryNumeric) {
        const double x = c.numerics[v.ordinal - 1];
        if (x == sysmis) continue;
        if (x < p.low[i]) p.low[i] = x;
        if (x > p.high[i]) p.high[i] = x;
      } else {
        const int32_t code = c.categories[v.ordinal - 1];
        if (code == 0 || code > v.mapSize) continue;
        if (p.firstTime(i, code, v.mapSize)) p.seen[i].push_back(code);
      }
    }
  });
  for (const PieceFindings& p : pieces) {
    for (size_t i = 0; i < scanned.size(); ++i) {
      const Scanned& v = scanned[i];
      if (v.type == kEntryNumeric) {
        if (p.low[i] < v.range[0]) v.range[0] = p.low[i];
        if (p.high[i] > v.range[1]) v.range[1] = p.high[i];
        continue;
      }
      for (const int32_t code : p.seen[i])
        if (v.map[code - 1] == 0) v.map[code - 1] = ++*v.ncats;
    }
  }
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

bool LrCategoriesWithinLimit(const int32_t* termrole, int32_t valueTables, host::WorkArea& wa) {
  for (int32_t e = 1; e <= LROPT.nvars; ++e) {
    if (termrole[e - 1] == kRoleRemoved || LrEntryCell(wa, e, tbl::kVeType) != kEntryCategorical)
      continue;
    const std::string& name = host::activeFile().dict.at(LrEntryCell(wa, e, tbl::kVeDictvar)).name;
    if (!velkreg::CategoriesWithinLimit(kMsgTooManyCategories, 2, name,
                                        LrValueCell(wa, valueTables, e, tbl::kVtNcats)))
      return false;
  }
  return true;
}

}  // namespace lgr
