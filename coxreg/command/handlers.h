// The COXREG subcommand handlers. Each starts at the first token of the subcommand's body
// (the keyword and an optional "=" have been read) and stops at the slash or the end of the
// command, or leaves a token that the parser reports as left over (18505).
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace cox {

// A string variable named as the survival time.
inline constexpr int32_t kMsgStringTime = 18941;
// T_ named as the survival time, status or strata variable.
inline constexpr int32_t kMsgTimeProgramRole = 18942;

// CATEGORICAL: adds the listed variables to varset.
void CxParseCategorical(host::WorkArea& wa, int32_t& stream);
// CONTRAST (var) [=] keyword [parameter]: the variable's CxContrastTable entry. error := 1
// when memory ran out for a value list.
void CxParseContrast(host::WorkArea& wa, int32_t& stream, int32_t& error);
// METHOD (method 0: read the method), ENTER (1), FSTEP and STEP (2), BSTEP (3): a new block
// record with its term list. error := 1 when memory ran out.
void CxParseMethod(host::WorkArea& wa, int32_t& stream, int32_t method, int32_t& error);
// STRATA: stratvar.
void CxParseStrata(host::WorkArea& wa, int32_t& stream);
// MISSING INCLUDE | EXCLUDE: inclmiss.
void CxParseMissing(host::WorkArea& wa, int32_t& stream);
// PLOT SURVIVAL HAZARD LML NONE ALL: plotflag.
void CxParsePlot(host::WorkArea& wa, int32_t& stream);
// STATUS var [EVENT] (values, ranges) [LOST (values, ranges)]: statvar and the ranges.
void CxParseStatus(host::WorkArea& wa, int32_t& stream);
// OUTFILE COEFF(file) TABLE(file): coefunit, tabunit.
void CxParseOutfile(host::WorkArea& wa, int32_t& stream);
// PRINT ALL SUMMARY BASELINE CORR DEFAULT CI(level): the print flags and cilevel.
void CxParsePrint(host::WorkArea& wa, int32_t& stream);
// CRITERIA BCON PCON ITERATE LCON PIN POUT ACON TOLER, each with an optional value.
void CxParseCriteria(host::WorkArea& wa, int32_t& stream);
// SAVE keyword [(root)] ...: the SAVE request arrays.
void CxParseSave(host::WorkArea& wa, int32_t& stream);
// PATTERN var(value) ... [BY var]: one element of the pattern list. error := 1 when memory
// ran out.
void CxParsePattern(host::WorkArea& wa, int32_t& stream, int32_t& ptllst, int32_t& patx,
                    int32_t& error);

}  // namespace cox
