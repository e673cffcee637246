// The Kalbfleisch-Prentice conditional survival of an event time with tied events.
#include <cmath>

#include "coxreg/baseline/baseline.h"
#include "host/blocks.h"

namespace cox {
namespace {

constexpr double kLogFloor = -708.0;  // exp(-708) is near the bottom of the double range
constexpr int32_t kNewtonSteps = 100;
constexpr int32_t kBisectionSteps = 400;

// f(u) = sum_j wtheta_j / (1 - exp(u theta_j)) - S, increasing in u on (-inf, 0).
double equation(int32_t n, double S, const double* theta, const double* wtheta, double u) {
  double f = -S;
  for (int32_t j = 0; j < n; ++j) f += wtheta[j] / -std::expm1(u * theta[j]);
  return f;
}

double slope(int32_t n, const double* theta, const double* wtheta, double u) {
  double g = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const double one = -std::expm1(u * theta[j]);
    g += wtheta[j] * theta[j] * std::exp(u * theta[j]) / (one * one);
  }
  return g;
}

// The root by bisection of u in (-708, 0), relative to the tolerance.
bool bisect(int32_t n, double S, const double* theta, const double* wtheta, double tolerance,
            double& u) {
  double lo = kLogFloor, hi = 0.0;
  if (!(equation(n, S, theta, wtheta, lo) < 0.0)) return false;  // survival 0 at this time
  for (int32_t step = 0; step < kBisectionSteps; ++step) {
    const double mid = 0.5 * (lo + hi);
    if (mid == lo || mid == hi) break;
    if (equation(n, S, theta, wtheta, mid) < 0.0)
      lo = mid;
    else
      hi = mid;
    if (hi - lo <= tolerance * std::fabs(hi) * 0.5) break;
  }
  u = 0.5 * (lo + hi);
  return true;
}

}  // namespace

void CxSolveLogAlpha(int32_t n, double D, double S, const double* theta, const double* wtheta,
                     double tolerance, double& u, bool& newtonSettled) {
  const double mchbig = host::CMNMCH.mchbig;
  newtonSettled = true;
  double sumEvents = 0.0;
  for (int32_t j = 0; j < n; ++j) sumEvents += wtheta[j];
  if (!(D > 0.0) || !(S > 0.0) || !(sumEvents < S)) {  // everyone at risk fails: survival 0
    u = -mchbig;
    return;
  }
  double current = -D / S;
  for (int32_t step = 0; step < kNewtonSteps; ++step) {
    const double next = current - equation(n, S, theta, wtheta, current) /
                                      slope(n, theta, wtheta, current);
    if (!std::isfinite(next)) break;
    if (next <= kLogFloor || next >= 0.0) {
      u = -mchbig;
      return;
    }
    if (std::fabs((next - current) / current) <= tolerance) {
      u = next;
      return;
    }
    current = next;
  }
  newtonSettled = false;
  if (!bisect(n, S, theta, wtheta, tolerance, u)) u = -mchbig;
}

}  // namespace cox
