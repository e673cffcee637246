// HILOGLINEAR's listing helpers.
#include "hiloglinear/report/hl_listing.h"

#include <algorithm>
#include <cstring>

#include "host/blocks.h"
#include "host/editing.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "hiloglinear/command/hl_block.h"

namespace hiloglinear {

namespace {

// Composes and prints report lines and handles page tops. A line is built in the shared block
// between HlStartLine and HlPrintLine, with the field appenders adding to whichever line is
// current. The page control receives HlBanner as a callback, and the banner in turn prints the
// title lines stored in the block. Reports therefore register their titles before printing rows
// and clear them when the table ends.
constexpr std::string_view kBannerMiddle = " H I E R A R C H I C A L   L O G   L I N E A R ";
constexpr std::string_view kSeparator = "- - - - - - - - - - - - - - - - - - - - ";
constexpr std::string_view kCont = " (Cont.)";

}  // namespace

llshared::LlPageContext HlPageContext() { return {hlBlock().bannered, [] { HlBanner(); }}; }

void HlReserveLines(int32_t n) { llshared::LlReserveLines(HlPageContext(), n); }

void HlPageBreakIfShort(int32_t n) { llshared::LlPageBreakIfShort(HlPageContext(), n); }

void HlBanner() {
  HlBlock& b = hlBlock();
  b.bannered = true;
  // Each star pair takes two columns on both sides of the 47-character middle. At width 80 that
  // gives 33 / 4 = 8 pairs a side and a banner of 79 columns.
  const int32_t n = (b.width - static_cast<int32_t>(kBannerMiddle.size())) / 4;
  // A separate buffer leaves the characters of a report line already composed in b.line untouched
  // when a banner has to go out before it.
  char text[kHlLineLength];
  int32_t len = 0;
  host::PSBSET(text, len);
  for (int32_t i = 0; i < n; ++i) host::PSBH("* ", 2);
  host::PSBH(kBannerMiddle, static_cast<int32_t>(kBannerMiddle.size()));
  for (int32_t i = 0; i < n; ++i) host::PSBH(" *", 2);
  host::PSBEND();
  host::DSPLCK(1, 1);
  host::PRTSTR(text, len);
  HlPrintTitles(true);
}

void HlSeparatorLine() {
  HlBlock& b = hlBlock();
  // No separator is drawn right under a banner or when three or fewer lines are left.
  if (b.bannered || host::CMNGLB.linesleft <= 3) return;
  host::PRTBLK(1);
  HlStartLine();
  const int32_t w = std::min(b.width, kHlLineLength - 1);
  while (b.pos < w) {
    // The last piece is cut so that the line ends exactly at w.
    host::PSBH(kSeparator, std::min<int32_t>(w - b.pos, int32_t(kSeparator.size())));
    host::PSBEND();
  }
  HlPrintLine();
  host::PRTBLK(1);
  HlReserveLines(3);
}

void HlSetTitle(std::string_view text, int32_t length) {
  HlBlock& b = hlBlock();
  for (auto& l : b.heads) std::memset(l, ' ', kHlLineLength - 1);
  const int32_t n =
      std::clamp(length, 0, std::min<int32_t>(int32_t(text.size()), kHlLineLength - 2));
  if (n > 0) std::memcpy(b.heads[0] + 1, text.data(), size_t(n));
  // The text starts in the second column, so 25 characters give a length of 26. Empty text gives
  // 0, which HlPrintTitles skips.
  b.headlen[0] = n > 0 ? n + 1 : 0;
  for (int32_t k = 0; k < 4; ++k) b.headcont[k] = false;
  b.headlen[1] = b.headlen[2] = b.headlen[3] = 0;
}

void HlSetTitleLine(int32_t k, std::string_view text) {
  HlBlock& b = hlBlock();
  // Leaves room for the eight characters of " (Cont.)" within kHlLineLength - 1.
  const int32_t n = std::min<int32_t>(int32_t(text.size()), kHlLineLength - 9);
  std::memset(b.heads[k - 1], ' ', kHlLineLength - 1);
  std::memcpy(b.heads[k - 1], text.data(), size_t(n));
  b.headlen[k - 1] = n;
  b.headcont[k - 1] = false;
}

void HlPrintTitles(bool first) {
  HlBlock& b = hlBlock();
  for (int32_t k = first ? 1 : 2; k <= 4; ++k) {
    const int32_t i = k - 1;
    if (b.headlen[i] <= 0) continue;
    host::DSPLCK(1, 2);
    host::PRTBLK(1);
    host::PRTSTR(b.heads[i], b.headlen[i]);
    if (k <= 2 && !b.headcont[i]) {
      b.headcont[i] = true;
      const int32_t at = std::min(b.headlen[i], kHlLineLength - 1);
      const int32_t n = std::min<int32_t>(int32_t(kCont.size()), kHlLineLength - 1 - at);
      std::memcpy(b.heads[i] + at, kCont.data(), size_t(n));
      b.headlen[i] = at + n;
    }
  }
  if (b.headlen[3] > 0) {
    host::DSPLCK(1, 1);
    host::PRTBLK(1);
  }
}

std::string_view HlFactorName(host::WorkArea& wa, int32_t f) {
  // Names lie end to end in 8-byte slots, so factor 3 starts at byte 16. The view points into the
  // work area and is not a copy.
  return {wa.bytes(host::Idx4{hlBlock().namex}) + 8 * (f - 1), 8};
}

std::string_view HlLevelLabel(host::WorkArea& wa, int32_t f, int32_t l) {
  const HlBlock& b = hlBlock();
  const char* base = reinterpret_cast<const char*>(&wa.f64(host::Idx8{b.labx}));
  // Every factor has maxlev slots, used or not. With maxlev 5, level 3 of factor 2 is slot 5 + 2 =
  // 7, at byte 56.
  return {base + (size_t(f - 1) * b.maxlev + size_t(l - 1)) * 8, 8};
}

void HlAppendEffectName(host::WorkArea& wa, std::span<const int32_t> cls, int32_t nfac) {
  // A class ends at its first 0 or after nfac entries, so a full class needs no terminator.
  for (int32_t j = 0; j < nfac && cls[j] != 0; ++j) {
    if (j > 0) host::PSBH("*", 1);
    host::PSBA(HlFactorName(wa, cls[j]));
  }
}

void HlPrintEffectList(host::WorkArea& wa, std::span<const int32_t> classes, int32_t nfac,
                       int32_t count, int32_t indent) {
  for (int32_t c = 0; c < count; ++c) {
    HlStartLine();
    host::PSBX(indent);
    HlAppendEffectName(wa, classes.subspan(size_t(c) * nfac, size_t(nfac)), nfac);
    host::PSBEND();
    HlPrintLine();
    HlReserveLines(1);
  }
}

void HlWrapText(std::string_view text, int32_t start, int32_t column, int32_t piece) {
  const auto length = int32_t(text.size());
  // Positions are 1-based. A text of 100 characters with start 45 and piece 44 prints 45 to 88,
  // then 89 to 100; a start past the end prints nothing. The piece size must be positive for the
  // loop to advance.
  for (int32_t from = start; from <= length; from += piece) {
    char buf[kHlLineLength];
    int32_t len = 0;
    host::PSBSET(buf, len);
    host::PSBT(column);
    host::PSBHO(text, from, std::min(piece, length - from + 1));
    host::PSBEND();
    host::PRTSTR(buf, len);
    HlReserveLines(1);
  }
}

void HlPutReal(double value, int32_t width, int32_t decimals, double limit) {
  char field[40];
  // The field buffer caps the width, so a wider request yields 40 columns.
  const int32_t w = std::min(width, 40);
  host::ENCDCC(value, {field, size_t(w)}, 1, w, decimals, limit);
  host::PSBH({field, size_t(w)}, w);
}

void HlPutInt(int32_t value, int32_t width) {
  char field[16];
  const int32_t w = std::min(width, 16);
  host::ENCDIC(value, {field, size_t(w)}, 1, w);
  host::PSBH({field, size_t(w)}, w);
}

void HlStartLine() {
  HlBlock& b = hlBlock();
  host::PSBSET(b.line, b.pos);
}

void HlPrintLine() {
  HlBlock& b = hlBlock();
  host::PSBEND();
  host::PRTSTR(b.line, b.pos);
}

void HlPrintText(std::string_view text) {
  HlStartLine();
  host::PSBH(text, int32_t(text.size()));
  HlPrintLine();
}

}  // namespace hiloglinear
