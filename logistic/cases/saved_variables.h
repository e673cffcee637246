// The new variables of SAVE: the DfBeta table (the union of the parameters of every split
// group's final model), the names, labels and formats of the new variables, and the values a
// case stores in them.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace lgr {

// LrDfbetaEntry, four cells per variable-table entry in LRSPL.cwvars.
namespace tbl {
inline constexpr int32_t kDbPositions = 1, kDbMarked = 2, kDbMarks = 3, kDbMarksSize = 4,
                         kDbCells = 4;
}

// The final-model list, read in group order.
void LrResetFinalModels();
int32_t LrNextFinalModel(host::WorkArea& wa);
// Whether the model number is in the table, has a record and is fitted (state 2).
bool LrModelFitted(int32_t model, host::WorkArea& wa);

// Builds the DfBeta table; status 1 when a block falls short (nothing kept).
void LrBuildDfbetaTable(host::WorkArea& wa, int32_t& status);
void LrFreeDfbetaTable(host::WorkArea& wa);
// The number of DfBeta variables: the marked positions of every entry.
int32_t LrDfbetaCount(host::WorkArea& wa);

// The label of statistic code 1..9 into text (120 characters), its length into length.
void LrSavedLabel(int32_t code, char* text, int32_t& length);
// "Dfbeta for the constant" (entry 0) or "Dfbeta for " and the parameter's label.
void LrDfbetaLabel(int32_t entry, int32_t position, char* text, int32_t& length,
                   int32_t valueTables, host::WorkArea& wa);

// The names of the nnew new variables (8 characters each) into names. Statuses 8, 10, 18, 19.
void LrNameSavedVariables(int32_t nnew, char* names, host::WorkArea& wa, int32_t& status);
// Names, labels, formats, adds and lists the nnew new variables. Statuses 1, 8, 10, 18, 19.
void LrDefineSavedVariables(int32_t nnew, host::WorkArea& wa, int32_t& status);
// Stores one case's statistics and DfBeta values into its new variables.
void LrStoreSavedValues(int32_t model, const double* statistics, const double* dfbeta,
                        host::WorkArea& wa);

}  // namespace lgr
