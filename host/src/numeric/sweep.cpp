// The sweep family over packed lower triangles.
//
// The triangle stores a matrix M that need not be symmetric: L(r, c) = M(r, c) for r >= c,
// and M(c, r) = +M(r, c) when r and c have the same swept status, -M(r, c) otherwise. The
// swept status of each index is its membership in the caller's column set. With that rule
// one sweep is a rank-one update of the stored triangle, row by row over contiguous memory.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/kernels.h"

namespace host {
namespace {

// Host integer set layout: cell 1 the capacity, member v in bit (v-1)%32 of cell 2+(v-1)/32.
bool inSet(const int32_t* set, int32_t v) {
  if (v < 1 || v > set[0]) return false;
  const auto word = static_cast<uint32_t>(set[1 + (v - 1) / 32]);
  return ((word >> ((v - 1) % 32)) & 1u) != 0;
}

void toggleInSet(int32_t* set, int32_t v) {
  if (v < 1 || v > set[0]) return;
  auto word = static_cast<uint32_t>(set[1 + (v - 1) / 32]);
  word ^= 1u << ((v - 1) % 32);
  set[1 + (v - 1) / 32] = static_cast<int32_t>(word);
}

// 0-based offset of row i's first element (i 1-based).
inline int64_t rowStart(int32_t i) { return packedIndex(i, 1); }

}  // namespace

void LTRSWP(int32_t n, double* a, int32_t k, int32_t* set) {
  if (k < 1 || k > n) return;
  double* rowK = a + rowStart(k);
  const double d = rowK[k - 1];
  if (d == 0.0) {
    // An aliased column: it drops out of every later product and the diagonal stays 0.
    std::fill(rowK, rowK + k - 1, 0.0);
    for (int32_t i = k + 1; i <= n; ++i) a[rowStart(i) + k - 1] = 0.0;
    toggleInSet(set, k);
    return;
  }
  // g: the stored row/column k; h: the pivot row as it multiplies each stored row;
  // coef: the multiplier of each row (the stored value with the sign rule applied).
  std::vector<double> g(static_cast<size_t>(n) + 1), h(g.size()), coef(g.size());
  const bool kSwept = inSet(set, k);
  for (int32_t i = 1; i <= n; ++i) {
    if (i == k) continue;
    const double gi = i < k ? rowK[i - 1] : a[rowStart(i) + k - 1];
    const double sign = inSet(set, i) == kSwept ? 1.0 : -1.0;
    g[i] = gi;
    h[i] = (i < k ? gi : sign * gi) / d;
    coef[i] = i < k ? sign * gi : gi;
  }
  for (int32_t i = 1; i <= n; ++i) {
    if (i == k || coef[i] == 0.0) continue;
    double* row = a + rowStart(i);
    const double c = coef[i];
    const double* hp = h.data() + 1;  // hp[j-1] == h[j]
    const int32_t below = std::min(i, k - 1);
    for (int32_t j = 0; j < below; ++j) row[j] -= c * hp[j];
    for (int32_t j = k; j < i; ++j) row[j] -= c * hp[j];
  }
  for (int32_t j = 1; j < k; ++j) rowK[j - 1] = g[j] / d;
  for (int32_t i = k + 1; i <= n; ++i) a[rowStart(i) + k - 1] = -g[i] / d;
  rowK[k - 1] = 1.0 / d;
  toggleInSet(set, k);
}

void LTRSV(int32_t n, const double* a, const double* x, double* y) {
  std::fill(y, y + std::max(n, 0), 0.0);
  for (int32_t i = 1; i <= n; ++i) {
    const double* row = a + rowStart(i);
    double sum = 0.0;
    for (int32_t j = 1; j < i; ++j) {
      sum += row[j - 1] * x[j - 1];
      y[j - 1] += row[j - 1] * x[i - 1];
    }
    y[i - 1] += sum + row[i - 1] * x[i - 1];
  }
}

double LTRVSV(int32_t n, const double* x, const double* a) {
  double total = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    const double* row = a + rowStart(i);
    double off = 0.0;
    for (int32_t j = 1; j < i; ++j) off += row[j - 1] * x[j - 1];
    total += x[i - 1] * (2.0 * off + row[i - 1] * x[i - 1]);
  }
  return total;
}

namespace {

// Copies the packed sub-triangle of the listed indexes (ascending) into b.
void extractTriangle(const double* a, const std::vector<int32_t>& list, double* b) {
  int64_t pos = 0;
  for (size_t r = 0; r < list.size(); ++r)
    for (size_t c = 0; c <= r; ++c) b[pos++] = a[packedIndex(list[r], list[c])];
}

std::vector<int32_t> membersInRange(const int32_t* set, int32_t first, int32_t last) {
  std::vector<int32_t> list;
  for (int32_t v = std::max(first, 1); v <= last; ++v)
    if (inSet(set, v)) list.push_back(v);
  return list;
}

}  // namespace

void LTRXTR(const double* a, const int32_t* set, int32_t first, int32_t last, int32_t& k,
            double* b) {
  const std::vector<int32_t> list = membersInRange(set, first, last);
  k = static_cast<int32_t>(list.size());
  extractTriangle(a, list, b);
}

void LTRXTC(const double* a, int32_t first, int32_t last, double* b) {
  std::vector<int32_t> list;
  for (int32_t v = std::max(first, 1); v <= last; ++v) list.push_back(v);
  extractTriangle(a, list, b);
}

void VCTXTR(const double* x, const int32_t* set, int32_t first, int32_t last, int32_t& k,
            double* y) {
  const std::vector<int32_t> list = membersInRange(set, first, last);
  k = static_cast<int32_t>(list.size());
  for (size_t i = 0; i < list.size(); ++i) y[i] = x[list[i] - 1];
}

}  // namespace host
