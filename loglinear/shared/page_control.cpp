// Page control shared by the loglinear procedures: each passes its own banner and flag.
#include "host/blocks.h"
#include "host/listing.h"
#include "loglinear/shared/ll_shared.h"

namespace llshared {

void LlReserveLines(const LlPageContext& page, int32_t n) {
  page.newpage = false;
  host::LINECT(n);
  if (host::CMNGLB.linesleft == host::CMNGLB.pagelength && page.banner) page.banner();
}

void LlPageBreakIfShort(const LlPageContext& page, int32_t n) {
  if (n <= host::CMNGLB.linesleft) return;
  host::LINECT(0);
  if (page.banner) page.banner();
}

}  // namespace llshared
