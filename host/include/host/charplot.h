// Character plots drawn into the listing: axis scales, the plot picture with its step lines,
// the framed print-out, and the scale and chart-output helpers of the loglinear plots.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/workarea.h"

namespace host {

// The scale of one axis of `positions` character positions. Fixed: low := lower, high :=
// upper, and ticks at a {1,2,2.5,5} x 10^k value dividing the range (any positions left over
// lie above high), else at the bounds alone. Otherwise a zero range is widened, the tick
// value is the smallest nice value ({1,2,5} x 10^k) with ticks at least 8 positions apart (4
// on an axis of fewer than 30), low is lower (keepLow) or the tick multiple below it, and
// high = low + step*(positions-1) covers upper. Outputs: high, step (units per position),
// tick (positions between ticks), low.
void LCHSCL(bool fixed, bool keepLow, double& high, double& step, int32_t& tick, double& low,
            int32_t positions, double upper, double lower);
// The same scale with the Kaplan-Meier argument order: bounds, positions, the outputs
// (low, high, step, tick), then keep low and fixed.
void LCHSCL(double lower, double upper, int32_t positions, double& low, double& high,
            double& step, int32_t& tick, bool keepLow, bool fixed);

// A new plot of `height` rows and (hHigh - hLow)/hStep + 1 columns, printed within `width`
// characters; returns its handle, 0 when the scales or the size cannot make a plot.
int32_t LCHNEW(WorkArea& wa, int32_t height, int32_t width, double vStep, double hStep,
               int32_t vTick, int32_t hTick, double vLow, double vHigh, double hLow,
               double hHigh);
// Plots one point of a series: its symbol at the point's rounded cell, joined to the series'
// previous point by a step (CMNBOX character 1 along the previous row, the corner character,
// CMNBOX character 2 down or up the new column). Steps never overwrite symbols; nothing is
// drawn outside the plot area. symbol and corner are read as their first character.
void LCHPNT(WorkArea& wa, int32_t plot, int32_t series, double x, double y,
            std::string_view symbol, std::string_view corner);
// LCHPNT with single characters.
void LCHPNT(WorkArea& wa, int32_t plot, int32_t series, double x, double y, char symbol,
            char corner);
// Prints the plot into the listing, kept on one page: the title lines (titleLength
// characters each, centred), the y title, the framed area with y tick labels, the x tick
// labels and the x title centred below.
void LCHPRT(WorkArea& wa, int32_t plot, std::string_view title, int32_t titleLength,
            int32_t titleLines, std::string_view xTitle, int32_t xLength, std::string_view yTitle,
            int32_t yLength);
// Deletes the plot (an unknown handle is ignored and noted).
void LCHDEL(WorkArea& wa, int32_t plot);

// floor(log10 x) for x > 0, exact at powers of ten; 0 otherwise.
int32_t ILOG10(double x);

// A scale over `divisions`: step the smallest {1,2,5} x 10^k with
// origin + divisions*step >= max, origin the largest multiple of step not above min; a zero
// range is widened by 1 on each side. status: 0 done, 1 divisions < 1, 2 a bound not finite,
// 3 no such scale (one division across zero).
void NELSCL(double min, double max, int32_t divisions, double& step, double& origin,
            int32_t& status);
// NELSCL for single-precision cells.
void NELSCL(float min, float max, int32_t divisions, float& step, float& origin,
            int32_t& status);

// Whether character plots go into the listing (the setting; by default on exactly when no
// chart folder is set). flag := 1 or 0 alike.
bool QXYLOR(int32_t chart, int32_t& flag, WorkArea& wa);
// QXYLOR with a one-byte flag.
bool QXYLOR(int32_t chart, bool& flag, WorkArea& wa);

namespace test {
// The rows of a plot's area as they stand (top row first), for tests; empty when unknown.
std::vector<std::string> plotArea(int32_t plot);
// Plots still alive.
int32_t livePlots();
}  // namespace test

}  // namespace host
