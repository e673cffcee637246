// Listing lines of KM.
#include "lines.h"

#include <algorithm>
#include <cstring>

#include "host/cases.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/listing.h"

namespace km {

using host::CMNGLB;

// Places texts and counts in listing lines and prints the lines. kmPut and kmPrintLine look up the
// shared line with prl and pass it to the span versions, so both forms go through the same code.
void putText(std::span<char> line, int32_t column, std::string_view text) {
  host::CHMVCC(text, 1, line, column, static_cast<int32_t>(text.size()));
}

void printLine(std::span<char> line, int32_t spacing, int32_t need) {
  if (need > 0) host::LINECK(need);
  host::PRTLNC(CMNGLB.listunit, spacing, std::string_view(line.data(), line.size()),
               CMNGLB.pagewidth);
}

void kmPut(int32_t lineNo, int32_t column, std::string_view text) {
  putText(prl(lineNo), column, text);
}

void kmBlank(int32_t lineNo) { host::CHBLKC(prl(lineNo), 1, CMNGLB.pagewidth); }

void kmPrintLine(int32_t lineNo, int32_t spacing, int32_t need) {
  printLine(prl(lineNo), spacing, need);
}

void putCount(double count, std::span<char> line, int32_t first, int32_t last) {
  // A gap that would begin left of the line is cut at column 1: first -2 and last 6 leave a field
  // of 6.
  first = std::max(first, 1);
  host::ENCDCC(count, line, first, last - first + 1, 0, 0.0);
}

std::string countText(double count, int32_t width) {
  char buffer[host::kPrlWidth];
  width = std::clamp(width, 1, host::kPrlWidth);
  host::ENCDCC(count, std::span<char>(buffer, static_cast<size_t>(width)), 1, width, 0, 0.0);
  const int32_t length = host::LTRMC(std::string_view(buffer, width), width);
  // The digits stand at the right of the field: 42 in width 6 has length 2 and starts at offset 4.
  return std::string(buffer + (width - length), static_cast<size_t>(length));
}

void kmHeadingRoom(host::WorkArea& wa) {
  if (CMNGLB.linesleft < 8) host::DPHEAD(wa);
}

std::string_view kmVariableName(int32_t var) {
  // One buffer serves all calls, so a returned name lasts only until the next call.
  static char name[8];
  host::DICGET(var);
  std::memcpy(name, host::CMADIC.varname, 8);
  return {name, 8};
}

}  // namespace km
