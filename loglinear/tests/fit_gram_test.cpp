// The blocked kernels of the fit against plain sums, on sizes that leave partial tiles and
// partial row groups (columns not a multiple of four, rows not a multiple of four, more rows
// than one block of the quadratic forms).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "loglinear/fit/ll_gram.h"

namespace loglinear {
namespace {

struct Shape {
  int32_t len, ncol;
};

double entry(int32_t r, int32_t k) { return std::sin(0.7 * r + 1.3 * k) + 0.1 * ((r * 7 + k) % 5); }

TEST(LlGram, CrossProductsAndQuadraticFormsMatchPlainSums) {
  for (const Shape s : {Shape{1, 1}, Shape{3, 2}, Shape{7, 5}, Shape{8, 9}, Shape{37, 13},
                        Shape{300, 6}, Shape{513, 11}}) {
    SCOPED_TRACE(testing::Message() << "len " << s.len << ", ncol " << s.ncol);
    const int32_t ld = s.len + 3;  // a leading dimension larger than the rows
    std::vector<double> g(static_cast<size_t>(ld) * s.ncol, 1.0e300);  // padding never read
    for (int32_t k = 0; k < s.ncol; ++k)
      for (int32_t r = 0; r < s.len; ++r) g[static_cast<size_t>(k) * ld + r] = entry(r, k);
    const size_t npacked = static_cast<size_t>(s.ncol) * (s.ncol + 1) / 2;
    std::vector<double> packed(npacked, 0.5);  // the kernel adds to what is there
    LlAddCrossProducts(g.data(), ld, s.len, s.ncol, packed);
    size_t at = 0;
    for (int32_t k = 0; k < s.ncol; ++k)
      for (int32_t l = 0; l <= k; ++l, ++at) {
        double want = 0.5;
        for (int32_t r = 0; r < s.len; ++r) want += entry(r, k) * entry(r, l);
        EXPECT_NEAR(packed[at], want, 1e-12 * (1.0 + std::abs(want))) << k << "," << l;
      }
    // C: a symmetric matrix by its lower triangle.
    std::vector<double> c(npacked);
    for (size_t i = 0; i < npacked; ++i) c[i] = std::cos(0.3 * static_cast<double>(i));
    auto cAt = [&](int32_t k, int32_t l) {
      if (l > k) std::swap(k, l);
      return c[static_cast<size_t>(k) * (k + 1) / 2 + l];
    };
    std::vector<double> h(s.len, -1.0);
    LlRowQuadraticForms(g.data(), ld, s.len, s.ncol, c, h.data());
    for (int32_t r = 0; r < s.len; ++r) {
      double want = 0.0;
      for (int32_t k = 0; k < s.ncol; ++k)
        for (int32_t l = 0; l < s.ncol; ++l) want += entry(r, k) * cAt(k, l) * entry(r, l);
      EXPECT_NEAR(h[r], want, 1e-11 * (1.0 + std::abs(want))) << r;
    }
  }
}

}  // namespace
}  // namespace loglinear
