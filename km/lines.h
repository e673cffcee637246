// Listing lines of KM: the shared text lines by number, and placing and printing texts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/blocks.h"
#include "host/workarea.h"

namespace km {

// A text line of the shared block, by its 1-based number.
inline std::span<char> prl(int32_t line) {
  return {host::CMNPRL.line[line - 1], static_cast<size_t>(host::kPrlWidth)};
}
// Places text in the line from the column.
void putText(std::span<char> line, int32_t column, std::string_view text);
// Prints the line to the page width after making room for `need` lines (0: none asked).
void printLine(std::span<char> line, int32_t spacing, int32_t need);
// The same for shared lines by number.
void kmPut(int32_t lineNo, int32_t column, std::string_view text);
void kmBlank(int32_t lineNo);
void kmPrintLine(int32_t lineNo, int32_t spacing, int32_t need);
// A count of case weights (a whole number) right-justified in line(first .. last), in
// exponent form when its digits do not fit. Callers give a count the blank gap on its left
// (less one blank), so that a long count never runs into the text beside it.
void putCount(double count, std::span<char> line, int32_t first, int32_t last);
// A count as text of at most `width` characters: its digits, or the exponent form when they
// do not fit.
std::string countText(double count, int32_t width);
// The split heading when fewer than 8 lines are left on the page.
void kmHeadingRoom(host::WorkArea& wa);
// The 8-character name of a variable.
std::string_view kmVariableName(int32_t var);

}  // namespace km
