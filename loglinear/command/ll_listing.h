// LOGLINEAR's listing helpers: the page banner, the title block repeated after a page break
// with " (Cont.)", the separator line, line reservation, effect names, cell decoding.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "host/workarea.h"

namespace loglinear {

// Room for n lines; the banner when this begins a page (n = 0 always begins one).
void LlReserveLines(int32_t n);
// A new page with the banner when fewer than n lines are left.
void LlPageBreakIfShort(int32_t n);
// The page banner, then the registered title block.
void LlBanner();
// Starts a new title block with text as line 1 (length 0 clears the whole block).
void LlSetTitle(std::string_view text, int32_t length);
// Prints the title block from line 1 (first) or from line 2.
void LlPrintTitles(bool first);
// A dashed line across the output width (not right after a banner, nor near the page end).
void LlSeparatorLine();
// Composes effect e's name (1-based) in the block's line, closed but not printed; the
// current token is the same afterwards.
void LlEffectName(host::WorkArea& wa, int32_t e, bool prefix);
// Levels (or values, when values is true) of the factors of a cell (1-based).
void LlCellLevels(int32_t cell, std::span<int32_t> levels, bool values);
// Factors in an effect mask (the ten lowest bits).
int32_t LlCountFactors(int32_t mask);

}  // namespace loglinear
