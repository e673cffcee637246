// Arrays in the work area that grow by replacement: a larger block at the same pool level
// takes the old values at its front and zeroes the rest.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace velkreg {

// Replaces the block of `size` doubles at Idx8 `index` by one of size + extra doubles at
// `level`; the old block is released when size > 0. On failure error := 1 and index, size and
// the old block stay as they were.
void GrowRealArray(int32_t& index, int32_t& size, int32_t extra, int32_t level,
                   host::WorkArea& wa, int32_t& error);
// The same for 32-bit integers; index is an Idx4.
void GrowIntegerArray(int32_t& index, int32_t& size, int32_t extra, int32_t level,
                      host::WorkArea& wa, int32_t& error);

}  // namespace velkreg
