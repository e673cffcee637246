// Listing lines of KM: the shared text lines by number, and placing and printing texts.
#pragma once

#include <cstdint>
#include <span>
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
// The split heading when fewer than 8 lines are left on the page.
void kmHeadingRoom(host::WorkArea& wa);
// The 8-character name of a variable.
std::string_view kmVariableName(int32_t var);

}  // namespace km
