// The LOGLINEAR command side: entry and driver, variable specification, subcommand parser,
// data pass and DESIGN tables. All routines work on llBlock().
#pragma once

#include <cstdint>
#include <span>

#include "host/workarea.h"

namespace loglinear {

// ---- Driver ----
void LlRun(host::WorkArea& wa);  // the whole command
void LlAllocateArrays(host::WorkArea& wa);
void LlCleanUp(host::WorkArea& wa);

// ---- Settings and variable specification ----
void LlInitialise(host::WorkArea& wa);
void LlParseVariables(host::WorkArea& wa);
// Rows 1..maxlev+1 of factor f (1-based) in the level-selection tables.
void LlLevelSelections(host::WorkArea& wa, int32_t f);

// ---- Subcommands ----
void LlParseSubcommands(host::WorkArea& wa, int32_t& cwcount, bool& cwvarflag);
// A list of numbers, "(a b n*c ...)" or without parentheses; err = message number or 0.
void LlReadValueList(host::WorkArea& wa, std::span<double> values, int32_t& count,
                     int32_t& err);

// ---- DESIGN ----
void LlDefaultDesign(host::WorkArea& wa);
void LlSaturatedEffects(host::WorkArea& wa);
void LlParseDesignEffects(host::WorkArea& wa, bool& skip);

// ---- Data pass ----
void LlDataPass(host::WorkArea& wa);

// Whether the current token ends a subcommand (a slash or the end of the command).
bool LlSubcommandEnded();
// Passes over the rest of the subcommand.
void LlSkipSubcommand(host::WorkArea& wa);
// The next token of the command's stream.
void LlNext(host::WorkArea& wa);

}  // namespace loglinear
