// The residual plots of one fitted LOGLINEAR design: observed and expected counts against
// the adjusted residuals (PLOT RESID), normal and detrended normal Q-Q plots of the adjusted
// residuals (PLOT NORMPROB); each a chart, and a character plot in the listing when the host
// asks for those.
#pragma once

#include <cstdint>
#include <span>

#include "host/workarea.h"

namespace loglinear {

// Every plot the PLOT subcommand asks for; the arrays hold one value per cell.
void LlResidualPlots(host::WorkArea& wa, std::span<const double> adjres,
                     std::span<const double> expected, std::span<const double> observed);

// Mean and standard deviation (divisor n) of the values; both 0 for none. The variance is
// never below 0, so rounding cannot make the deviation NaN.
void LlMeanAndSd(std::span<const double> values, double& mean, double& sd);

// Packs the source values and the expected counts of the cells whose expected count exceeds
// 1.0E-6 to the front of destination and expected (in place when they are the same arrays);
// returns how many were kept.
int32_t LlDropZeroCells(std::span<const double> source, std::span<double> destination,
                        std::span<double> expected);

// The expected normal value of the i-th smallest of n (1-based): the standard normal
// quantile of (3i - 1) / (3n + 1).
double LlNormalScore(int32_t i, int32_t n);

}  // namespace loglinear
