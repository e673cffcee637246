// Scalar helpers: the undefined marker, tolerance comparisons, rational approximation and
// rounding down to a step.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/blocks.h"
#include "host/kernels.h"

namespace host {

void PCINMS(double& cell) { cell = CMNGLB.sysmis; }

bool QZRDIF(double a, double b, double f) {
  const double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
  return std::fabs(a - b) <= f * CMNMCH.mcheps * scale;
}

bool QMNMXC(double min, double max, double tol) {
  const double scale = std::max({1.0, std::fabs(min), std::fabs(max)});
  return std::fabs(max - min) <= tol * scale;
}

void RATAPP(double x, double tol, double maxden, double& num, double& den) {
  num = x;
  den = 1.0;
  if (!std::isfinite(x)) return;
  const double limit = tol * std::max(1.0, std::fabs(x));
  // Convergents p/q of the continued fraction x = a0 + 1/(a1 + 1/(a2 + ...)).
  double pPrev = 1.0, qPrev = 0.0, p = std::floor(x), q = 1.0;
  double rest = x - p;
  for (int step = 0; step < 64; ++step) {
    if (q > maxden) return;
    if (std::fabs(x - p / q) <= limit) {
      num = p;
      den = q;
      return;
    }
    if (rest <= 0.0) return;  // x is exactly p/q; only reached with a negative tolerance
    const double inverse = 1.0 / rest;
    const double term = std::floor(inverse);
    rest = inverse - term;
    const double pNext = term * p + pPrev, qNext = term * q + qPrev;
    pPrev = p;
    qPrev = q;
    p = pNext;
    q = qNext;
  }
}

void FBOUND(double step, double x, int32_t, int32_t& code, double& result) {
  if (!(step > 0.0) || !std::isfinite(x)) {
    code = 1;
    result = x;
    return;
  }
  code = 0;
  result = std::floor(x / step + 1.0e-9) * step;
}

}  // namespace host
