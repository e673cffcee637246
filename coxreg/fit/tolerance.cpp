// The tolerance of a design column against the columns already swept: the smaller of its own
// tolerance and those the swept columns would have once it joins them.
#include <algorithm>

#include "coxreg/fit/fit.h"
#include "host/errors.h"
#include "host/kernels.h"
#include "host/sets.h"

namespace cox {

double CXTOL(const double* tri, const double* s, int32_t xcolin, int32_t k) {
  const int32_t n = host::XSTLEN(xcolin);
  if (k < 1) host::ASSERT("k .ge. 1", "CXTOL");
  if (k > n) host::ASSERT("k .le. ncols", "CXTOL");
  if (host::XSTHAS(xcolin, k))
    host::ASSERT(".not.btest(xcolin(ishft(k+63,-5)),iand(k+31,31))", "CXTOL");
  if (k < 1) return 0.0;
  const double dk = tri[host::packedIndex(k, k)];
  if (s[k - 1] <= 0.0 || dk <= 0.0) return 0.0;
  double t = dk / s[k - 1];
  for (int32_t j = 1; j <= n; ++j) {
    if (!host::XSTHAS(xcolin, j)) continue;
    const double a = tri[host::packedIndex(k, j)];
    const double v = (tri[host::packedIndex(j, j)] + a * a / dk) * s[j - 1];
    if (v != 0.0) t = std::min(t, 1.0 / v);
  }
  return t;
}

}  // namespace cox
