// Times the packed-triangle sweep LTRSWP over every pivot of an order-n positive definite
// matrix against a plain triple loop doing the same sweep on the full n x n matrix.
// Usage: sweep_bench [n=500] [repeats=5]. Prints the best time of each and their ratio.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/kernels.h"

namespace {

// A well-conditioned symmetric positive definite matrix, column-major.
std::vector<double> testMatrix(int32_t n) {
  std::vector<double> a(static_cast<size_t>(n) * n);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i)
      a[j * n + i] = i == j ? n + 1.0 : 1.0 / (1.0 + std::abs(i - j)) * std::cos(0.1 * (i + j));
  return a;
}

// The reference: the same sweep written as the textbook triple loop over the full matrix.
void plainSweepAll(std::vector<double>& a, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    const double d = a[k * n + k];
    for (int32_t j = 0; j < n; ++j)
      if (j != k) a[j * n + k] /= d;
    for (int32_t j = 0; j < n; ++j) {
      if (j == k) continue;
      for (int32_t i = 0; i < n; ++i)
        if (i != k) a[j * n + i] -= a[k * n + i] * a[j * n + k];
    }
    for (int32_t i = 0; i < n; ++i)
      if (i != k) a[k * n + i] = -a[k * n + i] / d;
    a[k * n + k] = 1.0 / d;
  }
}

template <class Work>
double bestSeconds(int repeats, Work work) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t n = argc > 1 ? std::atoi(argv[1]) : 500;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::vector<double> full = testMatrix(n);
  std::vector<double> tri;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j <= i; ++j) tri.push_back(full[j * n + i]);

  double check = 0.0;
  const double packedTime = bestSeconds(repeats, [&] {
    std::vector<double> t = tri;
    std::vector<int32_t> set(2 + n / 32, 0);
    set[0] = n;
    for (int32_t k = 1; k <= n; ++k) host::LTRSWP(n, t.data(), k, set.data());
    check = t[0];
  });
  double checkPlain = 0.0;
  const double plainTime = bestSeconds(repeats, [&] {
    std::vector<double> a = full;
    plainSweepAll(a, n);
    checkPlain = a[0];
  });
  std::printf("order %d: LTRSWP all pivots %.4f s, plain full-matrix triple loop %.4f s, "
              "ratio %.2f (inverse(1,1) %.12g vs %.12g)\n",
              n, packedTime, plainTime, packedTime / plainTime, check, checkPlain);
  return 0;
}
