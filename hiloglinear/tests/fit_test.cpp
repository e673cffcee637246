// The model structure and the iterative proportional fit, against stats::loglin
// (tests/r/hiloglinear_reference.R) and against the closed forms of small tables.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "hiloglinear/fit/hl_ipf.h"
#include "hiloglinear/fit/hl_model.h"
#include "hl_support.h"

namespace hiloglinear {
namespace {

// Checks the model-structure functions on small lists worked by hand, then the iterative
// proportional fit against reference tables and closed forms. The fitting tests go through the fit
// helper, which supplies the work arrays and returns the fitted table with the convergence result.
// The starting table also carries the structure: a cell that starts at zero stays at zero, and
// this is how structural zeros are passed in. This function turns class lists into text, so
// expected values can be written as "1*2 3".
std::string text(const std::vector<int32_t>& list, int32_t nfac, int32_t count) {
  std::string s;
  for (int32_t c = 0; c < count; ++c) {
    if (c) s += ' ';
    for (int32_t j = 0; j < nfac && list[c * nfac + j]; ++j)
      s += (j ? "*" : "") + std::to_string(list[c * nfac + j]);
  }
  return s;
}

TEST(HlModel, EnumeratesEffectsInColexOrderLeavingOutThoseInsideExcludedClasses) {
  struct Case {
    std::vector<int32_t> list;
    // The effects listed have k + 1 factors fewer than the class: four factors with k = 1 give
    // pairs, three factors with k = 1 give single factors, and three with k = 2 give nothing.
    int32_t k;
    std::string excl;
    std::string want;
  } cases[] = {
      {{1, 2, 3, 4}, 1, "", "1*2 1*3 2*3 1*4 2*4 3*4"},
      {{1, 2, 3, 0}, 0, "1*2", "1*3 2*3"},
      {{1, 2, 3, 0}, 0, "", "1*2 1*3 2*3"},
      {{2, 0, 0, 0}, 0, "", ""},
      {{1, 2, 3, 0}, 1, "", "1 2 3"},
      {{1, 2, 3, 0}, 2, "", ""},
      {{2, 4, 0, 0}, 0, "1*3 3*4", "2"},
  };
  for (const Case& c : cases) {
    int32_t nexcl = 0;
    auto excl = hltest::classes(c.excl, 4, nexcl);
    // Room for six effects of four entries, since four factors form at most six effects of one
    // order.
    std::vector<int32_t> out(4 * 6, 0);
    int32_t n = HlEnumerateEffects(4, nexcl, excl, out, c.list, c.k);
    EXPECT_EQ(text(out, 4, n), c.want) << c.excl;
  }
}

// Worked for levels 2, 3, 4 and model 1*2 3: 24 cells less 1 for the constant, 1 + 2 + 2 for 1, 2
// and 1*2, and 3 for factor 3 leaves 15. In 1*2 2*3 1*3 each factor lies in two classes but is
// subtracted once, which leaves 6.
TEST(HlModel, DegreesOfFreedomCountEachEffectOnce) {
  struct Case {
    std::vector<int32_t> nlev;
    std::string model;
    int32_t df;
  } cases[] = {
      {{2, 3, 4}, "1*2 3", 15}, {{2, 3, 4}, "1*2*3", 0},  {{2, 3, 4}, "1*2 2*3 1*3", 6},
      {{2, 3, 4}, "", 23},      {{4, 4, 2}, "1*2 3", 15}, {{2, 2, 6}, "1*3 2*3", 6},
  };
  for (const Case& c : cases) {
    int32_t n = 0;
    auto cls = hltest::classes(c.model, 3, n);
    // Seven entries, as many as there are nonempty sets of three factors.
    std::vector<int32_t> setx(7);
    const int64_t ncells = std::accumulate(c.nlev.begin(), c.nlev.end(), 1, std::multiplies<>());
    std::vector<double> cells(ncells, 1.0f);
    // One empty cell shows in nzero alone; df is not reduced for it.
    cells[3] = 0.0f;
    HlDf r = HlDegreesOfFreedom(3, c.nlev, n, ncells, cls, setx, cells);
    EXPECT_EQ(r.df, c.df) << c.model;
    EXPECT_EQ(r.nzero, 1);
  }
}

// Cells are numbered from 1 with the last factor fastest. In a 2 x 3 x 4 table the first level of
// factor 1 fills cells 1 to 12, so cell 13 is {2,1,1}.
TEST(HlModel, CellLevelsInvertTheCellOrder) {
  const std::vector<int32_t> nlev = {2, 3, 4};
  struct Case {
    int64_t cell;
    std::vector<int32_t> levels;
  } cases[] = {{1, {1, 1, 1}}, {2, {1, 1, 2}}, {5, {1, 2, 1}}, {13, {2, 1, 1}}, {24, {2, 3, 4}}};
  for (const Case& c : cases) {
    std::vector<int32_t> lv(3);
    HlCellLevels(c.cell, lv, 3, nlev, false);
    EXPECT_EQ(lv, c.levels) << c.cell;
  }
  EXPECT_EQ(HlBinomial(3, 1), 3);
  EXPECT_EQ(HlBinomial(10, 5), 252);
  EXPECT_EQ(HlBinomial(1, 0), 1);
}

TEST(HlModel, RemovingAClassClosesTheGap) {
  int32_t n = 0;
  auto list = hltest::classes("1*2 2*3 1*3", 3, n);
  std::vector<int32_t> out(3);
  // Classes are numbered from 1 here: the first one moves to out and the other two shift up.
  HlRemoveClass(1, 3, n, out, list);
  EXPECT_EQ(text(out, 3, 1), "1*2");
  EXPECT_EQ(text(list, 3, 2), "2*3 1*3");
  // The slot freed at the end must read as empty, so its first entry is zero.
  EXPECT_EQ(list[6], 0);
}

struct Fit {
  std::vector<double> fitted;
  HlIpfResult r;
};

// start is taken by value and copied into fitted, which the fit then overwrites, so callers keep
// their own table.
Fit fit(const hltest::Table& t, const std::string& model, std::vector<double> start,
        float criterion, int32_t cycles) {
  const int32_t nfac = static_cast<int32_t>(t.nlev.size());
  int32_t n = 0;
  auto cls = hltest::classes(model, nfac, n);
  std::vector<int32_t> starts(16);
  std::vector<double> margins(t.counts.size() * 4 + 16), work(t.counts.size());
  Fit f;
  f.fitted = start;
  f.r = HlFitIpf(nfac, t.nlev, n, cls, {t.counts, f.fitted, starts, margins, work}, criterion,
                 cycles, nullptr);
  return f;
}

TEST(HlIpf, FitsAgreeWithLoglin) {
  const auto fits = hltest::readTable("fits.csv");
  const auto fitted = hltest::readTable("fitted.csv");
  for (const auto& row : fits) {
    // table knows no dimensions for occ0, so the counts come from occ. The fitted values are still
    // looked up under the name in the row.
    const std::string data = row.at("data") == "occ0" ? "occ" : row.at("data");
    const auto t = hltest::table(data);
    std::vector<double> start(t.counts.size(), 1.0f);
    if (data == "occ")
      for (int i = 0; i < 8; ++i) start[i * 8 + i] = 0.0f;  // structural zeros on the diagonal
    const Fit f = fit(t, row.at("model"), start, 1.0e-3f, 1000);
    ASSERT_TRUE(f.r.converged) << row.at("model");
    const auto chi = HlChiSquares(t.counts, f.fitted);
    EXPECT_NEAR(chi.lr, hltest::num(row, "g2"), 1e-5 * hltest::num(row, "g2")) << data;
    EXPECT_NEAR(chi.pearson, hltest::num(row, "x2"), 1e-5 * hltest::num(row, "x2")) << data;
    const auto want = hltest::where(hltest::where(fitted, "data", row.at("data")), "model",
                                    row.at("model"));
    // Stops the test before the loop could index past the shorter of the two lists.
    ASSERT_EQ(want.size(), f.fitted.size());
    for (size_t i = 0; i < want.size(); ++i) {
      const double e = hltest::num(want[i], "fitted");
      // Relative for expected counts above 1, absolute below, so tiny expected counts do not
      // demand extra digits.
      EXPECT_NEAR(f.fitted[i], e, 1e-5 * std::max(e, 1.0)) << data << " cell " << i + 1;
    }
  }
}

TEST(HlIpf, ClosedFormModelsConvergeAtTheSecondCycle) {
  hltest::Table t{{2, 2}, {10, 20, 30, 40}};
  const Fit f = fit(t, "1 2", std::vector<double>(4, 1.0f), 0.25f, 20);
  EXPECT_TRUE(f.r.converged);
  // The first cycle already reaches the solution; the second finds nothing left to change and so
  // confirms it.
  EXPECT_EQ(f.r.cycles, 2);
  // Row total times column total over the grand total: 30 * 40 / 100 = 12 here and 70 * 60 / 100 =
  // 42 for the last cell.
  EXPECT_FLOAT_EQ(f.fitted[0], 30.0f * 40.0f / 100.0f);
  EXPECT_FLOAT_EQ(f.fitted[3], 70.0f * 60.0f / 100.0f);
  // A table whose margins are all half the total already fits after the first cycle.
  hltest::Table even{{2, 2}, {10, 15, 15, 10}};
  EXPECT_EQ(fit(even, "1 2", std::vector<double>(4, 1.0f), 0.25f, 20).r.cycles, 1);
}

// The same table and criterion as the closed-form test, which needs two cycles; with a limit of
// one the fit has to report failure.
TEST(HlIpf, OneCycleThatMissesTheCriterionDoesNotConverge) {
  hltest::Table t{{2, 2}, {10, 20, 30, 40}};
  const Fit f = fit(t, "1 2", std::vector<double>(4, 1.0f), 0.25f, 1);
  EXPECT_FALSE(f.r.converged);
  EXPECT_EQ(f.r.cycles, 1);
}

TEST(HlIpf, ZeroWeightCellsStayEmptyAndLeaveTheMargins) {
  hltest::Table t{{2, 2}, {10, 20, 30, 40}};
  // The 40 observed in the excluded cell must not enter the margins: the second row is fitted to
  // 30, not 70.
  const Fit f = fit(t, "1 2", {1, 1, 1, 0}, 0.001f, 100);
  EXPECT_EQ(f.fitted[3], 0.0f);
  // Quasi-independence with one empty cell reproduces the three remaining counts.
  EXPECT_NEAR(f.fitted[0], 10.0f, 1e-3);
  EXPECT_NEAR(f.fitted[2], 30.0f, 1e-3);
}

TEST(HlIpf, ConstantOnlyModelSpreadsTheMeanOverCellsThatCanHoldACount) {
  hltest::Table t{{2, 2}, {10, 20, 30, 40}};
  Fit f = fit(t, "", std::vector<double>(4, 1.0f), 0.25f, 20);
  EXPECT_EQ(f.r.cycles, 0);
  EXPECT_TRUE(f.r.converged);
  // With no margins to fit no cycle runs, and maxdiff holds the mean, 100 / 4.
  EXPECT_FLOAT_EQ(f.r.maxdiff, 25.0f);
  EXPECT_FLOAT_EQ(f.fitted[2], 25.0f);
  // Unlike in the margins of the test above, the 40 observed in the excluded cell still counts in
  // the total, so 100 is spread over three cells.
  f = fit(t, "", {1, 1, 1, 0}, 0.25f, 20);  // a structural zero is not filled
  EXPECT_EQ(f.fitted[3], 0.0f);
  EXPECT_FLOAT_EQ(f.fitted[0], 100.0f / 3.0f);
}

// The first cell adds (0 - 2)^2 / 2 = 2 to Pearson and nothing to lr, as its observed count is 0.
// The second fits exactly, and the third is skipped because its fitted value of 0 would be a
// divisor.
TEST(HlIpf, ChiSquaresSkipEmptyFittedCells) {
  const std::vector<double> obs = {0, 5, 3}, fitted = {2, 5, 0};
  const auto c = HlChiSquares(obs, fitted);
  EXPECT_DOUBLE_EQ(c.pearson, 2.0);
  EXPECT_DOUBLE_EQ(c.lr, 0.0);
  const std::vector<double> big = {1000, 3}, ones = {1, 1}, small = {249, 3};
  // Both results match the larger of 0.25 and a thousandth of the biggest count: 1000 gives 1,
  // while 249 would give 0.249 and is held at 0.25.
  EXPECT_DOUBLE_EQ(HlDefaultCriterion(big, ones), 1.0);
  EXPECT_DOUBLE_EQ(HlDefaultCriterion(small, ones), 0.25);
}

}  // namespace
}  // namespace hiloglinear
