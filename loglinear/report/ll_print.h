// Small composing steps the LOGLINEAR reports share: text and edited numbers into the
// block's line, and printing that line.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace loglinear {

// Appends s to the bound line.
void LlText(std::string_view s);
// Appends x edited in width characters with the given decimals (limit as ENCDCC takes it)
// to the block's line.
void LlNumber(double x, int32_t width, int32_t decimals, double limit);
// Closes and prints the block's line; the page is no longer fresh.
void LlPrintLine();
// The block's line holding s alone, printed.
void LlLineOf(std::string_view s);
// Appends the numbers first..last to the bound line (whose position cell is len), each
// right-justified in width characters: the column numbers over a paged matrix.
void LlColumnNumbers(std::span<char> line, const int32_t& len, int32_t first, int32_t last,
                     int32_t width);

}  // namespace loglinear
