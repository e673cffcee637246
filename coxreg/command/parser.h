// The COXREG command parser: reads the command into CXBLK and the model tables.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace cox {

// Reads the current command (the host's command text, COXREG word first) into CXBLK and the
// model tables, and, when no error was reported, completes the method blocks and runs the
// post-parse checks. The caller starts the pool (SPLINI) first and tests CMNGLB.errflag after.
// Pool level 1 is released on return; the tables that outlive parsing are at levels 2 and 5.
void CxParseCoxreg(host::WorkArea& wa);

// When the current token is WITH: reads the term list after it into the VARIABLES record
// (the first of blklist). error := 1 when memory ran out.
void CxReadCovariates(int32_t& error, int32_t blklist, int32_t& stream, host::WorkArea& wa);
// Reads a term list (names, BY or "*" interactions, TO ranges, or ALL) up to the end of the
// subcommand into the block record at Idx4 `record`. A term already on the record is dropped.
void CxReadTermList(host::WorkArea& wa, int32_t record, int32_t& error);
// The variable the current token names; message 18514 (no variable), 18541 (string wider
// than 8) or 18915 (T_), else 0.
void CxReadVariable(host::WorkArea& wa, int32_t& variable, int32_t& message);

}  // namespace cox
