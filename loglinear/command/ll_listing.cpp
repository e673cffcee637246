// LOGLINEAR's listing helpers.
#include "loglinear/command/ll_listing.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/blocks.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "host/tokens.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/shared/ll_shared.h"

namespace loglinear {

namespace {

constexpr std::string_view kBannerMiddle = " L O G   L I N E A R   A N A L Y S I S ";
constexpr std::string_view kSeparator = "- - - - - - - - - - - - - - - - - - - - ";
constexpr std::string_view kCont = " (Cont.)";

llshared::LlPageContext pageContext() { return {llBlock().newpage, [] { LlBanner(); }}; }

// Makes token p current again (the stream delivers p next after SSETPT(p - 1)).
void returnToToken(host::WorkArea& wa, int32_t p) {
  // Moving the stream also changes the current-token fields in CMNSYM, so callers must copy what
  // they need from them first.
  host::SSETPT(wa, llBlock().TokenStream, p - 1);
  host::SSNXT1(wa, llBlock().TokenStream);
}

}  // namespace

void LlReserveLines(int32_t n) { llshared::LlReserveLines(pageContext(), n); }

void LlPageBreakIfShort(int32_t n) { llshared::LlPageBreakIfShort(pageContext(), n); }

void LlBanner() {
  LlBlock& b = llBlock();
  host::DSPLCK(1, 1);
  char text[kLlLineLength];
  int32_t len = 0;
  host::PSBSET(text, len);
  // Each side gets k two-character stars: width 80 less the 39 characters of the middle, divided
  // by 4, gives 10, a line of 79 characters.
  const int32_t k = (b.width - static_cast<int32_t>(kBannerMiddle.size())) / 4;
  for (int32_t i = 0; i < k; ++i) host::PSBH("* ", 2);
  host::PSBH(kBannerMiddle, static_cast<int32_t>(kBannerMiddle.size()));
  for (int32_t i = 0; i < k; ++i) host::PSBH(" *", 2);
  host::PSBEND();
  host::PRTSTR(text, len);
  // While this is set LlSeparatorLine prints nothing, which keeps a rule from following directly
  // on the banner.
  b.newpage = true;
  LlPrintTitles(true);
}

void LlSetTitle(std::string_view text, int32_t length) {
  LlBlock& b = llBlock();
  for (auto& l : b.lines) std::memset(l, ' ', kLlLineLength - 1);
  // Column 0 stays blank and the text starts in column 1, so at most 254 characters fit. The
  // view's own size also limits the copy, in case length exceeds it.
  const int32_t n = std::clamp(length, 0, std::min<int32_t>(static_cast<int32_t>(text.size()),
                                                             kLlLineLength - 2));
  if (length > 0) {
    std::memcpy(b.lines[0] + 1, text.data(), static_cast<size_t>(n));
    b.linelens[0] = n + 1;
  } else {
    // A length of zero or less is stored as it is, and LlPrintTitles then skips the title.
    b.linelens[0] = length;
  }
  // A new title starts without the continuation mark and drops the sub-titles and column heading,
  // so those have to be set after this call.
  b.lineflag.fill(false);
  b.linelens[1] = b.linelens[2] = b.linelens[3] = 0;
}

void LlPrintTitles(bool first) {
  LlBlock& b = llBlock();
  for (int32_t k = first ? 1 : 2; k <= 4; ++k) {
    const auto i = static_cast<size_t>(k - 1);
    if (b.linelens[i] <= 0) continue;
    host::DSPLCK(1, 2);
    host::PRTBLK(1);
    host::PRTSTR(b.lines[i], b.linelens[i]);
    // The mark is added after printing, so the first appearance lacks it. A title of 20 characters
    // grows to 28; at 250 only 5 characters of the mark fit. The flag prevents a second mark.
    if (k <= 2 && !b.lineflag[i]) {
      b.lineflag[i] = true;
      // The mark goes on for every later printing; it is cut at the line's end.
      const int32_t at = std::min(b.linelens[i], kLlLineLength - 1);
      const int32_t n = std::min<int32_t>(static_cast<int32_t>(kCont.size()),
                                          kLlLineLength - 1 - at);
      std::memcpy(b.lines[i] + at, kCont.data(), static_cast<size_t>(n));
      b.linelens[i] = at + n;
    }
  }
  if (b.linelens[3] != 0) {
    host::DSPLCK(1, 1);
    host::PRTBLK(1);
  }
}

void LlSeparatorLine() {
  LlBlock& b = llBlock();
  if (b.newpage || host::CMNGLB.linesleft <= 3) return;
  host::PRTBLK(1);
  char text[kLlLineLength];
  int32_t len = 0;
  host::PSBSET(text, len);
  // Capped at 255 to stay within the text buffer; the pattern is repeated and its last piece cut
  // to the remaining width.
  const int32_t w = std::min(b.width, kLlLineLength - 1);
  for (int32_t pos = 0; pos < w;) {
    const int32_t n = std::min<int32_t>(w - pos, static_cast<int32_t>(kSeparator.size()));
    host::PSBH(kSeparator, n);
    pos += n;
  }
  host::PSBEND();
  host::PRTSTR(text, len);
  host::PRTBLK(1);
  LlReserveLines(3);
}

// Composes the name in b.line. An ixefa entry is a token position when the design has an effect
// list, and the name is then re-read from the command; otherwise it is a factor mask, and the name
// is built from the variable names.
void LlEffectName(host::WorkArea& wa, int32_t e, bool prefix) {
  LlBlock& b = llBlock();
  // Re-reading moves the stream, so the caller's token is remembered and made current again at the
  // end.
  const int32_t remembered = host::CMNSYM.tokpos;
  host::PSBSET(b.line, b.linelen);
  if (prefix) host::PSBH("EFFECT .. ", 10);
  const int32_t first = b.ixefa == 0 ? 0 : wa.i32(host::Idx4{b.ixefa + e - 1});
  if (first != 0 && b.effects) {
    // An effect starting at token 12 and spanning 3 tokens ends at token 14.
    const int32_t last = first + wa.i32(host::Idx4{b.ixefb + e - 1}) - 1;
    returnToToken(wa, first);
    for (;;) {
      host::PSBH(host::tokenText(), static_cast<int32_t>(host::tokenText().size()));
      host::SSNXT1(wa, b.TokenStream);
      if (host::CMNSYM.tokcode == host::kCodeLParen) {
        host::PSBH("(", 1);
        host::SSNXT1(wa, b.TokenStream);
        if (host::CMNSYM.tokclass == host::kTokNumber) {
          // The value is clamped before the cast because converting a double outside the 32-bit
          // range is undefined.
          host::PSBI(static_cast<int32_t>(std::clamp(host::CMNSYM.tokval, -1e9, 1e9)));
          host::SSNXT1(wa, b.TokenStream);
        } else {
          bool firstWord = true;
          while (host::CMNSYM.tokcode != host::kCodeRParen &&
                 host::CMNSYM.tokclass != host::kTokEnd) {
            if (!firstWord) host::PSBX(1);
            host::PSBH(host::tokenText(), static_cast<int32_t>(host::tokenText().size()));
            firstWord = false;
            host::SSNXT1(wa, b.TokenStream);
          }
        }
        host::PSBH(")", 1);
        if (host::CMNSYM.tokclass != host::kTokEnd) host::SSNXT1(wa, b.TokenStream);
      }
      if (host::CMNSYM.tokpos > last || host::CMNSYM.tokclass == host::kTokEnd) break;
      host::PSBX(1);
    }
  } else if (first != 0) {
    // Mask 5 has bits 0 and 2 set, so c is 2 and the result is factor 1, BY, factor 3. Comparing
    // printed with c leaves out the space after the last name.
    const int32_t c = LlCountFactors(first);
    int32_t printed = 0;
    for (int32_t f = 1; f <= b.nterm; ++f) {
      if ((first & (1 << (f - 1))) == 0) continue;
      if (printed > 0) host::PSBH("BY ", 3);
      host::PSBA(std::string_view(&wa.bytes(host::Idx4{b.ixvars + 2 * (f - 1)})[0], 8));
      ++printed;
      if (printed != c) host::PSBX(1);
    }
  }
  host::PSBEND();
  returnToToken(wa, remembered);
}

// Splits a 1-based cell number into levels, the last factor varying fastest. With nlev 2, 3, 4,
// cell 18 has stride 12, giving level 2 and remainder 6; stride 4 gives level 2 and remainder 2,
// which is the last level. A span shorter than nfac receives just the leading factors.
void LlCellLevels(int32_t cell, std::span<int32_t> levels, bool values) {
  const LlBlock& b = llBlock();
  int32_t r = cell;
  for (int32_t f = 1; f <= b.nfac && static_cast<size_t>(f) <= levels.size(); ++f) {
    const auto i = static_cast<size_t>(f - 1);
    if (f == b.nfac) {
      levels[i] = r;
    } else {
      int32_t stride = 1;
      for (int32_t g = f + 1; g <= b.nfac; ++g) stride *= b.nlev[static_cast<size_t>(g - 1)];
      // The smallest level j with j * stride >= r.
      levels[i] = std::clamp((r + stride - 1) / stride, 1, b.nlev[i]);
      r -= stride * (levels[i] - 1);
    }
    // Turns a level into the data value: with a factor minimum of 5, loff is 4 and level 2 becomes
    // 6.
    if (values) levels[i] += b.loff[i];
  }
}

int32_t LlCountFactors(int32_t mask) {
  // The mask 0x3FF keeps the ten bits that kLlMaxFactors allows, and the cast is needed because
  // std::popcount accepts only unsigned types.
  return std::popcount(static_cast<uint32_t>(mask) & 0x3FFu);
}

}  // namespace loglinear
