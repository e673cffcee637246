// The removal of a split group's constant variables, the reduction of the interactions that
// lose a factor, and the removal of interactions made redundant.
#include <algorithm>
#include <string_view>
#include <vector>

#include "host/blocks.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/pool.h"
#include "host/rowprint.h"
#include "logistic/cases/split_group.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"
#include "logistic/command/lr_listing.h"
#include "logistic/command/lr_terms.h"

namespace lgr {
namespace {

using host::Idx4;


// The text of a label block.
std::string_view labelText(host::WorkArea& wa, int32_t block) {
  // A zero handle reads as empty text, so an entry without a label still prints. Otherwise the
  // length is in the block's second cell and the text starts at its third: for block 100, cells
  // 101 and 102.
  if (block == 0) return {};
  return {wa.bytes(Idx4{block + tbl::kLbText - 1}), size_t(wa.i32(Idx4{block + tbl::kLbLength - 1}))};
}

void printTerm(std::string_view lead, std::string_view body, std::string_view tail) {
  LrPrintTermList(lead, int32_t(lead.size()), body, 1, int32_t(body.size()), tail,
                  int32_t(tail.size()));
}

// An interaction's factor list in the group: count, then entries.
int32_t* factorList(host::WorkArea& wa, int32_t valueTables, int32_t k) {
  // The pointer reaches into the work area itself, so edits through it change the group's list.
  // Callers must test for null, which stands for an entry without a list.
  const int32_t list = LrValueCell(wa, valueTables, k, tbl::kVtFactors);
  return list != 0 ? &wa.i32(Idx4{list}) : nullptr;
}

// Whether two factor lists name the same factors, in any order.
bool sameFactors(const int32_t* a, const int32_t* b) {
  if (a == nullptr || b == nullptr || a[0] != b[0]) return false;
  // Sorting copies leaves both stored lists in their own order; {2, 5} and {5, 2} compare equal.
  std::vector<int32_t> x(a + 1, a + 1 + a[0]), y(b + 1, b + 1 + b[0]);
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

}  // namespace

// Tests each entry still in the group and takes out the constant ones, lowering count for each.
// Interactions are of neither tested type, so they pass through here and change only through
// LrReduceInteractions.
void LrDropConstantVariables(int32_t& count, int32_t* termrole, int32_t* ninter,
                             int32_t valueTables, host::WorkArea& wa, int32_t& status) {
  status = 0;
  const double tolerance = 100.0 * host::CMNMCH.mcheps;
  for (int32_t j = 1; j <= LROPT.nvars; ++j) {
    int32_t& role = termrole[j - 1];
    if (role == kRoleRemoved) continue;
    const int32_t type = LrEntryCell(wa, j, tbl::kVeType);
    bool constant = false;
    if (type == kEntryNumeric) {
      // Without a constant in the model, a numeric variable with one value still contributes a
      // usable column, so a main effect stays. One that is only a factor is tested either way.
      if (LROPT.constant || role == kRoleFactorOnly) {
        // For a numeric entry the values block holds the minimum and then the maximum, which are
        // compared within the tolerance.
        const double* range = &wa.f64(host::Idx8{LrValueCell(wa, valueTables, j, tbl::kVtValues)});
        constant = host::QMNMXC(range[0], range[1], tolerance);
      }
    } else if (type == kEntryCategorical) {
      // A single category would give ncats - 1 = 0 design columns.
      constant = LrValueCell(wa, valueTables, j, tbl::kVtNcats) == 1;
    }
    if (!constant) continue;
    const std::string_view lead =
        type == kEntryCategorical ? "The category variable " : "The variable ";
    const std::string_view name = labelText(wa, LrEntryCell(wa, j, tbl::kVeLabel));
    host::PUTCSK(1, 2);
    host::PUT3S(lead, int32_t(lead.size()), name, int32_t(name.size()),
                " is constant for all selected cases.", 36);
    if (LROPT.constant && (role == kRoleMainEffect || role == kRoleMainAndFactor)) {
      host::PUTSTR("Since a constant was requested in the model,", 44);
      host::PUTSTR("it will be removed from the analysis.", 37);
    } else {
      host::PUTSTR("It will be removed from the analysis.", 37);
    }
    role = kRoleRemoved;
    --count;
    // ninter holds how many interactions name the variable; at zero there is no factor list to
    // search.
    if (ninter[j - 1] > 0) {
      LrReduceInteractions(j, count, termrole, ninter, valueTables, wa, status);
      if (status != 0) return;
    }
  }
}

// Strikes the variable from the factor list of each interaction naming it, in place. With variable
// 4, the list 2, 4, 5 becomes 2, 5 and its count drops from 3 to 2; a list left empty removes the
// interaction.
void LrReduceInteractions(int32_t variable, int32_t& count, int32_t* termrole, int32_t* ninter,
                          int32_t valueTables, host::WorkArea& wa, int32_t& status) {
  status = 0;
  // ninter falls with each interaction handled, so the scan ends as soon as the last one naming
  // the variable is done.
  for (int32_t k = 1; k <= LROPT.nvars && ninter[variable - 1] > 0; ++k) {
    int32_t* factors = factorList(wa, valueTables, k);
    if (termrole[k - 1] != kRoleInteraction || factors == nullptr ||
        host::QSTIIN(variable, factors + 1, factors[0]) == 0)
      continue;
    host::STIDEL(variable, factors + 1, factors[0]);
    if (factors[0] > 0) {
      // The new label is built before the old one is released, because both texts are printed.
      // name refers to the value-table cell, so the last assignment puts the new label in the
      // table.
      int32_t label = 0;
      LrInteractionLabel(factors[0], factors + 1, label, kLevelCommand, wa, status);
      if (status != 0) return;
      int32_t& name = LrValueCell(wa, valueTables, k, tbl::kVtTermName);
      printTerm("The interaction ", labelText(wa, name), "");
      printTerm("has been reduced to ", labelText(wa, label), ".");
      if (name != 0) host::SPLFRB(wa, kLevelCommand, name, 4);
      name = label;
    } else {
      termrole[k - 1] = kRoleRemoved;
      --count;
    }
    --ninter[variable - 1];
  }
}

void LrDropRedundantInteractions(int32_t& count, int32_t* termrole, int32_t* ninter,
                                 int32_t valueTables, host::WorkArea& wa) {
  host::PUTSKP(1);
  for (int32_t k = 1; k <= LROPT.nvars; ++k) {
    if (termrole[k - 1] != kRoleInteraction) continue;
    const int32_t* factors = factorList(wa, valueTables, k);
    if (factors == nullptr) continue;
    const std::string_view name = labelText(wa, LrValueCell(wa, valueTables, k, tbl::kVtTermName));
    if (factors[0] == 1) {
      const int32_t v = factors[1];
      // If the variable is only a factor, this one-factor interaction is what carries it into the
      // design, so it must stay.
      if (termrole[v - 1] != kRoleMainAndFactor) continue;
      termrole[k - 1] = kRoleRemoved;
      --count;
      printTerm("The interaction ", name, " is redundant and will be dropped.");
      // With its last interaction gone the variable is a plain main effect again, and the design
      // layout places it with that role.
      if (--ninter[v - 1] == 0) termrole[v - 1] = kRoleMainEffect;
      continue;
    }
    // Only earlier entries are compared, so the first of two equals survives: with entry 6 as {2,
    // 5} and entry 8 as {5, 2}, entry 8 goes.
    for (int32_t u = 1; u < k; ++u) {
      if (termrole[u - 1] != kRoleInteraction ||
          !sameFactors(factorList(wa, valueTables, u), factors))
        continue;
      termrole[k - 1] = kRoleRemoved;
      --count;
      printTerm("One interaction ", name, " is redundant and will be dropped.");
      // No role needs changing here: the surviving twin names the same factors, so each count
      // stays at one or more.
      for (int32_t f = 1; f <= factors[0]; ++f) --ninter[factors[f] - 1];
      break;
    }
  }
}

}  // namespace lgr
