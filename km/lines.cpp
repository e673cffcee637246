// Listing lines of KM.
#include "lines.h"

#include <cstring>

#include "host/cases.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/listing.h"

namespace km {

using host::CMNGLB;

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

void kmHeadingRoom(host::WorkArea& wa) {
  if (CMNGLB.linesleft < 8) host::DPHEAD(wa);
}

std::string_view kmVariableName(int32_t var) {
  static char name[8];
  host::DICGET(var);
  std::memcpy(name, host::CMADIC.varname, 8);
  return {name, 8};
}

}  // namespace km
