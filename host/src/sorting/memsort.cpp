// In-memory sorts of plain arrays.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "host/memsort.h"

namespace host {
namespace {

// Ascending order with every NaN last, a strict weak order on all values.
template <class Real>
bool numbersFirst(Real a, Real b) {
  // NaN precedes nothing, and two NaNs count as equivalent. A plain a < b would break the ordering
  // std::sort requires once a NaN appears.
  if (std::isnan(a)) return false;
  return std::isnan(b) || a < b;
}

}  // namespace

void SRTL(double* x, int32_t n) {
  if (n > 1) std::sort(x, x + n, numbersFirst<double>);
}

void SRTR(float* x, int32_t n) {
  if (n > 1) std::sort(x, x + n, numbersFirst<float>);
}

void SRTI1(int32_t* keys, int32_t n, int32_t* companion) {
  if (n < 2) return;
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Positions are sorted so that both arrays can follow one order. Keys {3, 1, 3} with companions
  // {7, 8, 9} give order {1, 0, 2}, then {1, 3, 3} and {8, 7, 9}.
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return keys[a] < keys[b]; });
  std::vector<int32_t> sortedKeys(n), sortedCompanion(n);
  // Gathering into copies keeps entries from being overwritten before they are read.
  for (int32_t i = 0; i < n; ++i) {
    sortedKeys[i] = keys[order[i]];
    sortedCompanion[i] = companion[order[i]];
  }
  std::copy(sortedKeys.begin(), sortedKeys.end(), keys);
  std::copy(sortedCompanion.begin(), sortedCompanion.end(), companion);
}

}  // namespace host
