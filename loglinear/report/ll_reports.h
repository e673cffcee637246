// The reports of one fitted LOGLINEAR design.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "host/workarea.h"
#include "loglinear/fit/ll_newton.h"

namespace loglinear {

// The observed, expected and residual table (twice on a narrow page when both halves are
// asked for), the goodness of fit and, for a logit model, dispersion and association.
void LlPrintFrequencyReport(host::WorkArea& wa, std::array<double, 2> chisq, int32_t df,
                            bool converged, bool zeros);

// The dispersion of the response by entropy and by concentration, as a whole, left to the
// residual and due to the model. Cell arrays in table order; cwt empty without cell weights.
struct LlDispersion {
  double total = 0.0;  // N: the observed count of the cells that are not structural zeros
  double entropy = 0.0, entropyResidual = 0.0, entropyModel = 0.0;
  double concentration = 0.0, concentrationResidual = 0.0, concentrationModel = 0.0;
  int32_t df = 0;
};
LlDispersion LlDispersionOf(std::span<const double> obs, std::span<const double> cwt,
                            std::span<const double> fitted, std::span<const double> margx,
                            std::span<const double> margby, int32_t ncellby, double eps);

// One row per GRESID vector (the coefficient lists read back from the scratch file, then
// the variables' cell means): observed and expected sums, residual and adjusted residual.
void LlPrintGeneralizedResiduals(host::WorkArea& wa, const LlFitArrays& a, int32_t ncol);

// The goodness-of-fit chi-squares with their significance (note 12759 for sampling zeros);
// nothing when the fit did not converge.
void LlPrintGoodnessOfFit(std::array<double, 2> chisq, int32_t df, bool converged, bool zeros);

// The estimates of every effect (coefficient, SE, Z, 95% bounds); warning 12758 for a
// parameter without a usable variance whose coefficient is not 0, printed or not (skip).
// table: 5 x maxest doubles of work.
void LlPrintEstimates(host::WorkArea& wa, std::span<const double> beta, std::span<const double> cov,
                      std::span<double> table, bool skip);

// Covariance (on and below the diagonal) and correlation (above) of the estimates.
void LlPrintCovCorr(std::span<const double> cov, int32_t n);

}  // namespace loglinear
