// The design accumulators of logistic regression and the matrix its redundancy search sweeps.
//
// YNRACC keeps running weighted means and centred cross products (West's update), which stay
// accurate when a column's mean is large against its spread. XTRUNC turns them into a matrix
// whose sweep gives, at the same time, dependency coefficients in the units of the data and
// a scale-free residual on the diagonal:
//  - a listed column of ones (the constant) gets row (1, means...) and zeros below its
//    diagonal, so that sweeping it leaves exactly the centred moments of the other columns
//    and its own row collects mean_q - sum b_k mean_k, the constant of each dependency;
//  - every other row is divided by its column's spread (the centred variance when the
//    constant is listed, else the uncentred mean square). Dividing rows leaves the swept
//    coefficients B_PP^-1 B_Pq unchanged and turns the diagonal residual into 1 - R^2.
// The matrix is therefore not symmetric, and LSWEEP sweeps all of it.
#include <algorithm>
#include <cstdint>

#include "host/kernels.h"

namespace host {

void YNRACC(double* means, double* scratch, double* cross, double totalBefore, double*,
            const double* x, int32_t n, double w) {
  if (n < 1 || !(w > 0.0)) return;
  if (!(totalBefore > 0.0)) {  // the first row that carries weight starts the sums
    std::copy(x, x + n, means);
    std::fill(scratch, scratch + n, 0.0);
    std::fill(cross, cross + packedIndex(n, n) + 1, 0.0);
    return;
  }
  const double total = totalBefore + w;
  for (int32_t i = 0; i < n; ++i) scratch[i] = x[i] - means[i];
  const double toMean = w / total;
  for (int32_t i = 0; i < n; ++i) means[i] += toMean * scratch[i];
  const double toCross = w * totalBefore / total;
  int64_t pos = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double di = toCross * scratch[i];
    for (int32_t j = 0; j <= i; ++j) cross[pos++] += di * scratch[j];
  }
}

void combineCrossProducts(double* means, double* cross, double total, const double* meansB,
                          const double* crossB, double totalB, int32_t n) {
  if (n < 1 || !(totalB > 0.0)) return;
  const int64_t packed = packedIndex(n, n) + 1;
  if (!(total > 0.0)) {
    std::copy(meansB, meansB + n, means);
    std::copy(crossB, crossB + packed, cross);
    return;
  }
  const double sum = total + totalB;
  const double toMean = totalB / sum;
  const double toCross = total * totalB / sum;
  int64_t pos = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double di = toCross * (meansB[i] - means[i]);
    for (int32_t j = 0; j <= i; ++j, ++pos) cross[pos] += crossB[pos] + di * (meansB[j] - means[j]);
  }
  for (int32_t i = 0; i < n; ++i) means[i] += toMean * (meansB[i] - means[i]);
}

void XTRUNC(const double* means, double*, const double* cross, double totalWeight, int32_t n,
            double* work, const int32_t* columns) {
  if (n < 1) return;
  auto cell = [&](int32_t a, int32_t b) -> double& {
    return work[static_cast<int64_t>(b - 1) * n + (a - 1)];
  };
  std::fill(work, work + static_cast<int64_t>(n) * n, 0.0);
  if (!(totalWeight > 0.0)) return;  // no weighted case: nothing is estimable
  auto mean = [&](int32_t a) { return means[columns[a - 1] - 1]; };
  auto moment = [&](int32_t a, int32_t b) {  // centred, per unit of weight
    return cross[packedIndex(columns[a - 1], columns[b - 1])] / totalWeight;
  };
  int32_t constant = 0;
  for (int32_t a = 1; a <= n && constant == 0; ++a)
    if (mean(a) == 1.0 && moment(a, a) == 0.0) constant = a;

  for (int32_t a = 1; a <= n; ++a) {
    if (a == constant) {
      for (int32_t b = 1; b <= n; ++b) cell(a, b) = b == a ? 1.0 : mean(b);
      continue;
    }
    auto raw = [&](int32_t b) {
      return constant != 0 ? moment(a, b) : moment(a, b) + mean(a) * mean(b);
    };
    const double spread = raw(a) > 0.0 ? raw(a) : 1.0;
    for (int32_t b = 1; b <= n; ++b) cell(a, b) = b == constant ? 0.0 : raw(b) / spread;
  }
}

void LSWEEP(double* matrix, int32_t n, int32_t k) { sweepSquare(matrix, n, n, k); }

}  // namespace host
