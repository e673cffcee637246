// HILOGLINEAR's listing helpers: the page banner, the separator line, table titles repeated
// with " (Cont.)" after a page break, effect names, long texts in pieces, and the line
// composer the reports share.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "host/workarea.h"
#include "loglinear/shared/ll_shared.h"

namespace hiloglinear {

// Page control shared with LOGLINEAR, with this procedure's banner and fresh-page flag.
void HlReserveLines(int32_t n);
void HlPageBreakIfShort(int32_t n);
// The same page control for the shared routines that take it as an argument.
llshared::LlPageContext HlPageContext();

void HlBanner();
void HlSeparatorLine();
void HlSetTitle(std::string_view text, int32_t length);
void HlPrintTitles(bool first);
// Title line k (2..4) := text; its repeat flag cleared.
void HlSetTitleLine(int32_t k, std::string_view text);
// One effect name per line after indent blanks.
void HlPrintEffectList(host::WorkArea& wa, std::span<const int32_t> classes, int32_t nfac,
                       int32_t count, int32_t indent);
// text(start..length) in pieces of `piece` characters, each line tabbed to column.
void HlWrapText(std::string_view text, int32_t start, int32_t column, int32_t piece);

// Factor f's name (8 characters) and level l's label (8 characters).
std::string_view HlFactorName(host::WorkArea& wa, int32_t f);
std::string_view HlLevelLabel(host::WorkArea& wa, int32_t f, int32_t l);
// Appends the factor names of the class joined by "*" to the current PSB line.
void HlAppendEffectName(host::WorkArea& wa, std::span<const int32_t> cls, int32_t nfac);

// Field appenders for the current PSB line.
void HlPutReal(double value, int32_t width, int32_t decimals, double limit = 0.0);
void HlPutInt(int32_t value, int32_t width);
// Starts `line` as the current line; prints it.
void HlStartLine();
void HlPrintLine();
// One line holding text.
void HlPrintText(std::string_view text);

}  // namespace hiloglinear
