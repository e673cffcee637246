// Chi-square and normal probabilities on Boost.Math, with a policy that reports every error
// as a NaN (mapped to the missing value) instead of throwing, and lets tiny results underflow
// quietly towards 0.
#include <cmath>
#include <cstdint>

#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include "host/blocks.h"
#include "host/prob.h"

namespace host {
namespace {

namespace bmp = boost::math::policies;
using QuietPolicy =
    bmp::policy<bmp::domain_error<bmp::ignore_error>, bmp::pole_error<bmp::ignore_error>,
                bmp::overflow_error<bmp::ignore_error>,
                bmp::underflow_error<bmp::ignore_error>,
                bmp::denorm_error<bmp::ignore_error>,
                bmp::evaluation_error<bmp::ignore_error>,
                bmp::rounding_error<bmp::ignore_error>,
                bmp::indeterminate_result_error<bmp::ignore_error>,
                bmp::promote_double<false>>;

float toFloatOrMissing(double v) {
  return std::isfinite(v) ? static_cast<float>(v) : kSysmis4;
}

}  // namespace

float SIGCHI(double x, int32_t df) {
  if (std::isnan(x) || df < 0) return kSysmis4;
  if (x <= 0.0) return 1.0f;
  if (df == 0 || std::isinf(x)) return 0.0f;
  return toFloatOrMissing(boost::math::gamma_q(0.5 * df, 0.5 * x, QuietPolicy()));
}

float CNPER(double p) {
  if (!(p > 0.0 && p < 1.0)) return kSysmis4;
  return toFloatOrMissing(-M_SQRT2 * boost::math::erfc_inv(2.0 * p, QuietPolicy()));
}

double PRBCHI(double x, double df) {
  if (std::isnan(x) || std::isnan(df)) return kSysmis;
  if (x <= 0.0) return 0.0;
  if (df <= 0.0 || std::isinf(x)) return 1.0;
  const double p = boost::math::gamma_p(0.5 * df, 0.5 * x, QuietPolicy());
  return std::isfinite(p) ? p : kSysmis;
}

}  // namespace host
