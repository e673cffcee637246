// How a hierarchical model is held: a generating class is nfac factor numbers (as written, then
// zeros); a class list is nfac entries per class; an effect is also named by its bit mask, the
// sum of 2**(f - 1) over its factors. Cell order: the last factor varies fastest.
#pragma once

#include <cstdint>
#include <span>

namespace hiloglinear {

inline constexpr int32_t kMaxOrder = 10;  // most factors in a class

// C(n, k) by the running product; 1 when k >= n or k < 1.
int32_t HlBinomial(int32_t n, int32_t k);

// The effects of order m - k - 1 of the m factors in list (its first nfac entries, zeros
// ending it), in colex order, into out; subsets inside one of the first nexcl classes of excl
// are left out. Returns the number written.
int32_t HlEnumerateEffects(int32_t nfac, int32_t nexcl, std::span<const int32_t> excl,
                           std::span<int32_t> out, std::span<const int32_t> list, int32_t k);

// Copies class i (1-based) of the count classes to out and closes the gap.
void HlRemoveClass(int32_t i, int32_t nfac, int32_t count, std::span<int32_t> out,
                   std::span<int32_t> list);

// Rows first..last of dst := rows 1.. of src.
void HlAppendClasses(std::span<int32_t> dst, std::span<const int32_t> src, int32_t nfac,
                     int32_t first, int32_t last);

// Levels (1-based) of the cell index; reversed takes the first factor as fastest.
void HlCellLevels(int64_t index, std::span<int32_t> levels, int32_t nfac,
                  std::span<const int32_t> nlev, bool reversed);

// Number of factors of a class (up to its first 0).
int32_t HlClassOrder(std::span<const int32_t> cls, int32_t nfac);

// Sum over the first count classes (stopping at an empty one) of their marginal-table sizes.
int64_t HlMarginalSizeSum(int32_t nfac, int32_t count, std::span<const int32_t> nlev,
                          std::span<const int32_t> classes);

// Degrees of freedom of the model and the number of cells of `cells` exactly 0.
struct HlDf {
  int32_t df = 0;
  int32_t nzero = 0;
};
HlDf HlDegreesOfFreedom(int32_t nfac, std::span<const int32_t> nlev, int32_t nclass,
                        int64_t ncells, std::span<const int32_t> classes,
                        std::span<int32_t> setx, std::span<const double> cells);

}  // namespace hiloglinear
