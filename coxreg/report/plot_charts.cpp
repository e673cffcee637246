// Chart definitions, series symbols, legends and stratum captions of the Cox plots.
#include "coxreg/report/plot_charts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

#include "coxreg/command/cox_block.h"
#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/charts.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/listing.h"

namespace cox {
namespace {

// Builds what the character and high-resolution charts have in common: the chart definition, a
// symbol and label per series, the printed legend and the stratum caption. Symbols and labels are
// chosen first by CxSeriesSymbols, and CxSymbolsLegend later prints them from the same slots.
// Several functions depend on the host's current dictionary variable, which DICGET sets, and
// CxDefineChart composes its texts in one shared host line, so the order of these calls matters.
constexpr std::string_view kSymbolTable = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
constexpr std::string_view kDigits = "0123456789";

// This is the host's own line buffer, not a local one. Text composed in it has to be handed on
// before the next text overwrites it.
std::span<char> textLine() { return std::span<char>(host::CMNPRL.line[0], host::kPrlWidth); }

// The current variable's name without trailing blanks.
std::string_view nameOf(int32_t variable) {
  // The returned view points into the current dictionary record, so it has to be used before the
  // next DICGET. CxStratumCaption also relies on this call to make the variable current before it
  // reads width and format.
  host::DICGET(variable);
  const std::string_view name(host::CMADIC.varname, 8);
  return name.substr(0, static_cast<size_t>(host::ICHWDC(name, 1, 8, 32)));
}

char* slot(char* labels, int32_t i) { return labels + static_cast<int64_t>(i) * kSeriesLabelSlot; }

}  // namespace

void CxDefineChart(host::WorkArea& wa, int32_t& chart, std::string_view titleA,
                   std::string_view nameB, const int32_t* batlast, double xHigh, double xLow,
                   std::string_view xTitle, double yHigh, double yLow, std::string_view yTitle,
                   const ChartValues& stratum, const ChartValues& series) {
  // One buffer serves the subtitle, footnote, series title and legend entries in turn. It is
  // blanked before each of them so that no tail of a longer earlier text remains.
  const std::span<char> line = textLine();
  host::XYICIB(wa);
  host::XYIDN2(chart, 31, 1, host::kChartLineOrScatter, wa);
  host::XYSPHD(chart);
  host::XYTITL(chart, titleA, static_cast<int32_t>(titleA.size()), host::kChartTitle1);
  if (stratum.variable != 0) {
    const std::string_view name = nameOf(stratum.variable);
    host::CHBLKC(line, 1, host::kPrlWidth);
    std::copy(name.begin(), name.end(), line.begin());
    std::copy_n(" = ", 3, line.begin() + static_cast<std::ptrdiff_t>(name.size()));
    // The value label follows the name and " = ": a name of 5 characters puts it at offset 8, and
    // the room passed on is the line width less that offset.
    const int32_t at = static_cast<int32_t>(name.size()) + 3;
    int32_t length = 0;
    // For a stratum, count is its number rather than a size, so count - 1 picks its value.
    host::XYVLLB(stratum.variable, stratum.values[stratum.count - 1], 20, line.subspan(at),
                 length, host::kPrlWidth - at, wa);
    host::XYTITL(chart, std::string_view(line.data(), static_cast<size_t>(at + length)),
                 at + length, host::kChartTitle2);
  }
  host::XYFLOM(chart, nameB, static_cast<int32_t>(nameB.size()), wa);
  host::XYSINS(chart, 2, host::kChartStyle);
  // The last entry of batlast is the number of points over all strata, since the strata are stored
  // one after another.
  host::XYMCAS(chart, CXBLK.nstrat > 0 ? batlast[CXBLK.nstrat - 1] : 0, wa);
  host::XYNSER(chart, series.count, wa);
  if (series.count > 1) host::XYSINS(chart, 1, host::kChartLegend);
  host::CHBLKC(line, 1, host::kPrlWidth);
  int32_t length = 0;
  host::XYWGTV(wa, host::kPrlWidth, line, 1, length, true);
  // An empty text sets no footnote at all.
  if (length >= 1)
    host::XYTITL(chart, std::string_view(line.data(), static_cast<size_t>(length)), length,
                 host::kChartFootnote);
  const int32_t xLength = static_cast<int32_t>(xTitle.size());
  const int32_t yLength = static_cast<int32_t>(yTitle.size());
  host::XYTITL(chart, xTitle, xLength, host::kChartXTitle);
  host::XY222S(chart, 1, 1, xTitle, xLength, host::kChartAxisLabel);
  host::XYTITL(chart, yTitle, yLength, host::kChartYTitle);
  host::XY222S(chart, 1, 2, yTitle, yLength, host::kChartAxisLabel);
  host::XYSINA(chart, 3, {1, 2, 0}, host::kChartComponents);
  for (int32_t s = 1; s <= series.count; ++s) host::XYSRTY(chart, s, host::kSeriesStep, 0, 0);
  if (series.count > 1) {
    host::CHBLKC(line, 1, host::kPrlWidth);
    host::XYVTTL(series.variable, host::kPrlWidth, line, length, wa);
    const std::string_view title(line.data(), static_cast<size_t>(length));
    // Both titles are set before the loop below, which reuses the line that title points into.
    host::XYTITL(chart, title, length, host::kChartSeriesTitle);
    host::XYTITL(chart, title, length, host::kChartLegendTitle);
    for (int32_t s = 1; s <= series.count; ++s) {
      host::CHBLKC(line, 1, host::kPrlWidth);
      host::XYVLLB(series.variable, series.values[s - 1], 20, line, length, host::kPrlWidth, wa);
      host::XYLGND(chart, s, std::string_view(line.data(), static_cast<size_t>(length)), length);
    }
  }
  // The limits are those the caller already uses for the character chart, so both charts show the
  // same range.
  host::XYCONS(chart, 0, -3, 6, xLow, host::kChartXAxis);
  host::XYCONS(chart, 0, -4, 7, xHigh, host::kChartXAxis);
  host::XYCONS(chart, 0, -5, 6, yLow, host::kChartYAxis);
  host::XYCONS(chart, 0, -6, 7, yHigh, host::kChartYAxis);
}

// The test is case-sensitive and needs at least n characters in symbols. An n below 1 counts as
// not distinct, and one blank is enough to fail.
bool CxSymbolsDistinct(int32_t n, std::string_view symbols) {
  if (n < 1) return false;
  std::set<char> seen;
  for (int32_t i = 0; i < n; ++i) {
    const char c = symbols[static_cast<size_t>(i)];
    if (c == ' ' || !seen.insert(c).second) return false;
  }
  return true;
}

// Tries three sources in turn and stops at the first that gives distinct symbols. Labels "Male"
// and "Married" collide on M, so values 1 and 2 are tried next and give "1" and "2"; values 10 and
// 12 collide on 1 and end as "A" and "B". The slots must hold n labels.
void CxSeriesSymbols(host::WorkArea& wa, int32_t variable, int32_t n, const host::Cell8* values,
                     std::string& symbols, char* labels) {
  (void)wa;
  host::DICGET(variable);
  const bool isString = host::CMNDIC.width > 0;
  const bool hasLabels = host::CMNDIC.nvlab > 0;
  int32_t type = 0, width = 0, decimals = 0;
  host::DIFDEC(host::CMNDIC.prtfmt, type, width, decimals);
  // The formatted value goes into a buffer of 60 characters, so a wider print format is cut to
  // that.
  width = std::min(width, kSeriesLabelUsed);
  symbols.assign(static_cast<size_t>(std::max(n, 0)), ' ');
  if (hasLabels) {
    for (int32_t i = 0; i < n; ++i) {
      host::VLBLST(1, &values[i], kSeriesLabelUsed, std::span<char>(slot(labels, i), kSeriesLabelUsed));
      symbols[static_cast<size_t>(i)] = slot(labels, i)[0];
    }
    if (CxSymbolsDistinct(n, symbols)) return;
  }
  for (int32_t i = 0; i < n; ++i) {
    // This pass also replaces the labels of the first attempt, so the legend then explains each
    // symbol by its value and not by its value label.
    symbols[static_cast<size_t>(i)] =
        isString ? values[i].c[0] : kDigits[static_cast<size_t>(host::FSTDGT(values[i].d) % 10)];
    std::span<char> label(slot(labels, i), kSeriesLabelUsed);
    host::CHBLKC(label, 1, kSeriesLabelUsed);
    std::array<char, kSeriesLabelUsed> text{};
    const int32_t written = host::OBOCV(values[i], type, width, decimals, text);
    std::copy_n(text.begin(), std::min(written, width), label.begin());
  }
  if (CxSymbolsDistinct(n, symbols)) return;
  // Only the symbols change here; the slots keep the formatted values from the pass before.
  for (int32_t i = 0; i < n; ++i) {
    // Index 0 gives "A", 26 gives "1", 35 gives "0", and 36 starts again with "a".
    const char c = kSymbolTable[static_cast<size_t>(i % 36)];
    symbols[static_cast<size_t>(i)] =
        i >= 36 ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
  }
}

void CxSymbolsLegend(int32_t n, std::string_view symbols, const char* labels, int32_t indent,
                     int32_t pageWidth) {
  // The symbol stands at column indent and " = " takes three more, which leaves pageWidth - indent
  // - 3 for the label. Indent 15 on a page of 72 leaves 54, while a page of 80 would leave 62 and
  // is held to 60.
  const int32_t w = std::min(pageWidth - indent - 3, kSeriesLabelUsed);
  std::array<char, 256> line{};
  velkreg::LineStart(line);
  velkreg::LineAppendFill(line, indent - 1, " ");
  velkreg::LineAppendText(line, "Symbols:");
  host::DSPLCK(1, 1);
  velkreg::LineEmit(1, 1, line);
  for (int32_t i = 0; i < n; ++i) {
    velkreg::LineStart(line);
    velkreg::LineAppendFill(line, indent - 1, " ");
    velkreg::LineAppendText(line, symbols.substr(static_cast<size_t>(i), 1));
    velkreg::LineAppendText(line, " = ");
    velkreg::LineAppendName(line, std::string_view(labels + static_cast<int64_t>(i) * kSeriesLabelSlot, kSeriesLabelUsed), 1, w);
    velkreg::LineTrim(line);
    host::DSPLCK(1, 1);
    velkreg::LineEmit(1, 1, line);
  }
}

void CxStratumCaption(host::WorkArea& wa, std::span<char> caption, int32_t variable,
                      const host::Cell8& value) {
  (void)wa;
  const std::string_view name = nameOf(variable);
  const bool isString = host::CMNDIC.width > 0;
  // The string width is kept apart because DIFDEC overwrites width with that of the print format.
  const int32_t stringWidth = host::CMNDIC.width;
  int32_t type = 0, width = 0, decimals = 0;
  host::DIFDEC(host::CMNDIC.prtfmt, type, width, decimals);
  width = std::min(width, 40);
  size_t at = 0;
  auto append = [&](std::string_view text) {
    for (char c : text)
      if (at < caption.size()) caption[at++] = c;
  };
  append(name);
  append(" = ");
  std::array<char, kSeriesLabelUsed> label{};
  host::VLBLST(1, &value, kSeriesLabelUsed, label);
  const int32_t used = host::ICHWDN(std::string_view(label.data(), label.size()), kSeriesLabelUsed, 32);
  // The value label comes first, then the raw string, then the formatted number. A blank label
  // counts as none.
  if (used > 0) {
    append(std::string_view(label.data(), static_cast<size_t>(used)));
  } else if (isString) {
    // One cell holds 8 characters, so a longer string variable shows only its first 8.
    append(std::string_view(value.c, static_cast<size_t>(std::min(stringWidth, 8))));
  } else {
    std::array<char, 40> text{};
    const int32_t written = host::OBOCV(value, type, width, decimals, text);
    append(std::string_view(text.data(), static_cast<size_t>(std::min(written, width))));
  }
}

}  // namespace cox
