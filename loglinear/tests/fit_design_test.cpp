// Design rows against the design matrices R builds for the reference fits
// (tests/r/loglinear_fit.R): effect parts, interactions with the last factor fastest, and a
// covariate term; and a single selected contrast column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit_csv.h"
#include "loglinear/fit/ll_codings.h"
#include "loglinear/fit/ll_design.h"

namespace loglinear {
namespace {

// Builds design rows cell by cell and compares them with R's matrices and with two rows worked by
// hand. The build function turns levels, contrast kinds and effect parts into the flat arrays that
// LlDesignShape describes, and the tests then ask LlDesignRow for one cell at a time. Cells are
// numbered from 1 with the last factor fastest, and the rows of the reference file must follow the
// same order.
struct Built {
  std::vector<int32_t> nlev, parts, first, count;
  std::vector<double> codings, covariates;
  LlDesignShape shape;
};

// kinds: per factor 1 DEVIATION, 5 HELMERT, 6 SIMPLE, 7 REPEATED, 3 POLYNOMIAL (1..k).
Built build(std::vector<int32_t> nlev, std::vector<int32_t> kinds,
            std::vector<std::vector<int32_t>> parts, std::vector<double> covariate = {}) {
  Built b;
  b.nlev = nlev;
  const auto nfac = static_cast<int32_t>(nlev.size());
  int32_t maxlev = 1, ncell = 1;
  for (auto k : nlev) {
    maxlev = std::max(maxlev, k);
    ncell *= k;
  }
  // Every factor gets a block of maxlev * maxlev, whatever its own size. With levels 2, 2, 6 each
  // block has 36 elements, and a two-level factor fills only the leading 2 x 2 part of its block.
  b.codings.resize(static_cast<size_t>(nfac * maxlev * maxlev));
  // The tables are laid out as (selection - 1) * 10 + factor, with factors from 0, so 100 entries
  // hold ten selections of ten factors.
  b.first.assign(100, 0);
  b.count.assign(100, 0);
  for (int32_t f = 0; f < nfac; ++f) {
    std::span<double> blk(&b.codings[static_cast<size_t>(f * maxlev * maxlev)],
                          static_cast<size_t>(maxlev * maxlev));
    const int32_t k = nlev[f];
    std::vector<double> metric;
    for (int32_t i = 1; i <= k; ++i) metric.push_back(i);
    switch (kinds[f]) {
      case 5: LlCodeHelmert(blk, maxlev, k); break;
      case 6: LlCodeSimple(blk, maxlev, k); break;
      case 7: LlCodeRepeated(blk, maxlev, k); break;
      case 3: LlCodePolynomial(blk, maxlev, k, metric); break;
      default: LlCodeDeviation(blk, maxlev, k);
    }
    b.first[f] = 1;  // selection 1: every contrast column
    b.count[f] = k - 1;
    for (int32_t n = 1; n < k; ++n) {  // selection n + 1: column n + 1 alone
      // The stored start counts columns from 0. For the second factor with three levels, selection
      // 3 sets first[21] = 2, which is column 3.
      b.first[static_cast<size_t>(n * 10 + f)] = n;
      b.count[static_cast<size_t>(n * 10 + f)] = 1;
    }
  }
  // Parts are joined end to end, each with one entry per factor plus a final one for the
  // covariate; that is why the shape is given nfac + 1 as their length.
  for (auto& p : parts) b.parts.insert(b.parts.end(), p.begin(), p.end());
  b.covariates = covariate;
  // Filled last, once the arrays have their final size and contents.
  b.shape = {nfac, ncell, covariate.empty() ? 0 : 1, maxlev, b.nlev, b.parts, nfac + 1,
             static_cast<int32_t>(parts.size()), b.first, b.count, b.codings, b.covariates};
  return b;
}

std::vector<double> referenceDesign(const std::string& name, int32_t& ncol, size_t& ncell) {
  const auto cells = lltest::readCsv(std::string(VELK_TEST_DATA) + "/loglinear/" + name + "_cells.csv");
  // The design columns are those after g2; the ones up to it are skipped.
  const int first = cells.col("g2") + 1;
  ncol = static_cast<int32_t>(cells.header.size()) - first;
  ncell = cells.rows.size();
  std::vector<double> x;  // row-major
  for (const auto& row : cells.rows)
    for (int32_t k = 0; k < ncol; ++k) x.push_back(std::stod(row[static_cast<size_t>(first + k)]));
  return x;
}

TEST(LoglinearDesign, RowsMatchR) {
  struct Case {
    std::string name;
    std::vector<int32_t> nlev, kinds;
    std::vector<std::vector<int32_t>> parts;
    bool covariate;
  };
  const std::vector<Case> cases = {
      {"ucb_loglin", {2, 2, 6}, {1, 6, 5},
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}}, false},
      {"ucb_logit", {2, 2, 6}, {1, 1, 1}, {{1, 0, 0, 0}, {1, 0, 1, 0}}, false},
      {"hair_linlin", {4, 4}, {3, 7}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 2002}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t ncol = 0;
    size_t ncell = 0;
    const auto want = referenceDesign(c.name, ncol, ncell);
    std::vector<double> cov;
    // The covariate is the product of the row and column numbers of the 4 x 4 table: i = 7 is row
    // 2, column 4, giving 8.
    if (c.covariate)
      for (size_t i = 0; i < ncell; ++i) cov.push_back(static_cast<double>((i / 4 + 1) * (i % 4 + 1)));
    const Built b = build(c.nlev, c.kinds, c.parts, cov);
    std::vector<double> row(static_cast<size_t>(ncol) + 3);
    for (size_t i = 0; i < ncell; ++i) {
      // The returned column count must agree with R before values are compared. For ucb_loglin the
      // parts give 1 + 1 + 5 + 5 + 5 = 17. The buffer is deliberately longer than the row.
      ASSERT_EQ(LlDesignRow(b.shape, static_cast<int32_t>(i + 1), row), ncol);
      for (int32_t k = 0; k < ncol; ++k)
        EXPECT_NEAR(row[k], want[i * static_cast<size_t>(ncol) + k], 1e-12) << i << "," << k;
    }
  }
}

TEST(LoglinearDesign, SelectedColumnAndProducts) {
  // A (2 levels) by B (3 levels), deviation: the cell A = 2, B = 3 gives (-1)(-1) twice, the
  // cell A = 1, B = 1 gives 1 and 0; B(2) selects B's column 3 alone.
  const Built b = build({2, 3}, {1, 1}, {{1, 1, 0}, {0, 3, 0}});
  std::vector<double> row(4);
  // Two product columns and one selected column make three; the fourth entry keeps its initial
  // zero.
  ASSERT_EQ(LlDesignRow(b.shape, 6, row), 3);
  EXPECT_EQ(row, (std::vector<double>{1, 1, -1, 0}));
  ASSERT_EQ(LlDesignRow(b.shape, 1, row), 3);
  // The same buffer is used again, so the zeros in the second and third places must have been
  // written over the earlier 1 and -1.
  EXPECT_EQ(row, (std::vector<double>{1, 0, 0, 0}));
}

}  // namespace
}  // namespace loglinear
