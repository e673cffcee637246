// The model's terms: the variable table (one LrVariableEntry per analysis variable and per
// interaction; an entry's position is its term number), the expanded method blocks and the
// full term list, built once from the parsed blocks; and the texts that name a variable, an
// interaction and a parameter in the tables.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace lgr {

// Builds LROPT.vartable, xblocks and termlist from the parsed blocks (18502 when the work
// area is exhausted).
void LrBuildModelTerms(host::WorkArea& wa);
// The term number of the TermBlock at Idx4 `term` (count, then dictionary indexes): for one
// variable the first entry of that variable, for an interaction the first interaction entry
// with the same variables in any order; 0 when none.
int32_t LrTermNumber(host::WorkArea& wa, int32_t term);
// Builds an interaction's label block at `level` from its factors' labels: the names joined by
// " * ". label := its Idx4; status 1 when the block cannot be had.
void LrInteractionLabel(int32_t nfactors, const int32_t* factorEntries, int32_t& label,
                        int32_t level, host::WorkArea& wa, int32_t& status);

// Both label routines write into text (columns 1..width) from `position`. With done true,
// position becomes the column after the last character written; with done false it is left
// as it was (characters may already have been written).
//
// The name of term `entry` with "(n)" after it when n > 0: n itself when byIndex, else the
// n-th element of the entry's retained-column list. valueTables: the group's block (Idx4).
void LrCategoryLabel(int32_t entry, int32_t n, int32_t valueTables, char* text, int32_t width,
                     int32_t& position, bool byIndex, bool& done, host::WorkArea& wa);
// The label of parameter n of interaction `entry`: its factors' labels with their categories,
// joined by " by ", in parentheses when parenthesise is set and there are two or more factors;
// shortened with "..." when the width is 80 and the label starts at column 10 or before, or
// when it starts at column 1.
void LrTermLabel(int32_t entry, int32_t n, int32_t valueTables, char* text, int32_t width,
                 int32_t& position, bool parenthesise, bool& done, host::WorkArea& wa);

}  // namespace lgr
