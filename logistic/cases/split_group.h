// The pieces of a split group's preparation: the dependent variable's encoding, the roles of
// the variable-table entries in the group, the removal of what the group cannot estimate, the
// group's design layout, its categories and coding matrices, and the tables they print.
//
// termrole and ninter are arrays of one 32-bit integer per variable-table entry, 0-based
// pointers; count is the number of entries still in the model. valueTables is the Idx4 of the
// current group's LrValueTable block.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace lgr {

// Roles of a variable-table entry in the current group.
inline constexpr int32_t kRoleUnused = 0, kRoleRemoved = 1, kRoleMainEffect = 2,
                         kRoleMainAndFactor = 3, kRoleFactorOnly = 4, kRoleInteraction = 5;

// ---- Dependent variable ----

// Finds the group's two dependent values among the usable cases (code +1), codes the smaller
// number (or the first string met) 0 and prints the encoding table. Status 3 (record not read
// back), 4 (a value not in the group's list), 5 (more than two values), 6 (fewer).
void LrEncodeDependent(int32_t ncases, host::WorkArea& wa, int32_t& status);
// Builds the texts of the two dependent groups (value labels, else the edited values).
void LrGroupLabels(host::WorkArea& wa, int32_t& status);

// ---- Entries and terms ----

// Takes termrole and ninter (GETMEM, nvars each) and fills them from the full term list and
// the interactions' factor lists. Status 1 when a block falls short (nothing kept).
void LrMarkTermRoles(int32_t& termrole, int32_t& termrolesize, int32_t& ninter,
                     int32_t& nintersize, int32_t valueTables, host::WorkArea& wa,
                     int32_t& status);
// Removes the entries that are constant among the usable cases, with their messages, and
// reduces the interactions they are factors of.
void LrDropConstantVariables(int32_t& count, int32_t* termrole, int32_t* ninter,
                             int32_t valueTables, host::WorkArea& wa, int32_t& status);
// Removes `variable` from the factor lists of the interactions that hold it.
void LrReduceInteractions(int32_t variable, int32_t& count, int32_t* termrole, int32_t* ninter,
                          int32_t valueTables, host::WorkArea& wa, int32_t& status);
// Drops the one-factor interactions of a main effect and the repeated interactions.
void LrDropRedundantInteractions(int32_t& count, int32_t* termrole, int32_t* ninter,
                                 int32_t valueTables, host::WorkArea& wa);
// Deletes the removed entries from a term list (terms(0..n-1)).
void LrPruneSplitTerms(const int32_t* termrole, int32_t& n, int32_t* terms);
// The design columns of every remaining entry and its retained-column list (1..ncols).
void LrSplitColumnCounts(const int32_t* termrole, int32_t valueTables, host::WorkArea& wa,
                         int32_t& status);
// The first design column of every entry with columns; ncol := the group's design columns.
void LrLayOutSplitDesign(int32_t& ncol, const int32_t* termrole, int32_t valueTables,
                         host::WorkArea& wa);

// ---- Categories and coding ----

// The categories present among the usable selected cases (catmap, ncats) and the range of
// every numeric entry. Status 3 when a record cannot be read back.
void LrScanSplitValues(const int32_t* termrole, int32_t valueTables, int32_t ncases,
                       host::WorkArea& wa, int32_t& status);
// Whether every categorical entry's categories in the group are within SETTING MAXCATEGORIES;
// the first one above it is reported as an error, which stops the command.
bool LrCategoriesWithinLimit(const int32_t* termrole, int32_t valueTables, host::WorkArea& wa);
// Each categorical entry's coding matrix for the group. Status 1, 11, 12, 13 or 20.
void LrSplitContrasts(int32_t valueTables, host::WorkArea& wa, int32_t& status);
// The categorical coding table with the category frequencies, and its notes. Status 1, 3, 7.
void LrCodingTable(int32_t valueTables, int32_t ncases, host::WorkArea& wa, int32_t& status);
// The sum of the design columns of the interaction entries.
int32_t LrInteractionColumnCount(int32_t valueTables, host::WorkArea& wa);
// The "Interactions:" list of the interaction parameters' names.
void LrPrintInteractionNames(int32_t valueTables, host::WorkArea& wa);

}  // namespace lgr
