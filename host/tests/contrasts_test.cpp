// Tests of the contrast builders against R's constructions (tests/r/kernels.R): contr.treatment,
// contr.sum-style deviation, contr.helmert scaled, MASS::contr.sdif, contr.poly and solve().
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/contrasts.h"
#include "reference_data.h"

namespace host {
namespace {

// Loads the file on first use and keeps it for the whole run, so the records fetched by reference
// stay valid between tests.
const test::ReferenceValues& reference() {
  static const test::ReferenceValues values = test::loadReference("contrasts.txt");
  return values;
}

// Builds the k x (k-1) matrix inside a larger leading dimension, so that a write outside
// the k rows shows up in the guard rows.
constexpr double kGuard = -777.0;
// Calls the builder with a buffer and its leading dimension, checks the guard rows and returns the
// k x (k-1) matrix column by column without them.
template <class Build>
std::vector<double> build(int32_t k, Build builder) {
  // Two spare rows under each column. For k = 3 the columns start at 0 and 5, the matrix fills 0
  // to 2 and 5 to 7, and the guards sit at 3, 4, 8 and 9.
  const int32_t ld = k + 2;
  std::vector<double> c(static_cast<size_t>(ld) * (k - 1), kGuard);
  builder(c.data(), ld);
  std::vector<double> matrix;
  for (int32_t j = 0; j < k - 1; ++j) {
    for (int32_t i = 0; i < k; ++i) matrix.push_back(c[j * ld + i]);
    EXPECT_EQ(c[j * ld + k], kGuard);
    EXPECT_EQ(c[j * ld + k + 1], kGuard);
  }
  return matrix;
}

// The size is asserted first, because the loop indexes both vectors by the length of got.
void expectMatrix(const std::vector<double>& got, const std::string& name, double tol = 1e-14) {
  const auto& want = test::record(reference(), name);
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << name << " at " << i;
}

class ContrastsOfOrder : public ::testing::TestWithParam<int32_t> {};

TEST_P(ContrastsOfOrder, ReferenceCodings) {
  const int32_t k = GetParam();
  // First, middle and last category as reference: 1, 3 and 5 for k = 5. For k = 2 the middle one
  // is again 1, so that case simply runs twice.
  for (int32_t r : {1, (k + 1) / 2, k}) {
    const std::string tag = std::to_string(k) + "_" + std::to_string(r);
    expectMatrix(build(k, [&](double* c, int32_t ld) { CTRDEV(k, c, ld, r, false, true, false); }),
                 "dev_" + tag);
    expectMatrix(build(k, [&](double* c, int32_t ld) { CTRSMP(k, c, ld, r, 0, 1, 0); }),
                 "smp_" + tag);
    expectMatrix(build(k, [&](double* c, int32_t ld) { CTRIND(k, c, ld, r, true, false); }),
                 "ind_" + tag);
  }
  const std::string tag = std::to_string(k);
  expectMatrix(build(k, [&](double* c, int32_t ld) { CTRDIF(k, c, ld); }), "dif_" + tag);
  expectMatrix(build(k, [&](double* c, int32_t ld) { CTRHEL(k, c, ld); }), "hel_" + tag);
  // CTRREB and CTRRPT are held to the same reference record, so they must build the same matrix.
  expectMatrix(build(k, [&](double* c, int32_t ld) { CTRREB(k, c, ld, false); }), "rpt_" + tag);
  expectMatrix(build(k, [&](double* c, int32_t ld) { CTRRPT(k, c, ld, false, 1, 0); }),
               "rpt_" + tag);
}

TEST_P(ContrastsOfOrder, PolynomialOverGivenAndEvenMetrics) {
  const int32_t k = GetParam();
  const std::string tag = std::to_string(k);
  const auto& metric = test::record(reference(), "polmetric_" + tag);
  std::vector<double> work(3 * k);
  expectMatrix(build(k, [&](double* c, int32_t ld) {
                 CTROPL(k, c, ld, metric.data(), work.data(), true, false, 1);
               }),
               "pol_" + tag, 1e-13);
  std::vector<double> even(k);
  // Equally spaced values 0 to k-1, given explicitly as a metric.
  for (int32_t i = 0; i < k; ++i) even[i] = i;
  expectMatrix(build(k, [&](double* c, int32_t ld) {
                 CTROPL(k, c, ld, even.data(), work.data(), 1, 0, 1);
               }),
               "poleven_" + tag, 1e-13);
}

TEST_P(ContrastsOfOrder, SpecialRowsAreInverted) {
  const int32_t k = GetParam();
  const std::string tag = std::to_string(k);
  // The k-1 contrast rows over k categories, stored by column, so their leading dimension is k-1.
  const auto& rows = test::record(reference(), "speL_" + tag);
  std::vector<double> work(k * (k - 1));
  std::vector<int32_t> iwork(k - 1);
  // Starts at -1, so the 0 expected at the end must have been set by the call.
  int32_t status = -1;
  expectMatrix(build(k, [&](double* c, int32_t ld) {
                 CTRSPE(k - 1, rows.data(), k, ld, c, work.data(), iwork.data(), status);
               }),
               "spe_" + tag, 1e-13);
  EXPECT_EQ(status, 0);
}

// Order 2 is the smallest with a contrast at all and gives a single column.
INSTANTIATE_TEST_SUITE_P(Orders, ContrastsOfOrder, ::testing::Values(2, 3, 5));

TEST(Contrasts, SingularSpecialRowsAreRefused) {
  // k = 3, rows stored column by column (leading dimension 2).
  struct Case {
    std::vector<double> rows;
    const char* why;
  };
  // Read with leading dimension 2, the first case has the rows (1, -1, 0) and (2, -2, 0). In the
  // last the rows (1, 1, 1) and (1, 0, -1) are independent of each other; it is refused because
  // the first is a multiple of the mean.
  for (const Case& c : {Case{{1, 2, -1, -2, 0, 0}, "second row twice the first"},
                        Case{{1, 0, 1, 0, 1, 0}, "a row of zeros"},
                        Case{{1, 1, 1, 0, 1, -1}, "a row proportional to the means"}}) {
    std::vector<double> out(6, kGuard);
    int32_t status = 0;
    CTRSPE(2, c.rows.data(), 3, 3, out.data(), nullptr, nullptr, status);
    EXPECT_GT(status, 0) << c.why;
    // A refusal must leave the output as it was, with no half-built matrix.
    EXPECT_EQ(out, std::vector<double>(6, kGuard)) << c.why;
  }
}

TEST(Contrasts, ReferenceOutsideTheCategoriesWritesNothing) {
  std::vector<double> out(6, kGuard);
  // With three categories the valid references are 1 to 3; 0 and 4 lie just outside and -1 is
  // negative.
  CTRDEV(3, out.data(), 3, 0);
  CTRSMP(3, out.data(), 3, 4);
  CTRIND(3, out.data(), 3, -1);
  EXPECT_EQ(out, std::vector<double>(6, kGuard));
}

TEST(Contrasts, SingleCategoryBuildsNothing) {
  double out[2] = {kGuard, kGuard};
  int32_t status = -1;
  CTRDIF(1, out, 1);
  // One category leaves no contrasts, so zero rows with null arrays count as success, not as a
  // singular matrix.
  CTRSPE(0, nullptr, 1, 1, out, nullptr, nullptr, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out[0], kGuard);
}

}  // namespace
}  // namespace host
