// Combination counts and tables of the term builder.
#include <limits>

#include "dialogs/terms/terms.h"

namespace velkdlg {
using namespace host::dlg;

namespace {
// Far above any count whose table could pass the size limit, and far from int64 overflow.
constexpr int64_t kSaturated = int64_t{1} << 40;
}  // namespace

int64_t Binomial(int32_t n, int32_t k) {
  if (k < 0 || n < 0 || k > n) return 0;
  if (k > n - k) k = n - k;
  // 64-bit and saturated: a 32-bit count wraps for a few hundred variables and would let a
  // wrongly sized table through the limit test.
  int64_t c = 1;
  for (int32_t i = 0; i < k; ++i) {
    int64_t factor = n - i;
    if (c > kSaturated / factor) return kSaturated;
    c = c * factor / (i + 1);
  }
  return c;
}

std::vector<int16_t> CombAll(int32_t k, int32_t n) {
  int64_t count = Binomial(n, k);
  if (count == 0 || k <= 0) {
    MgrInternalErrorBox(2165);
    return {};
  }
  if (count * k * 2 >= kCombinationTableLimit) {
    MgrInternalErrorBox(2129);
    return {};
  }
  std::vector<int16_t> table;
  table.reserve(static_cast<size_t>(count * k));
  std::vector<int32_t> place(static_cast<size_t>(k));
  for (int32_t i = 0; i < k; ++i) place[static_cast<size_t>(i)] = i;
  for (;;) {
    for (int32_t v : place) table.push_back(static_cast<int16_t>(v));
    int32_t i = k - 1;
    while (i >= 0 && place[static_cast<size_t>(i)] >= n - k + i) --i;
    if (i < 0) break;
    ++place[static_cast<size_t>(i)];
    for (int32_t j = i + 1; j < k; ++j) place[static_cast<size_t>(j)] = place[static_cast<size_t>(j - 1)] + 1;
  }
  return table;
}

}  // namespace velkdlg
