// The pieces every survival, hazard and log-minus-log chart shares: the high-resolution chart
// definition, one symbol and label per series (stratum or BY category) of the character
// chart, the symbol legend, and the caption naming a chart's stratum.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/workarea.h"

namespace cox {

// Series labels: one 64-character slot per series (60 used), in the work area.
inline constexpr int32_t kSeriesLabelSlot = 64;
inline constexpr int32_t kSeriesLabelUsed = 60;

// A variable and its values: the stratum a chart is limited to, or the chart's series.
struct ChartValues {
  int32_t variable = 0;  // 0: none
  int32_t count = 0;     // the stratum number, or the number of series
  const host::Cell8* values = nullptr;
};

// Defines the chart (line chart of this procedure) with its titles, axes, series and legend.
void CxDefineChart(host::WorkArea& wa, int32_t& chart, std::string_view titleA,
                   std::string_view nameB, const int32_t* batlast, double xHigh, double xLow,
                   std::string_view xTitle, double yHigh, double yLow, std::string_view yTitle,
                   const ChartValues& stratum, const ChartValues& series);

// One symbol per series (symbols has n characters) and its label into the slots: the values'
// labels when their first letters differ, else the values' first digits or characters, else
// letters and digits in turn (lower case from the 37th series on).
void CxSeriesSymbols(host::WorkArea& wa, int32_t variable, int32_t n, const host::Cell8* values,
                     std::string& symbols, char* labels);
// Whether the n symbols are all non-blank and distinct.
bool CxSymbolsDistinct(int32_t n, std::string_view symbols);
// Prints "Symbols:" and one "X = label" line per series, from column `indent`.
void CxSymbolsLegend(int32_t n, std::string_view symbols, const char* labels, int32_t indent,
                     int32_t pageWidth);
// "NAME = label" (or the value) of a stratum into caption, blanked by the caller.
void CxStratumCaption(host::WorkArea& wa, std::span<char> caption, int32_t variable,
                      const host::Cell8& value);

}  // namespace cox
