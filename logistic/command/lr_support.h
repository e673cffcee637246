// Small routines both logistic sides share: the design-column count and the interaction work
// arrays of a split group, the group's dependent values, the search for a term holding a
// variable and the symbols of the dependent's two groups. The probability and the model-record
// routines are declared beside the model record (logistic/estimation/lr_models.h).
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace lgr {

// Design columns of the split's full term list from the first pass's distinct values (the
// constant included), and the largest factor count of an interaction. valueTables is the Idx4
// of the group's LrValueTable block.
void LrCountDesignColumns(int32_t& ncols, int32_t& maxfactors, int32_t valueTables,
                          host::WorkArea& wa);
// Takes the four interaction work arrays of LRSPL (maxfactors elements each); status 1, and
// nothing held, when they fall short.
void LrReserveProductWork(host::WorkArea& wa, int32_t& status);
void LrReleaseProductWork(host::WorkArea& wa);
// values[0], values[1] := the current group's dependent values coded 0 and 1.
void LrDependentValues(double (&values)[2], host::WorkArea& wa);
// 1-based position of the first of the first `count` TermBlocks of the host list that holds
// the variable; 0 when none or count <= 0.
int32_t LrTermWithVariable(host::WorkArea& wa, int32_t variable, int32_t list, int32_t count);
// The two one-character symbols of the dependent's groups (first for the group coded 0).
// status 1 no dictionary, 2 no such variable, 4 values unsuited to its type; text unchanged.
void LrGroupSymbols(int32_t variable, const double (&values)[2], host::WorkArea& wa,
                    char (&text)[2], int32_t& status);
// The LrValueTable cell `field` of entry `entry` of the group block at Idx4 `valueTables`.
int32_t& LrValueCell(host::WorkArea& wa, int32_t valueTables, int32_t entry, int32_t field);
// The LrVariableEntry cell `field` of entry `entry` of LROPT.vartable.
int32_t& LrEntryCell(host::WorkArea& wa, int32_t entry, int32_t field);

}  // namespace lgr
