// Two printing routines of the logistic listing: a message line carrying a list that may be
// longer than a line, and a matrix of doubles in column groups that fit the page width.
// Texts are read for the lengths passed; non-text arrays hold four characters per 32-bit word
// and are passed here as their characters.
#pragma once

#include <cstdint>
#include <string_view>

namespace lgr {

// lead (leadLength characters, none when <= 0) from column 1, the body from column `indent`
// (or right after the lead), broken at blanks to the page width with continuation lines
// indented by max(4, indent - 1) blanks, then the tail.
void LrPrintTermList(std::string_view lead, int32_t leadLength, std::string_view body,
                     int32_t indent, int32_t bodyLength, std::string_view tail,
                     int32_t tailLength);

// A matrix (by columns, leading dimension ld) with up to two titles, row labels (label i at
// labels + 4 * (i-1) * labelStride, 4 * labelStride characters), a caption for the label
// column, column headings (heading of column j on line l at headings + 4 * ((l-1) *
// headStride + (j-1) * headWords)) and per-column widths and decimals (entry 0 for all with
// commonFormat). A column that cannot fit beside the labels is cut to the page, and the cut
// width is written back into `widths`. Nothing is printed for no rows or no columns.
void LrPrintMatrix(bool titleFlag, std::string_view title, int32_t titleLength,
                   int32_t titleContinuation, bool titleBlank, bool secondFlag,
                   std::string_view second, int32_t secondLength, int32_t secondContinuation,
                   bool secondBlank, bool labelFlag, const char* labels, int32_t labelStride,
                   int32_t labelWidth, bool captionFlag, const char* caption,
                   int32_t captionLength, bool captionLine, bool headingFlag,
                   const char* headings, int32_t headStride, int32_t headWords,
                   int32_t headingLines, bool widthsGiven, bool commonFormat, int32_t* widths,
                   const int32_t* decimals, bool rounding, const double* matrix, int32_t ld,
                   int32_t nrows, int32_t ncols);

// The heading lines of columns first..last (1-based).
void LrPrintMatrixHeadings(const char* headings, int32_t headStride, int32_t headWords,
                           int32_t headingLines, int32_t labelWidth, bool commonFormat,
                           const int32_t* widths, int32_t first, int32_t last);
// Every row for columns first..last.
void LrPrintMatrixRows(const char* labels, int32_t labelStride, int32_t labelWidth,
                       const double* matrix, int32_t ld, bool commonFormat,
                       const int32_t* widths, const int32_t* decimals, int32_t nrows,
                       int32_t first, int32_t last, bool rounding);

}  // namespace lgr
