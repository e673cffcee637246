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

// Packs the source values and the expected counts of the cells whose expected count exceeds
// 1.0E-6 to the front of destination and expected (in place when they are the same arrays);
// returns how many were kept.
int32_t LlDropZeroCells(std::span<const double> source, std::span<double> destination,
                        std::span<double> expected);

}  // namespace loglinear
