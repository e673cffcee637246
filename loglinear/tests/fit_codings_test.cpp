// Coding matrices of every contrast kind against the matrices R derives (see
// tests/r/loglinear_codings.R), the LU inverse, and the BASIS SPECIAL checks.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "fit_csv.h"
#include "loglinear/fit/ll_codings.h"

namespace loglinear {
namespace {

// Checks the contrast coding routines element by element against matrices computed in R, and
// checks special cases against small matrices worked by hand. The reference file has one row per
// matrix element, which references() gathers into one Reference per case. For each case build()
// runs the routine named by its kind, moves the reference row if asked, and returns the result in
// the same column-major order for comparison. The remaining tests cover typed matrices, refused
// input and the LU inverse.
struct Reference {
  std::string kind;
  int32_t k = 0, ref = 0;
  std::vector<double> metric;
  std::vector<double> values;  // column-major, leading dimension k
};

std::map<std::string, Reference> references() {
  const auto t = lltest::readCsv(std::string(VELK_TEST_DATA) + "/loglinear/codings.csv");
  std::map<std::string, Reference> out;
  for (size_t i = 0; i < t.rows.size(); ++i) {
    auto& r = out[t.str(i, "case")];
    r.kind = t.str(i, "kind");
    r.k = static_cast<int32_t>(t.num(i, "k"));
    r.ref = static_cast<int32_t>(t.num(i, "ref"));
    r.metric = lltest::numbers(t.str(i, "metric"));
    // Repeats for each row of a case but only the first one changes the size. Each element is then
    // placed by its own row and column, so file order does not matter: for k = 3, row 2 of column
    // 3 goes to 2 * 3 + 1 = 7.
    r.values.resize(static_cast<size_t>(r.k * r.k));
    r.values[static_cast<size_t>((t.num(i, "col") - 1) * r.k + t.num(i, "row") - 1)] =
        t.num(i, "value");
  }
  return out;
}

// Builds the coding in a block of leading dimension m > k, so that the leading-dimension
// arithmetic is exercised, and returns its leading k x k part column-major.
std::vector<double> build(const Reference& r, const std::vector<double>& typed) {
  const int32_t k = r.k, m = k + 2;
  // The 99.0 filler makes an element that a routine fails to write show up as a mismatch. A kind
  // matching none of the branches leaves the filler throughout.
  std::vector<double> block(static_cast<size_t>(m * m), 99.0);
  if (r.kind == "DEVIATION") LlCodeDeviation(block, m, k);
  if (r.kind == "DIFFERENCE") LlCodeDifference(block, m, k);
  if (r.kind == "HELMERT") LlCodeHelmert(block, m, k);
  if (r.kind == "SIMPLE") LlCodeSimple(block, m, k);
  if (r.kind == "REPEATED") LlCodeRepeated(block, m, k);
  if (r.kind == "POLYNOMIAL") {
    EXPECT_TRUE(LlCodePolynomial(block, m, k, r.metric));
  }
  if (r.kind == "BASISSPECIAL") {
    std::vector<double> sums(static_cast<size_t>(k));
    EXPECT_EQ(LlCodeBasisSpecial(block, m, k, typed, sums), LlBasisOutcome::kBuilt);
  }
  // Must follow the coding, since it rearranges finished rows; a ref of 0 means there is no row to
  // move.
  if (r.ref > 0) LlMoveReferenceRow(block, m, k, r.ref);
  std::vector<double> out;
  for (int32_t c = 0; c < k; ++c)
    for (int32_t row = 0; row < k; ++row) out.push_back(block[static_cast<size_t>(c * m + row)]);
  return out;
}

TEST(LoglinearCodings, EveryKindMatchesR) {
  const auto refs = references();
  // Guards against an empty or shortened reference table, with which the loop below would pass
  // without comparing enough.
  ASSERT_GT(refs.size(), 30u);
  for (const auto& [name, r] : refs) {
    const std::vector<double> basisTyped = {1, 1, 1, 1, -1, 0, 0, 1, -1};
    const auto got = build(r, basisTyped);
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], r.values[i], 1e-12) << name << " element " << i;
  }
}

TEST(LoglinearCodings, SpecialTakesTypedRowsAsColumnsWithConstantFirst) {
  const std::vector<double> typed = {5, 6, 7, 1, 0, -1, 1, -2, 1};
  std::vector<double> b(9);
  LlCodeSpecial(b, 3, 3, typed);
  // The typed first row 5 6 7 is replaced by ones; the other two rows become columns unchanged.
  EXPECT_EQ(b, (std::vector<double>{1, 1, 1, 1, 0, -1, 1, -2, 1}));
}

TEST(LoglinearCodings, PolynomialRefusesMetricsWithoutDistinctValues) {
  std::vector<double> b(9);
  // The second metric repeats a value that is not adjacent, so comparing neighbours alone would
  // not catch it.
  for (const std::vector<double>& metric : {std::vector<double>{2, 2, 2}, {1, 3, 1}}) {
    EXPECT_FALSE(LlCodePolynomial(b, 3, 3, metric));
  }
}

TEST(LoglinearCodings, BasisSpecialChecks) {
  struct Case {
    std::vector<double> typed;
    LlBasisOutcome outcome;
    double row2sum;
  };
  // The second case types the same row twice, hence singular. In the third, row 2 sums to 1 + 1 -
  // 1 = 1 and is still accepted: only a zero sum in the first row is refused, and other sums are
  // just reported.
  const std::vector<Case> cases = {
      {{0, 0, 0, 1, -1, 0, 0, 1, -1}, LlBasisOutcome::kFirstRowSumsToZero, 0.0},
      {{1, 1, 1, 1, -1, 0, 1, -1, 0}, LlBasisOutcome::kSingular, 0.0},
      {{1, 1, 1, 1, 1, -1, 0, 1, -1}, LlBasisOutcome::kBuilt, 1.0},
  };
  for (const auto& c : cases) {
    std::vector<double> b(9), sums(3);
    EXPECT_EQ(LlCodeBasisSpecial(b, 3, 3, c.typed, sums), c.outcome);
    if (c.outcome != LlBasisOutcome::kFirstRowSumsToZero) {
      EXPECT_DOUBLE_EQ(sums[1], c.row2sum);
    }
  }
  std::vector<double> one(1), sums(1);
  EXPECT_EQ(LlCodeBasisSpecial(one, 1, 1, std::vector<double>{0.0}, sums),
            LlBasisOutcome::kFirstRowSumsToZero);
}

TEST(LoglinearCodings, LuInverseTimesMatrixIsIdentity) {
  // The leading element is zero, so elimination cannot start without a row exchange and the pivot
  // vector is really put to use.
  const std::vector<double> a = {0, 2, 1, 4, 1, 3, 2, 5, 7, 1, 0, 2, 3, 1, 1, 6};  // 4x4
  // The factors and then the inverse overwrite lu in place, so a is kept for the product check.
  std::vector<double> lu = a, scales(4), scratch(4);
  std::vector<int32_t> piv(4);
  ASSERT_EQ(LlLuFactor(lu, 4, 4, piv, scales), 0);
  LlLuInvert(lu, 4, 4, piv, scratch);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double s = 0;
      for (int j = 0; j < 4; ++j) s += a[j * 4 + r] * lu[c * 4 + j];
      EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-12);
    }
}

}  // namespace
}  // namespace loglinear
