// The first pass over the active file, split group by split group, and the split loop that
// prepares and estimates each group in turn.
#pragma once

#include <cstdint>

#include "host/lists.h"
#include "host/workarea.h"

namespace lgr {

// Records per group the distinct values of the dependent and of every categorical entry, the
// case count and the group's copies of the term list and interaction data. status 0; 1 work
// area exhausted; 2 the case pass could not start.
void LrFirstDataPass(host::WorkArea& wa, int32_t& status);
// Notes a value in a list of distinct values (doubles at Idx8 `list`, `count` in use, room for
// `capacity`): position := its place (0 when missing and not noted). status 1 when the list
// cannot grow. `noted`, when given, holds the list's values for the lookup and is kept up.
void LrNoteValue(const host::Cell8& value, int32_t& position, int32_t variable, int32_t& count,
                 int32_t& list, int32_t& capacity, host::WorkArea& wa, int32_t& status,
                 host::CellPositions* noted = nullptr);
// Prepares, estimates and releases every split group. status: the last group's.
void LrSplitLoop(host::WorkArea& wa, int32_t& status);

}  // namespace lgr
