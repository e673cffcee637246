// The 8-character labels of every factor level, shared by the loglinear procedures.
#include <algorithm>
#include <cstddef>

#include "host/dict.h"
#include "host/editing.h"
#include "loglinear/shared/ll_shared.h"

namespace llshared {

// Fills one block of maxlev 8-character labels per factor from the dictionary's value labels; a
// level whose field stays blank or null gets its value as a number instead.
void LlFactorLevelLabels(host::WorkArea& wa, std::span<char> labels, const LlFactorTable& t) {
  constexpr int32_t kWidth = 8;
  const auto need = static_cast<size_t>(t.maxlev) * static_cast<size_t>(t.nfac) * kWidth;
  // A buffer too small for all factors leaves labels untouched, without an error.
  if (t.maxlev <= 0 || t.nfac <= 0 || labels.size() < need) return;
  for (int32_t f = 1; f <= t.nfac; ++f) {
    const auto i = static_cast<size_t>(f - 1);
    const int32_t n = std::min(t.nlev[i], t.maxlev);
    std::span<char> column =
        labels.subspan(i * static_cast<size_t>(t.maxlev) * kWidth,
                       static_cast<size_t>(t.maxlev) * kWidth);
    host::DICGET(wa, t.facvar[i]);
    // VLBINT is given no variable, so DICGET must come first. Level k stands for value loff + k:
    // with loff 2, level 1 is value 3.
    host::VLBINT(wa, t.loff[i] + 1, n, column, kWidth);
    for (int32_t k = 1; k <= n; ++k) {
      std::span<char> label = column.subspan(static_cast<size_t>(k - 1) * kWidth, kWidth);
      if (std::all_of(label.begin(), label.end(), [](char c) { return c == ' ' || c == 0; }))
        host::ENCDIN(t.loff[i] + k, label);
    }
  }
}

}  // namespace llshared
