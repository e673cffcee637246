// Line helpers of the test tables (the shared text lines by number).
#pragma once

#include <cstdint>
#include <string_view>

#include "host/workarea.h"

namespace km {

// Prints shared line lineNo after LINECK(need), with spacing.
void kmPrintLine(int32_t lineNo, int32_t spacing, int32_t need);
// Places text in shared line lineNo from the column.
void kmPut(int32_t lineNo, int32_t column, std::string_view text);
// Blanks shared line lineNo to the page width.
void kmBlank(int32_t lineNo);
// The split heading when fewer than 8 lines are left on the page.
void kmHeadingRoom(host::WorkArea& wa);
// The 8-character name of a variable.
std::string_view kmVariableName(int32_t var);

}  // namespace km
