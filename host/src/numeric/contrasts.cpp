// Contrast builders. Each closed form below is the coding matrix of its contrasts: columns
// 2..k of inverse([1'/k ; L]) for the contrast rows L (indicator coding excepted).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/contrasts.h"

namespace host {
namespace {

inline double& cell(double* c, int32_t ld, int32_t i, int32_t j) {
  return c[static_cast<int64_t>(j - 1) * ld + (i - 1)];
}

// Fills every cell (i, j) of the k x (k-1) matrix with value(i, j).
template <class Value>
void fillCoding(int32_t k, double* c, int32_t ld, Value value) {
  for (int32_t j = 1; j < k; ++j)
    for (int32_t i = 1; i <= k; ++i) cell(c, ld, i, j) = value(i, j);
}

// The category that column j stands for when `ref` has no column.
inline int32_t categoryOfColumn(int32_t j, int32_t ref) { return j < ref ? j : j + 1; }

inline bool validReference(int32_t k, int32_t ref) { return ref >= 1 && ref <= k; }

// Difference coding: column j contrasts category j+1 with categories 1..j.
double differenceCell(int32_t i, int32_t j) {
  if (i <= j) return -1.0 / (j + 1);
  return i == j + 1 ? static_cast<double>(j) / (j + 1) : 0.0;
}

}  // namespace

void CTRDEV(int32_t k, double* c, int32_t ld, int32_t ref, int32_t, int32_t, int32_t) {
  if (!validReference(k, ref)) return;
  fillCoding(k, c, ld, [&](int32_t i, int32_t j) {
    if (i == ref) return -1.0;
    return i == categoryOfColumn(j, ref) ? 1.0 : 0.0;
  });
}

void CTRSMP(int32_t k, double* c, int32_t ld, int32_t ref, int32_t, int32_t, int32_t) {
  if (!validReference(k, ref)) return;
  const double mean = 1.0 / k;
  fillCoding(k, c, ld, [&](int32_t i, int32_t j) {
    return (i == categoryOfColumn(j, ref) ? 1.0 : 0.0) - mean;
  });
}

void CTRIND(int32_t k, double* c, int32_t ld, int32_t ref, int32_t, int32_t) {
  if (!validReference(k, ref)) return;
  fillCoding(k, c, ld,
             [&](int32_t i, int32_t j) { return i == categoryOfColumn(j, ref) ? 1.0 : 0.0; });
}

void CTRDIF(int32_t k, double* c, int32_t ld, int32_t, int32_t, int32_t) {
  fillCoding(k, c, ld, differenceCell);
}

void CTRHEL(int32_t k, double* c, int32_t ld, int32_t, int32_t, int32_t) {
  // Helmert is difference coding read from the last category backwards.
  fillCoding(k, c, ld,
             [&](int32_t i, int32_t j) { return differenceCell(k + 1 - i, k - j); });
}

void CTRREB(int32_t k, double* c, int32_t ld, int32_t) {
  fillCoding(k, c, ld, [&](int32_t i, int32_t j) {
    return i <= j ? static_cast<double>(k - j) / k : -static_cast<double>(j) / k;
  });
}

void CTRRPT(int32_t k, double* c, int32_t ld, int32_t opt1, int32_t, int32_t) {
  CTRREB(k, c, ld, opt1);
}

void CTROPL(int32_t k, double* c, int32_t ld, const double* metric, double*, int32_t, int32_t,
            int32_t) {
  if (k < 2) return;
  // Gram-Schmidt (twice, for accuracy) on the powers of the centred, scaled metric; each
  // column is the part of its power orthogonal to the lower ones, normalised, which fixes
  // its sign so that the leading coefficient is positive.
  double mean = 0.0;
  for (int32_t i = 0; i < k; ++i) mean += metric[i];
  mean /= k;
  double scale = 0.0;
  for (int32_t i = 0; i < k; ++i) scale = std::max(scale, std::fabs(metric[i] - mean));
  if (scale == 0.0) scale = 1.0;
  std::vector<double> y(k);
  for (int32_t i = 0; i < k; ++i) y[i] = (metric[i] - mean) / scale;

  std::vector<std::vector<double>> basis;  // orthonormal columns of degree 0..d
  basis.emplace_back(k, 1.0 / std::sqrt(static_cast<double>(k)));
  std::vector<double> power(k, 1.0);
  for (int32_t degree = 1; degree < k; ++degree) {
    for (int32_t i = 0; i < k; ++i) power[i] *= y[i];
    std::vector<double> v = power;
    double before = 0.0;
    for (double x : v) before += x * x;
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& q : basis) {
        double dot = 0.0;
        for (int32_t i = 0; i < k; ++i) dot += q[i] * v[i];
        for (int32_t i = 0; i < k; ++i) v[i] -= dot * q[i];
      }
    double norm = 0.0;
    for (double x : v) norm += x * x;
    // A residual at rounding level means the metric has fewer than degree+1 distinct values.
    const bool degenerate = !(norm > 1.0e-24 * before);
    norm = std::sqrt(norm);
    for (int32_t i = 0; i < k; ++i) {
      v[i] = degenerate ? 0.0 : v[i] / norm;
      cell(c, ld, i + 1, degree) = v[i];
    }
    basis.push_back(std::move(v));
  }
}

void CTRSPE(int32_t km1, const double* rows, int32_t k, int32_t ld, double* c, double*,
            int32_t*, int32_t& status) {
  status = 0;
  if (km1 < 1) return;
  status = 1;
  if (k != km1 + 1) return;
  // Solve A X = [0 ; I] with A = [1'/k ; L] by elimination with partial pivoting.
  const int32_t n = k, m = k - 1;
  std::vector<double> a(static_cast<size_t>(n) * n), x(static_cast<size_t>(n) * m, 0.0);
  auto A = [&](int32_t i, int32_t j) -> double& { return a[(j - 1) * n + (i - 1)]; };
  auto X = [&](int32_t i, int32_t j) -> double& { return x[(j - 1) * n + (i - 1)]; };
  double largest = 0.0;
  for (int32_t j = 1; j <= n; ++j) {
    A(1, j) = 1.0 / k;
    for (int32_t i = 2; i <= n; ++i) A(i, j) = rows[(j - 1) * km1 + (i - 2)];
    for (int32_t i = 1; i <= n; ++i) {
      if (!std::isfinite(A(i, j))) return;
      largest = std::max(largest, std::fabs(A(i, j)));
    }
  }
  for (int32_t j = 1; j <= m; ++j) X(j + 1, j) = 1.0;
  const double tiny = 1.0e-12 * largest;
  for (int32_t p = 1; p <= n; ++p) {
    int32_t best = p;
    for (int32_t i = p + 1; i <= n; ++i)
      if (std::fabs(A(i, p)) > std::fabs(A(best, p))) best = i;
    if (!(std::fabs(A(best, p)) > tiny)) return;
    if (best != p) {
      for (int32_t j = 1; j <= n; ++j) std::swap(A(p, j), A(best, j));
      for (int32_t j = 1; j <= m; ++j) std::swap(X(p, j), X(best, j));
    }
    for (int32_t i = p + 1; i <= n; ++i) {
      const double f = A(i, p) / A(p, p);
      if (f == 0.0) continue;
      for (int32_t j = p; j <= n; ++j) A(i, j) -= f * A(p, j);
      for (int32_t j = 1; j <= m; ++j) X(i, j) -= f * X(p, j);
    }
  }
  for (int32_t j = 1; j <= m; ++j)
    for (int32_t i = n; i >= 1; --i) {
      double v = X(i, j);
      for (int32_t l = i + 1; l <= n; ++l) v -= A(i, l) * X(l, j);
      X(i, j) = v / A(i, i);
    }
  for (int32_t j = 1; j <= m; ++j)
    for (int32_t i = 1; i <= n; ++i) cell(c, ld, i, j) = X(i, j);
  status = 0;
}

}  // namespace host
