// The casewise statistics and DfBeta of a case at R's fitted coefficients of birthwt, and the
// special forms of the statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cases_fixture.h"
#include "host/blocks.h"
#include "logistic/cases/casewise_statistics.h"
#include "logistic/command/lr_blocks.h"

namespace lrtest {
namespace {

// Reference rows and hand-worked cases both go through one wrapper that calls the core routine and
// returns its statistics, which are then compared one by one with expected values. The same
// statistics are handed on to the DfBeta routine, so they have to be computed first for each case.
// M stands for a missing result throughout, both in the expected values and in the output buffer
// before the call. Statistic constants count from 1, while the vectors holding the results count
// from 0.
constexpr double M = host::kSysmis;

// A missing expectation demands exact equality. Otherwise the tolerance is absolute up to
// magnitude 1 and relative above it: an expected 250 allows 2.5e-7.
void expectClose(double actual, double expected, const std::string& what) {
  if (expected == M) {
    EXPECT_EQ(actual, M) << what;
    return;
  }
  EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

std::vector<double> computed(int32_t k, const std::vector<double>& x, double y, bool ymissing,
                             const std::vector<double>& b, const std::vector<double>& cov,
                             int32_t code, bool perfect) {
  // Prefilled with M, so an expected M holds whether the core stores missing or leaves the slot
  // alone.
  std::vector<double> stats(lgr::kCaseStatCount, M);
  lgr::LrCaseStatisticsCore(k, x.data(), y, ymissing, b.data(), cov.data(), code, perfect,
                            stats.data());
  return stats;
}

TEST(CasewiseStatistics, BirthweightCasesAtRsFit) {
  // Fitted on the cases with ftv < 2 (selected); the others are scored outside the fit.
  const auto fit = readReference("logistic/casewise_birthwt_fit.csv");
  const int32_t k = int32_t(fit.size());
  std::vector<double> b, cov(size_t(k * k));
  for (int32_t i = 0; i < k; ++i) {
    b.push_back(field(fit[size_t(i)][0]));
    // Row i of the fit file is the coefficient followed by k covariances, hence j + 1. They are
    // stored by columns: with k = 3, row 0 column 2 lands at index 6.
    for (int32_t j = 0; j < k; ++j) cov[size_t(j * k + i)] = field(fit[size_t(i)][size_t(j + 1)]);
  }
  const auto cases = readReference("logistic/casewise_birthwt.csv");
  ASSERT_EQ(cases.size(), 189u);
  const char* names[] = {"PRED", "PGROUP", "RESID", "SRESID", "LEVER",
                         "COOK", "ZRESID", "DEV",   "LRESID"};
  for (size_t c = 0; c < cases.size(); ++c) {
    const auto& r = cases[c];
    const int32_t code = r[0] == "1" ? 1 : -1;
    const double y = field(r[1]);
    std::vector<double> x;
    for (int32_t j = 0; j < k; ++j) x.push_back(field(r[size_t(2 + j)]));
    const auto stats = computed(k, x, y, false, b, cov, code, false);
    // A row holds the selection mark, y, k design values, nine statistics, then k DfBetas. With k
    // = 4 the statistics start at field 6 and the DfBetas at 15.
    for (int32_t s = 0; s < lgr::kCaseStatCount; ++s)
      expectClose(stats[size_t(s)], field(r[size_t(2 + k + s)]),
                  "case " + std::to_string(c + 1) + " " + names[s]);
    std::vector<double> dfbeta(static_cast<size_t>(k));
    lgr::LrDfbetaValues(k, cov.data(), x.data(), stats.data(), false, dfbeta.data());
    for (int32_t j = 0; j < k; ++j)
      expectClose(dfbeta[size_t(j)], field(r[size_t(2 + k + 9 + j)]),
                  "case " + std::to_string(c + 1) + " DFB" + std::to_string(j));
  }
}

TEST(CasewiseStatistics, SpecialForms) {
  // The log odds are ln 4, about 1.386, and 1 / (1 + exp(-1.386)) gives back 0.8.
  const double eta08 = std::log(0.8 / 0.2);  // p = 0.8 with one parameter of value eta08
  struct Case {
    const char* what;
    int32_t k;
    double x, y;
    bool ymissing;
    double variance;  // the 1 x 1 covariance
    int32_t code;
    bool perfect;
    std::vector<double> expected;  // PRED .. LRESID
  };
  const double dev08 = std::sqrt(-2 * std::log(0.8));
  const double h08 = 0.16 * 1.0;  // v x'Mx with x = 1, M = 1
  // At p = 0.8 and y = 1 the residual is 0.2 and v is 0.16, so ZRESID is 0.2 / 0.4 = 0.5 and
  // LRESID is 0.2 / 0.16 = 1.25. Outside the fit the leverage becomes 0.16 / 1.16, about 0.138. A
  // variance of 1 / 0.16 brings it to 1, where 1 - h would be a zero divisor.
  const std::vector<Case> cases = {
      {"no estimable parameter", 0, 0, 1, false, 0, 1, false,
       {0.5, 1, 0.5, M, M, M, 1.0, M, 2.0}},
      {"no estimable parameter, y missing", 0, 0, 0, true, 0, 1, false,
       {0.5, 1, M, M, M, M, M, M, M}},
      {"y 1 at p 0.8", 1, 1, 1, false, 1, 1, false,
       {0.8, 1, 0.2, dev08 / std::sqrt(1 - h08), h08, 0.25 * h08 / (1 - h08), 0.5, dev08, 1.25}},
      {"unselected: leverage h/(1+h), no SRESID", 1, 1, 1, false, 1, -1, false,
       {0.8, 1, 0.2, M, h08 / (1 + h08), 0.25 * (h08 / (1 + h08)) / (1 - h08 / (1 + h08)), 0.5,
        dev08, 1.25}},
      {"y missing: PRED, PGROUP and LEVER only", 1, 1, 0, true, 1, 1, false,
       {0.8, 1, M, M, h08 / (1 + h08), M, M, M, M}},
      {"leverage 1: no COOK or SRESID", 1, 1, 1, false, 1 / 0.16, 1, false,
       {0.8, 1, 0.2, M, 1.0, M, 0.5, dev08, 1.25}},
      {"perfect fit", 1, 1, 1, false, 1, 1, true, {1.0, 1, 0.0, M, M, M, M, 0.0, M}},
  };
  for (const Case& c : cases) {
    const std::vector<double> x = {c.x}, b = {eta08}, cov = {c.variance};
    const auto stats = computed(c.k, x, c.y, c.ymissing, b, cov, c.code, c.perfect);
    for (int32_t s = 0; s < lgr::kCaseStatCount; ++s)
      expectClose(stats[size_t(s)], c.expected[size_t(s)],
                  std::string(c.what) + ", statistic " + std::to_string(s + 1));
    std::vector<double> dfbeta = {0.0};
    lgr::LrDfbetaValues(c.k, cov.data(), x.data(), stats.data(), c.perfect, dfbeta.data());
    // With k = 0 there is no coefficient to check. The buffer starts at 0.0, so finding M proves
    // that the call wrote it. The leverage test is exact, unlike the tolerant comparison above.
    if (c.k > 0 && (c.perfect || c.ymissing || stats[lgr::kStatLever - 1] == 1.0)) {
      EXPECT_EQ(dfbeta[0], M) << c.what;
    }
  }
}

TEST(CasewiseStatistics, PredictedGroupAtOneHalfIsOne) {
  const std::vector<double> x = {1.0}, b = {0.0}, cov = {1.0};
  // A zero coefficient gives p = 0.5 exactly, and the tie goes to group 1 even though y is 0.
  EXPECT_EQ(computed(1, x, 0, false, b, cov, 1, false)[lgr::kStatPgroup - 1], 1.0);
}

}  // namespace
}  // namespace lrtest
