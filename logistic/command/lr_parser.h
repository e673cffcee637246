// The LOGISTIC REGRESSION parser: the subcommand loop and the handler of every subcommand.
// Results go to LROPT and to work-area blocks (the parsed method blocks and the contrast table
// at pool level 1, the categorical list, the CASEWISE list and the SAVE records at level 2).
// Errors are reported through ERROR; the entry tests the host's error flag afterwards.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace lgr {

void LrParseCommand(host::WorkArea& wa);

// ---- Model specification ----
// Reads a term list from the current token up to "/" or the end into the parsed block at Idx4
// `block` (cells 1 and 2). status 1 when the term store is exhausted.
void LrReadTermList(host::WorkArea& wa, int32_t block, int32_t& status);
void LrParseVariables(host::WorkArea& wa, bool& seen, int32_t& status);
// method 0 for METHOD (the keyword follows), else 1 ENTER, 2 FSTEP/STEP, 3 BSTEP.
void LrParseMethod(host::WorkArea& wa, int32_t method, int32_t& status);
void LrParseCategorical(host::WorkArea& wa, bool& seen);
void LrParseContrast(host::WorkArea& wa, int32_t& status);

// ---- Options ----
void LrParseCriteria(host::WorkArea& wa, bool& seen);
void LrParseCasewise(host::WorkArea& wa, bool& seen, int32_t& status);
void LrParsePrint(host::WorkArea& wa, bool& seen);
void LrParseSelect(host::WorkArea& wa, bool& seen);
void LrParseSave(host::WorkArea& wa, bool& seen, int32_t& status);
// A "(root)" after a SAVE keyword: name (8 characters) and given; message 18519, 18537, 18538.
void LrReadRootName(host::WorkArea& wa, char (&name)[8], bool& given, int32_t& message);
void LrParseId(host::WorkArea& wa, bool& seen);
void LrParseMissing(host::WorkArea& wa, bool& seen);
// NOORIGIN (constant true) or ORIGIN/NOCONST (false): thisSeen is the group just given.
void LrParseOrigin(bool& thisSeen, bool otherSeen);

}  // namespace lgr
