// Generating classes, effect enumeration, cell levels and degrees of freedom.
#include "hiloglinear/fit/hl_model.h"

#include <algorithm>

namespace hiloglinear {

int32_t HlBinomial(int32_t n, int32_t k) {
  if (k >= n || k < 1) return 1;
  int64_t r = 1;
  // After step i, r holds C(n - k + i, i), so each division is exact. For n = 5, k = 2 it goes 1 *
  // 4 / 1 = 4, then 4 * 5 / 2 = 10. Dividing before multiplying would truncate.
  for (int32_t i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return static_cast<int32_t>(r);
}

int32_t HlClassOrder(std::span<const int32_t> cls, int32_t nfac) {
  int32_t n = 0;
  while (n < nfac && cls[n] != 0) ++n;
  return n;
}

namespace {
// Whether every factor of the subset lies in class c of excl.
bool insideClass(const int32_t* subset, int32_t r, const int32_t* cls, int32_t nfac) {
  for (int32_t i = 0; i < r; ++i)
    if (std::find(cls, cls + nfac, subset[i]) == cls + nfac) return false;
  return true;
}
}  // namespace

int32_t HlEnumerateEffects(int32_t nfac, int32_t nexcl, std::span<const int32_t> excl,
                           std::span<int32_t> out, std::span<const int32_t> list, int32_t k) {
  int32_t m = 0;
  for (int32_t i = 0; i < nfac; ++i)
    if (list[i] != 0) ++m;
  if (m <= 1) return 0;
  // With m = 4 factors, k = 0 gives the subsets of 3 and k = 2 the single factors; k of m - 1 or
  // more leaves nothing to list.
  const int32_t r = m - k - 1;
  if (r < 1) return 0;
  std::fill(out.begin(), out.begin() + std::min<size_t>(out.size(), size_t(m) * nfac), 0);
  int32_t pos[kMaxOrder] = {};
  for (int32_t j = 0; j < r; ++j) pos[j] = j;
  int32_t count = 0;
  int32_t subset[kMaxOrder];
  for (;;) {
    for (int32_t j = 0; j < r; ++j) subset[j] = list[pos[j]];
    bool skip = false;
    // A subset inside an excluded class is already implied by that class, so it is dropped and
    // count does not move; the rows written to out stay without gaps.
    for (int32_t c = 0; c < nexcl && !skip; ++c)
      skip = insideClass(subset, r, excl.data() + size_t(c) * nfac, nfac);
    if (!skip) {
      int32_t* dst = out.data() + size_t(count) * nfac;
      std::fill(dst, dst + nfac, 0);
      std::copy(subset, subset + r, dst);
      ++count;
    }
    // Colex successor: the first position that can move up without meeting the next one.
    int32_t j = 0;
    while (j < r && pos[j] + 1 >= (j + 1 < r ? pos[j + 1] : m)) ++j;
    if (j == r) break;
    ++pos[j];
    // Everything below the moved position restarts at its lowest value. For m = 4, r = 2 the
    // positions run 01, 02, 12, 03, 13, 23.
    for (int32_t i = 0; i < j; ++i) pos[i] = i;
  }
  return count;
}

void HlRemoveClass(int32_t i, int32_t nfac, int32_t count, std::span<int32_t> out,
                   std::span<int32_t> list) {
  int32_t* at = list.data() + size_t(i - 1) * nfac;
  // The class must be saved before the next copy slides the later rows over it. The freed last row
  // is then zeroed, so that the list still ends in an empty class; the caller lowers its own
  // count.
  std::copy(at, at + nfac, out.data());
  std::copy(at + nfac, list.data() + size_t(count) * nfac, at);
  std::fill(list.data() + size_t(count - 1) * nfac, list.data() + size_t(count) * nfac, 0);
}

void HlAppendClasses(std::span<int32_t> dst, std::span<const int32_t> src, int32_t nfac,
                     int32_t first, int32_t last) {
  for (int32_t j = 0; j <= last - first; ++j)
    std::copy_n(src.data() + size_t(j) * nfac, nfac, dst.data() + size_t(first - 1 + j) * nfac);
}

void HlCellLevels(int64_t index, std::span<int32_t> levels, int32_t nfac,
                  std::span<const int32_t> nlev, bool reversed) {
  // For nlev = {2, 3} and index 5, rest is 4: the last factor gets 4 % 3 + 1 = 2 and the first 1 %
  // 2 + 1 = 2. Reversed, the same index gives levels 1 and 3.
  int64_t rest = index - 1;
  for (int32_t i = 0; i < nfac; ++i) {
    const int32_t f = reversed ? i : nfac - 1 - i;  // fastest first
    levels[f] = static_cast<int32_t>(rest % nlev[f]) + 1;
    rest /= nlev[f];
  }
}

int64_t HlMarginalSizeSum(int32_t nfac, int32_t count, std::span<const int32_t> nlev,
                          std::span<const int32_t> classes) {
  int64_t total = 0;
  for (int32_t c = 0; c < count; ++c) {
    const int32_t* cls = classes.data() + size_t(c) * nfac;
    if (cls[0] == 0) break;
    int64_t size = 1;
    for (int32_t j = 0; j < nfac && cls[j] != 0; ++j) size *= nlev[cls[j] - 1];
    total += size;
  }
  return total;
}

HlDf HlDegreesOfFreedom(int32_t nfac, std::span<const int32_t> nlev, int32_t nclass,
                        int64_t ncells, std::span<const int32_t> classes,
                        std::span<int32_t> setx, std::span<const double> cells) {
  std::fill(setx.begin(), setx.end(), 0);
  int64_t params = 0;
  for (int32_t c = 0; c < nclass; ++c) {
    const int32_t* cls = classes.data() + size_t(c) * nfac;
    const int32_t n = HlClassOrder({cls, size_t(nfac)}, nfac);
    // A hierarchical model contains every nonempty subset of each class, so each bit pattern over
    // the class's factors is one effect.
    for (uint32_t bits = 1; bits < (1u << n); ++bits) {
      int32_t mask = 0;
      int64_t product = 1;
      for (int32_t j = 0; j < n; ++j)
        if (bits & (1u << j)) {
          mask += 1 << (cls[j] - 1);
          product *= nlev[cls[j] - 1] - 1;
        }
      // Classes that overlap share effects, and setx, indexed by mask - 1, lets each count once.
      // It needs 2**nfac - 1 entries. Classes {1,2} and {2,3} with 2, 3 and 4 levels give 1 + 2 +
      // 2 + 3 + 6 = 14 parameters, and with the constant 24 - 15 = 9 degrees of freedom.
      if (setx[mask - 1] != 1) {
        setx[mask - 1] = 1;
        params += product;
      }
    }
  }
  HlDf r;
  r.df = static_cast<int32_t>(std::max<int64_t>(ncells - (params + 1), 0));
  // Zero cells are only counted; df is not lowered for them.
  for (double v : cells)
    if (v == 0.0) ++r.nzero;
  return r;
}

}  // namespace hiloglinear
