// The parts of the residual plots both loglinear procedures draw: the chart of the observed
// and expected counts with the residuals and the two character plots of those counts against
// the residuals, the normal and detrended normal plots (normal scores, chart and character
// plot), and the mean and deviation of the residuals. What tells the two
// procedures' plots apart (chart procedure number, chart texts, the residual's name) comes in
// an LlPlotProcedure.
#pragma once

#include <cfloat>
#include <cstdint>
#include <span>
#include <string_view>

#include "host/workarea.h"
#include "loglinear/shared/ll_charplot.h"

namespace llshared {

// The range of the finite values, each taken in single precision, started from the
// single-precision limits (an empty range has lo > hi).
struct LlPlotRange {
  double lo = FLT_MAX, hi = -FLT_MAX;
  void add(double v);
};

// What one procedure's residual plots are made of.
struct LlPlotProcedure {
  int32_t procedure = 0;  // the charts' procedure number
  // Texts of the normal charts: the titles of the detrended and the normal chart, the x-axis
  // title, the y-axis titles of the normal and the detrended chart, the two legends.
  int32_t detrendedTitle = 0, normalTitle = 0, residualAxis = 0, normalAxis = 0,
          deviationAxis = 0, pointsLegend = 0, lineLegend = 0;
  // Texts of the residual chart: its title, its file name, its three variables.
  int32_t residualsTitle = 0, residualsFile = 0;
  int32_t residualsAxes[3] = {};
  int32_t residualsShow = 0;  // first argument of the residual chart's XYPROM
  // Names on the character plots: the residual (x axis of the normal plots, y axis of the
  // scatterplots), the half-normal plot's title, the residual's name on the y axis of a
  // scatterplot of fewer than 21 rows, and the titles of the observed and the expected counts'
  // scatterplots.
  std::string_view residual;
  std::string_view halfNormalTitle;
  std::string_view shortResidual;
  std::string_view observedTitle, expectedTitle;
  // A flat x range within 1.0E-5 of 0 is widened to -1 .. 1 (else the plot has no width).
  bool widenFlatRange = false;
};

// Mean and standard deviation (divisor n) of the values; both 0 for none. The variance is
// never below 0, so rounding cannot make the deviation NaN.
void LlMeanAndSd(std::span<const double> values, double& mean, double& sd);

// The expected normal value of the i-th smallest of n (1-based): the standard normal
// quantile of (3i - 1) / (3n + 1), in single precision.
double LlNormalScore(int32_t i, int32_t n);

// One chart of the observed count, the expected count and the residual of every cell; cells
// with a value that is not finite are left out.
void LlResidualChart(host::WorkArea& wa, const LlPlotProcedure& p, const LlPlotRange& observed,
                     const LlPlotRange& expected, const LlPlotRange& residual,
                     std::span<const double> observedCounts,
                     std::span<const double> expectedCounts, std::span<const double> residuals);

// The scatterplots of PLOT RESID over the residuals' range: the residual chart, and the
// character plots of the observed and of the expected counts against the residuals in the two
// records (rows high), printed side by side when the host asks for character plots and rows
// reaches kLlPlotMinRows. Returns whether the host asks for character plots.
bool LlResidualScatterPlots(host::WorkArea& wa, const LlPlotProcedure& p,
                            const std::array<LlPlotRecord, 2>& records, int32_t rows,
                            int32_t width, const LlPageContext& page,
                            const LlPlotRange& residual, std::span<const double> observedCounts,
                            std::span<const double> expectedCounts,
                            std::span<const double> residuals);

// The normal chart (style 3: the points and the normal line through (mean + sd * z, z) at
// both ends of the y range) or the detrended chart (style 4) of residuals against scores.
void LlNormalChart(host::WorkArea& wa, const LlPlotProcedure& p, int32_t style,
                   const LlPlotRange& x, const LlPlotRange& y, double mean, double sd,
                   std::span<const double> residuals, std::span<const double> scores);

// Normal plot of one kind (1 normal, 2 half-normal, 3 detrended) of the residuals: the
// scores (kind 3: score - (r - mean) / sd) into scores, their chart, and the character plot in
// record (rows high) over the x range given and the scores' range. With sort the residuals
// are first sorted ascending in place. scores holds as many values as residuals.
void LlNormalPlot(host::WorkArea& wa, const LlPlotProcedure& p, std::span<double> residuals,
                  LlPlotRange x, double mean, double sd, std::span<double> scores,
                  std::span<char> record, int32_t kind, bool sort, int32_t rows);

}  // namespace llshared
