// Goodness-of-fit statistics, adjusted residuals and generalized residuals of a fitted
// design. Cell arrays are in table order, the design matrix and the column means as the fit
// left them (see ll_newton.h), the covariance matrix packed.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace loglinear {

// (1) the likelihood-ratio and (2) the Pearson chi-square over the cells with m > 0.
std::array<double, 2> LlChiSquares(std::span<const double> o, std::span<const double> m);

// (o - m) / sqrt(v), v = m(1 - m d'Cd) - m^2 / N(p) the variance of o - m under the fit; 0
// when v <= 1e-8 or v is within the rounding of its terms (a cell fitted exactly).
void LlAdjustedResiduals(std::span<const double> o, std::span<const double> design,
                         std::span<const double> m, std::span<const double> cov,
                         std::span<const double> means, std::span<double> r, int32_t ncellx,
                         int32_t ncellby, int32_t ncol);

// One linear combination of the cells, observed against fitted.
struct LlGeneralizedResidual {
  double observed = 0.0, expected = 0.0, residual = 0.0, adjusted = 0.0, variance = 0.0;
};
// c: the coefficients in table order; t: ncol doubles of work. A structural zero (cell
// weight in cwt at most eps; cwt empty for none) adds nothing to the observed sum, as the
// frequency table shows it with a count of 0.
LlGeneralizedResidual LlGeneralizedResidualOf(std::span<const double> c, std::span<const double> o,
                                              std::span<const double> design,
                                              std::span<const double> m,
                                              std::span<const double> cov,
                                              std::span<const double> means, std::span<double> t,
                                              int32_t ncellx, int32_t ncellby, int32_t ncol,
                                              std::span<const double> cwt, double eps);

// d'Cd for the packed symmetric C.
double LlQuadraticForm(std::span<const double> cov, std::span<const double> d, int32_t n);

}  // namespace loglinear
