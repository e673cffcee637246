// The character-plot record both loglinear procedures draw their residual and normal plots
// in: a 40-cell header (data limits, geometry, the scales) followed by the picture, rows of
// 4e characters (e = (w + 15) / 4 cells), framed with the CMNBOX characters, tick labels from
// GCONVR, and a count symbol per plot position. Records live in caller-owned buffers of
// 4-byte cells (normally a work-area block), so two of them fit in one block.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "loglinear/shared/ll_shared.h"

namespace llshared {

inline constexpr int32_t kLlPlotColumns = 40;  // w, the plot area's columns
inline constexpr int32_t kLlPlotHeader = 40;   // header cells of a record
// Rows of the plot area for a page length: min(length - 14, 40); never below 0.
int32_t LlPlotRows(int32_t pageLength);
// Character plots need at least this many rows (a page of 31 lines).
inline constexpr int32_t kLlPlotMinRows = 17;
// Cells of one record for h rows: ((h + 15) * (4 + w + 11)) / 4 + 40.
int32_t LlCharPlotCells(int32_t rows);

// Scales and frames an empty plot over the given data limits in record (4 * cells bytes),
// with its titles. Returns the cells left over (0 or more), -1 when the record is shorter
// than the header, -2 when an axis cannot be scaled or the picture does not fit. Only a
// record set up with a status of 0 or more takes points and prints.
int32_t LlCharPlotSetUp(std::span<char> record, double xmin, double xmax, double ymin,
                        double ymax, int32_t w, int32_t h, std::string_view xTitle,
                        std::string_view yTitle, std::string_view title);
// Adds the points (x[i], y[i]): each position counts its points with the symbols
// " 12345678ABCDEFGHIJK*"; a point beyond the data limits goes onto the frame as "*". Points
// that are not finite are left out.
void LlCharPlotPoints(std::span<char> record, std::span<const double> x,
                      std::span<const double> y);
// Whether the record was set up and can be printed.
bool LlCharPlotReady(std::span<const char> record);
// The record's rows in use (h + 9), trailing blanks dropped; empty when it is not ready.
std::vector<std::string> LlCharPlotRows(std::span<const char> record);

struct LlPlotRecord {
  std::span<char> record;
  int32_t margin = 1;  // blanks before the record's rows
};
// The two records of a block of 2 * LlCharPlotCells(rows) cells (4 bytes each), margins 1,
// each marked as not set up: a record prints only after a set-up for the plots at hand.
std::array<LlPlotRecord, 2> LlPlotRecordPair(std::span<char> block);

// Prints the records two at a time: side by side when both fit in width, else one below the
// other; each block is kept on one page (page routines of the calling procedure). Records
// that are not ready are passed over.
void LlPrintCharPlots(std::span<const LlPlotRecord> records, int32_t width,
                      const LlPageContext& page);

}  // namespace llshared
