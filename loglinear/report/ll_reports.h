// The reports of one fitted LOGLINEAR design.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "host/workarea.h"

namespace loglinear {

// The goodness-of-fit chi-squares with their significance (note 12759 for sampling zeros);
// nothing when the fit did not converge.
void LlPrintGoodnessOfFit(std::array<double, 2> chisq, int32_t df, bool converged, bool zeros);

// The estimates of every effect (coefficient, SE, Z, 95% bounds); warning 12758 for a
// parameter without a usable variance whose coefficient is not 0, printed or not (skip).
void LlPrintEstimates(host::WorkArea& wa, std::span<const double> beta, std::span<const double> cov,
                      bool skip);

// Covariance (on and below the diagonal) and correlation (above) of the estimates.
void LlPrintCovCorr(std::span<const double> cov, int32_t n);

}  // namespace loglinear
