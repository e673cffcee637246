// The roles of the variable-table entries in a split group, the pruning of the group's term
// list, its column counts and its design layout.
#include "host/blocks.h"
#include "host/lists.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "host/workarea.h"
#include "logistic/cases/split_group.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"

namespace lgr {
namespace {

using host::Idx4;


}  // namespace

// Allocates the role and interaction-count arrays, one cell per variable-table entry, and fills
// them in two passes: first the listed terms, then the factors of the interactions. The second
// pass reads the roles set by the first, so their order matters.
void LrMarkTermRoles(int32_t& termrole, int32_t& termrolesize, int32_t& ninter,
                     int32_t& nintersize, int32_t valueTables, host::WorkArea& wa,
                     int32_t& status) {
  status = 0;
  const int32_t n = LROPT.nvars;
  host::GETMEM(termrole, 4, n, 4, termrolesize, wa);
  if (termrolesize >= n) host::GETMEM(ninter, 4, n, 4, nintersize, wa);
  if (termrolesize < n || nintersize < n) {
    // On a shortage both arrays are given back and the handles and sizes cleared, so the caller
    // never holds just one of them.
    host::FREMEM(termrole, 4, 4, termrolesize, wa);
    host::FREMEM(ninter, 4, 4, nintersize, wa);
    termrole = termrolesize = ninter = nintersize = 0;
    status = kLrExhausted;
    return;
  }
  // Entry e at e = 1..n.
  const host::Vec1<int32_t> role(&wa.i32(Idx4{termrole}), n);
  const host::Vec1<int32_t> count(&wa.i32(Idx4{ninter}), n);
  host::IZERO(role.data(), n);
  host::IZERO(count.data(), n);
  for (int32_t t = 1; t <= LROPT.nterms; ++t) {
    const int32_t e = wa.i32(Idx4{LROPT.termlist + t - 1});
    role(e) = LrEntryCell(wa, e, tbl::kVeType) == kEntryInteraction ? kRoleInteraction
                                                                   : kRoleMainEffect;
  }
  for (int32_t i = 1; i <= n; ++i) {
    if (LrEntryCell(wa, i, tbl::kVeType) != kEntryInteraction) continue;
    const int32_t factors = LrValueCell(wa, valueTables, i, tbl::kVtFactors);
    if (factors == 0) continue;
    for (int32_t k = 1; k <= wa.i32(Idx4{factors}); ++k) {
      const int32_t f = wa.i32(Idx4{factors + k});
      // A factor that is no term itself becomes factor-only, and a main effect becomes main and
      // factor. With terms 1 and 3, where 3 is the interaction of 1 and 2, entry 1 gets the
      // combined role, entry 2 is factor-only, and both counts are 1.
      if (role(f) == kRoleUnused) role(f) = kRoleFactorOnly;
      if (role(f) == kRoleMainEffect) role(f) = kRoleMainAndFactor;
      ++count(f);
    }
  }
}

void LrPruneSplitTerms(const int32_t* termrole, int32_t& n, int32_t* terms) {
  for (int32_t r = 1; r <= LROPT.nvars; ++r)
    if (termrole[r - 1] == kRoleRemoved) host::STIDEL(r, terms, n);
}

// Sets the column count of each entry not removed, and for categorical entries and interactions
// the list of retained columns. It must run before LrLayOutSplitDesign, which adds these counts
// up.
void LrSplitColumnCounts(const int32_t* termrole, int32_t valueTables, host::WorkArea& wa,
                         int32_t& status) {
  status = 0;
  for (int32_t j = 1; j <= LROPT.nvars; ++j) {
    if (termrole[j - 1] == kRoleRemoved) continue;
    const int32_t type = LrEntryCell(wa, j, tbl::kVeType);
    int32_t& ncols = LrValueCell(wa, valueTables, j, tbl::kVtNcols);
    if (type == kEntryNumeric) {
      ncols = 1;
      continue;
    }
    if (type == kEntryCategorical) {
      ncols = LrValueCell(wa, valueTables, j, tbl::kVtNcats) - 1;
    } else {
      ncols = 1;
      const int32_t factors = LrValueCell(wa, valueTables, j, tbl::kVtFactors);
      for (int32_t k = 1; factors != 0 && k <= wa.i32(Idx4{factors}); ++k) {
        const int32_t ncats = LrValueCell(wa, valueTables, wa.i32(Idx4{factors + k}), tbl::kVtNcats);
        // Factors with 3 and 4 categories give 2 * 3 = 6 columns. A factor whose category count is
        // not above 1 leaves the product unchanged.
        if (ncats > 1) ncols *= ncats - 1;
      }
    }
    int32_t& list = LrValueCell(wa, valueTables, j, tbl::kVtColList);
    int32_t& cap = LrValueCell(wa, valueTables, j, tbl::kVtColListCap);
    // A list with enough room is reused. Otherwise handle and capacity are zeroed before the new
    // request, so a failed one leaves no stale handle in the table.
    if (cap < ncols) {
      if (list != 0) host::SPLFRB(wa, kLevelCommand, list, 4);
      list = cap = 0;
      host::SPLGTB(wa, kLevelCommand, list, 4, ncols, 4);
      if (list == 0) {
        status = kLrExhausted;
        return;
      }
      cap = ncols;
    }
    // The list starts as 1..ncols, with every column retained.
    for (int32_t c = 1; c <= ncols; ++c) wa.i32(Idx4{list + c - 1}) = c;
  }
}

// Gives each term its first design column by role: main effects, then main effects that are also
// factors, then interactions, in table order within a role. With a constant and terms of 1, 2 and
// 2 columns, the first columns are 2, 3 and 5, and ncol is 6.
void LrLayOutSplitDesign(int32_t& ncol, const int32_t* termrole, int32_t valueTables,
                         host::WorkArea& wa) {
  ncol = 0;
  if (LROPT.nvars <= 0) return;
  // Entries given no column below, such as removed and factor-only ones, keep this zero.
  for (int32_t j = 1; j <= LROPT.nvars; ++j) LrValueCell(wa, valueTables, j, tbl::kVtFirstCol) = 0;
  int32_t next = LROPT.constant ? 2 : 1;
  for (const int32_t role : {kRoleMainEffect, kRoleMainAndFactor, kRoleInteraction}) {
    for (int32_t j = 1; j <= LROPT.nvars; ++j) {
      if (termrole[j - 1] != role) continue;
      LrValueCell(wa, valueTables, j, tbl::kVtFirstCol) = next;
      next += LrValueCell(wa, valueTables, j, tbl::kVtNcols);
    }
  }
  ncol = next - 1;
}

}  // namespace lgr
