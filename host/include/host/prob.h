// Probabilities of the chi-square and normal distributions. Results that cannot be computed
// are the missing value of the result's type (sysmis4 for float results, sysmis for double).
// host::widen4 (blocks.h) widens a float result to double, sysmis4 to sysmis.
#pragma once

#include <cstdint>

namespace host {

// Upper-tail chi-square probability of x on df degrees of freedom, as a 4-byte real:
// 1 for x <= 0 (df >= 0), 0 for x > 0 on 0 df, sysmis4 for df < 0 or x NaN.
float SIGCHI(double x, int32_t df);
// Standard normal quantile of p, as a 4-byte real; sysmis4 unless 0 < p < 1.
float CNPER(double p);
// Lower-tail chi-square probability of x on a real df: 0 for x <= 0, 1 for x > 0 and df <= 0,
// sysmis for a NaN argument.
double PRBCHI(double x, double df);

}  // namespace host
