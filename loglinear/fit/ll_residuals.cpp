// Chi-squares, adjusted and generalized residuals.
#include "loglinear/fit/ll_residuals.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "loglinear/fit/ll_gram.h"

namespace loglinear {

std::array<double, 2> LlChiSquares(std::span<const double> o, std::span<const double> m) {
  double lr = 0.0, pearson = 0.0;
  for (size_t q = 0; q < o.size(); ++q) {
    if (!(m[q] > 0.0)) continue;
    pearson += (o[q] - m[q]) * (o[q] - m[q]) / m[q];
    if (o[q] > 0.0) lr += o[q] * std::log(o[q] / m[q]);
  }
  return {lr + lr, pearson};
}

double LlQuadraticForm(std::span<const double> cov, std::span<const double> d, int32_t n) {
  double off = 0.0, diag = 0.0;
  size_t at = 0;
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t l = 0; l < k; ++l) off += cov[at++] * d[k] * d[l];
    diag += cov[at++] * d[k] * d[k];
  }
  return off + off + diag;
}

namespace {

// The relative rounding of a cell's leverage: it comes from the inverse of the information
// matrix, which keeps fewer digits than a double (R's hat values, from a QR decomposition,
// are taken as 1 within 10 epsilon of it).
constexpr double kLeverageRounding = 1.0e-12;

}  // namespace

void LlAdjustedResiduals(std::span<const double> o, std::span<const double> design,
                         std::span<const double> m, std::span<const double> cov,
                         std::span<const double> means, std::span<double> r, int32_t ncellx,
                         int32_t ncellby, int32_t ncol) {
  const auto ncell = static_cast<size_t>(ncellx) * static_cast<size_t>(ncellby);
  const auto nI = static_cast<size_t>(ncellx), nP = static_cast<size_t>(ncellby);
  std::vector<double> total(nP, 0.0);
  for (size_t p = 0; p < nP; ++p)
    for (size_t i = 0; i < nI; ++i) total[p] += m[i * nP + p];
  // The centred design rows of a block of cells (fitting order), then their leverages.
  constexpr size_t kBlock = 256;
  std::vector<double> rows(kBlock * static_cast<size_t>(ncol)), h(kBlock);
  for (size_t first = 0; first < ncell; first += kBlock) {
    const size_t len = std::min(kBlock, ncell - first);
    for (int32_t k = 0; k < ncol; ++k) {
      const double* x = &design[static_cast<size_t>(k) * ncell + first];
      double* d = &rows[static_cast<size_t>(k) * kBlock];
      for (size_t j = 0; j < len; ++j)
        d[j] = x[j] - means[((first + j) / nI) * static_cast<size_t>(ncol) + static_cast<size_t>(k)];
    }
    LlRowQuadraticForms(rows.data(), static_cast<int32_t>(kBlock), static_cast<int32_t>(len), ncol,
                        cov, h.data());
    for (size_t j = 0; j < len; ++j) {
      const size_t p = (first + j) / nI, i = (first + j) % nI;
      const size_t c = i * nP + p;
      // v is m(1 - leverage): the difference of terms of size m(1 + leverage). A cell the fit
      // reproduces exactly (leverage 1) leaves rounding alone, and a residual of rounding over
      // the root of rounding is no figure: 0, as for a variance of 0.
      const double mh = m[c] * h[j], share = total[p] > 0.0 ? m[c] / total[p] : 0.0;
      const double v = m[c] * (1.0 - mh - share);
      const double rounding = kLeverageRounding * m[c] * (1.0 + mh + share);
      r[c] = v > 1.0e-8 && v > rounding ? (o[c] - m[c]) / std::sqrt(v) : 0.0;
    }
  }
}

LlGeneralizedResidual LlGeneralizedResidualOf(std::span<const double> c, std::span<const double> o,
                                              std::span<const double> design,
                                              std::span<const double> m,
                                              std::span<const double> cov,
                                              std::span<const double> means, std::span<double> t,
                                              int32_t ncellx, int32_t ncellby, int32_t ncol,
                                              std::span<const double> cwt, double eps) {
  const auto ncell = static_cast<size_t>(ncellx) * static_cast<size_t>(ncellby);
  // Correction for the fixed population totals.
  double sampling = 0.0;
  for (int32_t p = 0; p < ncellby; ++p) {
    double a = 0.0, total = 0.0;
    for (int32_t i = 0; i < ncellx; ++i) {
      const size_t q = static_cast<size_t>(i) * ncellby + p;
      a += c[q] * m[q];
      total += m[q];
    }
    if (total > 0.0) sampling += a * a / total;
  }
  double q = 0.0;
  if (ncol > 0) {
    for (int32_t j = 0; j < ncol; ++j) {
      double s = 0.0;
      for (int32_t p = 0; p < ncellby; ++p)
        for (int32_t i = 0; i < ncellx; ++i) {
          const size_t cell = static_cast<size_t>(i) * ncellby + p;
          s += (design[j * ncell + static_cast<size_t>(p) * ncellx + i] -
                means[static_cast<size_t>(p) * ncol + j]) *
               c[cell] * m[cell];
        }
      t[j] = s;
    }
    q = LlQuadraticForm(cov, t, ncol);
  }
  LlGeneralizedResidual g;
  double plain = 0.0;
  for (size_t cell = 0; cell < ncell; ++cell) {
    plain += c[cell] * c[cell] * m[cell];
    if (cwt.empty() || cwt[cell] > eps) g.observed += c[cell] * o[cell];
    g.expected += c[cell] * m[cell];
  }
  g.variance = plain - q - sampling;
  g.residual = g.observed - g.expected;
  g.adjusted = g.variance > 0.0001 ? g.residual / std::sqrt(g.variance) : 0.0;
  return g;
}

}  // namespace loglinear
