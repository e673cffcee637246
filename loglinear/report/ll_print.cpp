// Composing steps shared by the LOGLINEAR reports.
#include "loglinear/report/ll_print.h"

#include "host/editing.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "loglinear/command/ll_block.h"

namespace loglinear {

// Wraps the host's line composer for the reports: PSBSET binds a line, these helpers append to it,
// and LlPrintLine closes and prints it.
void LlText(std::string_view s) { host::PSBH(s, static_cast<int32_t>(s.size())); }

void LlNumber(double x, int32_t width, int32_t decimals, double limit) {
  LlBlock& b = llBlock();
  // Taken before PSBX moves linelen: at length 20 and width 12 the number fills columns 21 to 32.
  // The bound line must be b.line, which ENCDCC is given directly.
  const int32_t at = b.linelen + 1;
  host::PSBX(width);
  host::ENCDCC(x, b.line, at, width, decimals, limit);
}

void LlPrintLine() {
  LlBlock& b = llBlock();
  host::PSBEND();
  host::PRTSTR(b.line, b.linelen);
  b.newpage = false;
}

void LlLineOf(std::string_view s) {
  host::PSBSET(llBlock().line, llBlock().linelen);
  LlText(s);
  LlPrintLine();
}

// len refers to the cell PSBX updates; a copy would put every number at the same place.
void LlColumnNumbers(std::span<char> line, const int32_t& len, int32_t first, int32_t last,
                     int32_t width) {
  for (int32_t j = first; j <= last; ++j) {
    const int32_t at = len + 1;  // PSBX moves len on
    host::PSBX(width);
    host::ENCDIC(j, line, at, width);
  }
}

}  // namespace loglinear
