// Register-blocked kernels: four columns against two at a time, with four partial sums per
// pair, so that the compiler keeps the sums in vector registers instead
// of waiting on one running total.
#include "loglinear/fit/ll_gram.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VELK_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELK_VECTOR_CLONES
#endif

namespace loglinear {

namespace {

inline size_t pk0(int32_t k, int32_t l) {  // 0-based (k, l), l <= k
  return static_cast<size_t>(k) * static_cast<size_t>(k + 1) / 2 + static_cast<size_t>(l);
}

constexpr int32_t kRows = 4;  // columns k of a tile
constexpr int32_t kCols = 2;  // columns l of a tile (the loop of tile() names both)

constexpr int32_t kLanes = 4;  // partial sums per pair, over rows r with the same r % 4

// Four doubles, one per partial sum; GCC and Clang map it onto the widest vector
// registers the function is compiled for.
typedef double Lanes __attribute__((vector_size(kLanes * sizeof(double))));
// The same, read from any double's address (the columns start where a block of cells does).
typedef double LanesAt __attribute__((vector_size(kLanes * sizeof(double)), aligned(sizeof(double))));

// s[i][j] = column (k0 + i) . column (l0 + j) over the len rows, for a full tile.
VELK_VECTOR_CLONES void tile(const double* g, int32_t ld, int32_t len, int32_t k0, int32_t l0,
                             double s[kRows][kCols]) {
  Lanes part[kRows][kCols] = {};
  const double* a[kRows];
  const double* b[kCols];
  for (int32_t i = 0; i < kRows; ++i) a[i] = g + static_cast<size_t>(k0 + i) * ld;
  for (int32_t j = 0; j < kCols; ++j) b[j] = g + static_cast<size_t>(l0 + j) * ld;
  int32_t r = 0;
  for (; r + kLanes <= len; r += kLanes) {
    const Lanes b0 = *reinterpret_cast<const LanesAt*>(b[0] + r);
    const Lanes b1 = *reinterpret_cast<const LanesAt*>(b[1] + r);
    for (int32_t i = 0; i < kRows; ++i) {
      const Lanes ai = *reinterpret_cast<const LanesAt*>(a[i] + r);
      part[i][0] += ai * b0;
      part[i][1] += ai * b1;
    }
  }
  for (int32_t i = 0; i < kRows; ++i)
    for (int32_t j = 0; j < kCols; ++j) {
      double t = (part[i][j][0] + part[i][j][1]) + (part[i][j][2] + part[i][j][3]);
      for (int32_t q = r; q < len; ++q) t += a[i][q] * b[j][q];
      s[i][j] = t;
    }
}

// The same sum for one pair, in the same order as tile().
inline double pair(const double* x, const double* y, int32_t len) {
  double part[kLanes] = {};
  int32_t r = 0;
  for (; r + kLanes <= len; r += kLanes)
    for (int32_t v = 0; v < kLanes; ++v) part[v] += x[r + v] * y[r + v];
  double t = (part[0] + part[1]) + (part[2] + part[3]);
  for (int32_t q = r; q < len; ++q) t += x[q] * y[q];
  return t;
}

}  // namespace

void LlAddCrossProducts(const double* g, int32_t ld, int32_t len, int32_t ncol,
                        std::span<double> packed) {
  const int32_t fullK = ncol - ncol % kRows;
  for (int32_t k0 = 0; k0 < fullK; k0 += kRows) {
    // Pairs with l below the tile's first column, in full tiles; the rest one by one.
    int32_t l0 = 0;
    for (; l0 + kCols <= k0; l0 += kCols) {
      double s[kRows][kCols];
      tile(g, ld, len, k0, l0, s);
      for (int32_t i = 0; i < kRows; ++i)
        for (int32_t j = 0; j < kCols; ++j) packed[pk0(k0 + i, l0 + j)] += s[i][j];
    }
    for (int32_t i = 0; i < kRows; ++i) {
      const int32_t k = k0 + i;
      for (int32_t l = l0; l <= k; ++l)
        packed[pk0(k, l)] += pair(g + static_cast<size_t>(k) * ld, g + static_cast<size_t>(l) * ld, len);
    }
  }
  for (int32_t k = fullK; k < ncol; ++k)
    for (int32_t l = 0; l <= k; ++l)
      packed[pk0(k, l)] += pair(g + static_cast<size_t>(k) * ld, g + static_cast<size_t>(l) * ld, len);
}

VELK_VECTOR_CLONES void LlRowQuadraticForms(const double* g, int32_t ld, int32_t len, int32_t ncol,
                         std::span<const double> packed, double* h) {
  // h = sum over k of d_k (C_kk d_k + 2 sum_{l<k} C_kl d_l): per row of C, a combination of
  // the columns of G below it, four rows of C at a time so that each column is read once
  // for four.
  std::fill(h, h + len, 0.0);
  constexpr int32_t kBlock = 4;
  double u[kBlock][256];
  for (int32_t first = 0; first < len; first += 256) {
    const int32_t n = std::min<int32_t>(256, len - first);
    for (int32_t k0 = 0; k0 < ncol; k0 += kBlock) {
      const int32_t nk = std::min(kBlock, ncol - k0);
      for (int32_t i = 0; i < nk; ++i) std::fill(u[i], u[i] + n, 0.0);
      for (int32_t l = 0; l < k0; ++l) {
        const double* d = g + static_cast<size_t>(l) * ld + first;
        for (int32_t i = 0; i < nk; ++i) {
          const double c = packed[pk0(k0 + i, l)];
          double* ui = u[i];
          for (int32_t r = 0; r < n; ++r) ui[r] += c * d[r];
        }
      }
      // Within the block: the columns of G below each row of C, then its diagonal.
      for (int32_t i = 0; i < nk; ++i) {
        const int32_t k = k0 + i;
        for (int32_t l = k0; l < k; ++l) {
          const double c = packed[pk0(k, l)];
          const double* d = g + static_cast<size_t>(l) * ld + first;
          for (int32_t r = 0; r < n; ++r) u[i][r] += c * d[r];
        }
        const double ckk = packed[pk0(k, k)];
        const double* dk = g + static_cast<size_t>(k) * ld + first;
        for (int32_t r = 0; r < n; ++r) h[first + r] += dk[r] * (2.0 * u[i][r] + ckk * dk[r]);
      }
    }
  }
}

}  // namespace loglinear
