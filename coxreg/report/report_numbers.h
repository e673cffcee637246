// Numbers as the Cox tables print them: a value that is not finite is shown as missing, never
// as a number, and significances are the single-precision chi-square tails widened.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/prob.h"

namespace cox {

inline double shownValue(double v) { return std::isfinite(v) ? v : host::CMNGLB.sysmis; }

// LineAppendReal of the value, a non-finite one as the system-missing value.
inline void appendNumber(std::span<char> line, double v, int32_t width, int32_t decimals,
                         double limit) {
  velkreg::LineAppendReal(line, shownValue(v), width, decimals, limit);
}

// Upper-tail significance of a chi-square, as a double.
inline double chiSquareSig(double chisq, int32_t df) {
  return host::widen4(host::SIGCHI(chisq, df));
}

// exp(x), or the system-missing value from 709 on (where exp overflows).
inline double expOrMissing(double x) { return x < 709.0 ? std::exp(x) : host::CMNGLB.sysmis; }

}  // namespace cox
