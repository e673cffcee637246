// What follows a parse without error: completing the method blocks, checking the special
// variables and option combinations, and building the model tables.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace cox {

// Gives the model a default ENTER block, gives method blocks without terms the VARIABLES
// terms, and makes the VARIABLES record the union of all terms (18502 when memory runs out).
void CxMethodBlocks(host::WorkArea& wa);
// Checks the time, status and strata variables and the options that depend on the model, then
// builds the term, categorical, method and missing tables and rewrites the pattern list.
void CxPostParseChecks(host::WorkArea& wa);

// The steps of CxPostParseChecks; each returns a message number, 0 on success. `modelSet` is
// the set of model variables.
int32_t CxModelVariableSet(host::WorkArea& wa, int32_t modelSet);
int32_t CxCheckSpecialVariables(host::WorkArea& wa, int32_t modelSet);
int32_t CxBuildTermTable(host::WorkArea& wa, int32_t modelSet);
int32_t CxBuildCategoricalTable(host::WorkArea& wa, int32_t modelSet);
int32_t CxBuildMethodTable(host::WorkArea& wa, int32_t modelSet);
int32_t CxBuildMissingList(host::WorkArea& wa, int32_t modelSet);
int32_t CxCheckPatterns(host::WorkArea& wa, int32_t modelSet);

}  // namespace cox
