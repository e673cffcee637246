// The Newton-Raphson engine on small hand-checked cases and on its failure paths: Breslow's
// tie groups, the rescaling of the running sums, a time-dependent covariate against R's tt(),
// a coefficient tending to infinity, the iteration limit, an aliased column, terms without
// columns, and the R statistic.
#include <cmath>

#include "coxreg/estimation.h"
#include "coxreg/fit/risk_sets.h"
#include "coxreg/report/model_report.h"
#include "coxreg/tests/fit_fixture.h"
#include "host/kernels.h"

namespace coxfit {
namespace {

// Builds a table of one or more design columns (time, event, x...).
CaseTable table(const std::vector<std::vector<double>>& rows, std::vector<std::string> names) {
  CaseTable t;
  t.names = std::move(names);
  for (const auto& r : rows) {
    t.time.push_back(r[0]);
    t.event.push_back(r[1]);
    t.stratum.push_back(1.0);
    t.weight.push_back(1.0);
    t.x.emplace_back(r.begin() + 2, r.end());
  }
  return t;
}

// Two events and a censored case tied at time 2, one event at time 1 (x = 1, 0, 1, 0).
const std::vector<std::vector<double>> kTies = {
    {2, 1, 1}, {2, 1, 0}, {2, 0, 1}, {1, 1, 0}};

class EngineTest : public FitFixture, public ::testing::WithParamInterface<Store> {};

// log L(b) = b - 2 ln(2e^b + 1) - ln(2e^b + 2) (Breslow: the pair at time 2 shares one risk
// set of all three cases); score(0) = -5/6, information(0) = 4/9 + 1/4 = 25/36.
TEST_P(EngineTest, BreslowTieGroupByHand) {
  loadStore(table(kTies, {"X"}), GetParam(), 1);
  const int32_t col = 1;
  for (double b : {0.0, 0.7, -1.3}) {
    double ll = 0.0;
    cox::CxLogLikelihood(1, &col, &b, ll, wa);
    const double e = std::exp(b);
    EXPECT_NEAR(ll, b - 2 * std::log(2 * e + 1) - std::log(2 * e + 2), 1e-12) << b;
  }
  double beta = 0.0, ll = 0.0, score = 0.0, info = 0.0, mom = 0.0;
  bool mono = false;
  cox::CxRiskSetSums(1, &col, &beta, ll, &score, &info, &mom, mono, wa);
  EXPECT_NEAR(score, -5.0 / 6.0, 1e-12);
  EXPECT_NEAR(info, 25.0 / 36.0, 1e-12);
  EXPECT_TRUE(mono);  // all linear predictors equal
}

INSTANTIATE_TEST_SUITE_P(AllStores, EngineTest,
                         ::testing::Values(Store::Memory, Store::Scratch, Store::TimeDependent));

class EngineEdgeTest : public FitFixture {};

// A linear predictor that jumps by 5 over the reference is not rescaled, by 5.01 it is; the
// log likelihood is the directly computed one either way.
TEST_F(EngineEdgeTest, RescalingLeavesTheLogLikelihoodUnchanged) {
  const auto rows = std::vector<std::vector<double>>{{4, 1, 0}, {3, 0, 10}, {2, 1, 0}, {1, 1, 10}};
  loadStore(table(rows, {"X"}), Store::Memory);
  const double xbar = means_[0];
  const int32_t col = 1;
  for (double b : {0.5, 0.501, 3.0}) {
    // Centred values as stored: cases in descending time: x = 0, 10, 0, 10.
    const double x[4] = {0 - xbar, 10 - xbar, 0 - xbar, 10 - xbar};  // times 4, 3, 2, 1
    const double e[4] = {std::exp(b * x[0]), std::exp(b * x[1]), std::exp(b * x[2]),
                         std::exp(b * x[3])};
    const double want = (b * x[0] - std::log(e[0])) + (b * x[2] - std::log(e[0] + e[1] + e[2])) +
                        (b * x[3] - std::log(e[0] + e[1] + e[2] + e[3]));
    double ll = 0.0;
    cox::CxLogLikelihood(1, &col, &b, ll, wa);
    EXPECT_NEAR(ll, want, 1e-12 * std::fabs(want)) << b;
  }
}

TEST_F(EngineEdgeTest, TimeDependentCovariateMatchesTt) {
  const auto want = readKeys("veteran_tt");
  tdValue_ = true;
  loadStore(readCases("veteran_tt"), Store::TimeDependent, 2);
  makeTerms({"KARNO", "T_COV_"}, {1, 1});
  const cox::FitArrays f = fitArrays();
  double score0 = 0.0;
  const double ll0 = fitTerms(f, {}, score0);
  const double ll = fitTerms(f, {1, 2}, score0);
  expectRelative(-2 * ll0, want.at("m2ll0"), 1e-9, "m2ll0");
  expectRelative(-2 * ll, want.at("m2ll"), 1e-9, "m2ll");
  expectRelative(score0, want.at("score"), 1e-8, "score");
  for (int32_t j = 1; j <= 2; ++j) {
    const std::string k = std::to_string(j);
    expectRelative(f.beta[j - 1], want.at("B." + k), 1e-6, "B" + k);
    expectRelative(std::sqrt(f.infotri[host::packedIndex(j, j)]), want.at("SE." + k), 1e-6, "SE" + k);
  }
}

// Runs one ENTER block of all terms through the block driver.
void enterAll(FitFixture& fx, const cox::FitArrays& f, host::WorkArea& wa) {
  cox::CoxBlock& b = cox::CXBLK;
  static int32_t methtab[2];
  methtab[0] = 31;
  methtab[1] = host::XSTNEW(wa, 2, std::max(b.ntrm, 1));
  for (int32_t t = 1; t <= b.ntrm; ++t) host::XSTSET(methtab[1], t, true);
  b.nblock = 1;
  (void)fx;
  cox::CxFitBlocks(f.trm, f.stats, methtab, f.beta, f.infotri, f.modterms, f.accset, f.collist,
                   f.score, f.momdiag, f.step, f.history, f.tmpvec, f.tmptri, f.refmom, f.augtri,
                   f.refstep, f.scrset, f.refpiv, f.blkacc, f.stepacc, wa, wa);
}

bool hasMessage(int32_t number, int32_t severity) {
  for (const auto& m : host::messageLog())
    if (m.number == number && m.severity == severity) return true;
  return false;
}

// Every event has the largest linear predictor of its risk set: the coefficient grows without
// bound, and the third monotone iteration ends the fit (R: "beta may be infinite").
TEST_F(EngineEdgeTest, SeparatedDataEndWithATendingCoefficient) {
  const auto rows = std::vector<std::vector<double>>{{1, 1, 1}, {2, 1, 1}, {3, 1, 1},
                                                     {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
  loadStore(table(rows, {"X"}), Store::Memory);
  makeTerms({"X"}, {1});
  enterAll(*this, fitArrays(), wa);
  EXPECT_TRUE(listingHas("At least one coefficient is tending to infinity after 3 iterations."));
  EXPECT_TRUE(listingHas("Iteration History"));
  EXPECT_TRUE(listingHas("Log L'hood"));
  EXPECT_TRUE(cox::CXBLK.fitfail);
  EXPECT_TRUE(hasMessage(cox::kMsgFitFailed, 2));
}

TEST_F(EngineEdgeTest, IterationLimitEndsTheFitAsFailed) {
  const CaseTable t = readCases("lung_enter");
  loadStore(t, Store::Memory);
  makeTerms({"AGE", "SEX"}, {1, 1});
  cox::CXBLK.maxiter = 1;
  enterAll(*this, fitArrays(), wa);
  EXPECT_TRUE(listingHas("Iterations failed to converge after 1 iterations."));
  EXPECT_TRUE(hasMessage(cox::kMsgFitFailed, 2));
}

TEST_F(EngineEdgeTest, ConvergenceOnTheLastAllowedIterationIsNotFailure) {
  loadStore(readCases("lung_enter"), Store::Memory);
  makeTerms({"AGE", "SEX"}, {1, 1});
  const cox::FitArrays f = fitArrays();
  double score0 = 0.0;
  fitTerms(f, {1, 2}, score0);
  int32_t needed = 0;
  const std::string last = listingLines().back();
  ASSERT_NE(last.find("converged after "), std::string::npos) << last;
  needed = std::stoi(last.substr(last.find("after ") + 6));
  cox::CXBLK.maxiter = needed;
  host::listing().clearRecord();
  fitTerms(f, {1, 2}, score0);
  EXPECT_TRUE(listingHas("converged after " + std::to_string(needed) + " iterations."));
  EXPECT_FALSE(cox::CXBLK.fitfail);
}

TEST_F(EngineEdgeTest, WithoutConvergenceTestsTheFitRunsToTheLimit) {
  loadStore(readCases("lung_enter"), Store::Memory);
  makeTerms({"AGE", "SEX"}, {1, 1});
  cox::CXBLK.bcon = 0.0;
  cox::CXBLK.lcon = 0.0;
  cox::CXBLK.maxiter = 14;
  const cox::FitArrays f = fitArrays();
  double score0 = 0.0;
  fitTerms(f, {1, 2}, score0);
  EXPECT_TRUE(listingHas("Iterations failed to converge after 14 iterations."));
  // Ten history rows: iterations 5 to 14.
  EXPECT_TRUE(listingHas("   5 "));
  EXPECT_FALSE(listingHas("   4 -"));
  EXPECT_TRUE(cox::CXBLK.fitfail);
}

// A column equal to the sum of two others is left out silently, reported as dependent, and
// adds no degree of freedom; the other estimates are those of the model without it.
TEST_F(EngineEdgeTest, AliasedColumnIsLeftOutAndReportedAsDependent) {
  const auto want = readKeys("lung_enter");
  CaseTable t = readCases("lung_enter");
  t.names.push_back("agesex");
  for (auto& x : t.x) x.push_back(x[0] + x[1]);
  loadStore(t, Store::Memory);
  makeTerms({"AGE", "SEX", "AGESEX"}, {1, 1, 1});
  const cox::FitArrays f = fitArrays();
  enterAll(*this, f, wa);
  expectRelative(f.beta[0], want.at("B.1"), 1e-6, "B1");
  expectRelative(f.beta[1], want.at("B.2"), 1e-6, "B2");
  EXPECT_EQ(f.beta[2], 0.0);
  EXPECT_FALSE(host::XSTHAS(f.accset, 3));
  EXPECT_EQ(cox::termDf(f.trm, 3), 0);
  EXPECT_TRUE(listingHas("Constant or Linearly Dependent Covariates"));
  EXPECT_TRUE(listingHas("AGESEX = AGE + SEX"));
  EXPECT_TRUE(listingHas("Overall (score)        13.685     2"));
  EXPECT_TRUE(listingHas("* Df reduced because of constant or linearly dependent covariates."));
  EXPECT_FALSE(cox::CXBLK.fitfail);
}

// Terms without design columns (a categorical covariate with one category) can outnumber the
// columns; sets sized for the columns alone are widened and every term is reported.
TEST_F(EngineEdgeTest, TermsWithoutColumnsFitInTheTermSets) {
  loadStore(readCases("lung_enter"), Store::Memory);
  makeTerms({"AGE", "C1", "C2", "C3", "SEX"}, {1, 0, 0, 0, 1});
  cox::FitArrays f = fitArrays();
  // The term sets as wide as the columns only (ncovar + 1 = 3 < ntrm = 5).
  f.modterms = host::XSTNEW(wa, 10, 3);
  f.scrset = host::XSTNEW(wa, 10, 3);
  host::clearInternalNotes();
  enterAll(*this, f, wa);
  EXPECT_TRUE(host::internalNotes().empty());
  EXPECT_TRUE(listingHas("-2 Log Likelihood    1486.159"));
  // A term without columns is not "reduced": it never had a column to lose.
  EXPECT_TRUE(listingHas("C1                                    .   0       .       ."));
  EXPECT_FALSE(listingHas("Df reduced"));
}

// A column that passes the tolerance screen at zero but fails it after the first step: the
// fit reports a singular information matrix and goes back to the last good coefficients
// (zero, as no earlier iteration is left).
TEST_F(EngineEdgeTest, ColumnTurningSingularDuringTheFitRollsBack) {
  loadStore(readCases("lung_enter"), Store::Memory);
  makeTerms({"AGE", "SEX"}, {1, 1});
  const cox::FitArrays f = fitArrays();
  // The tolerance of each single column at zero and after one Newton step.
  int32_t pick = 0;
  double between = 0.0;
  for (int32_t col = 1; col <= 2 && pick == 0; ++col) {
    double b = 0.0, ll = 0.0, u = 0.0, info = 0.0, mom = 0.0;
    bool mono = false;
    cox::CxRiskSetSums(1, &col, &b, ll, &u, &info, &mom, mono, wa);
    const double t0 = info / mom;
    b = u / info;
    cox::CxRiskSetSums(1, &col, &b, ll, &u, &info, &mom, mono, wa);
    const double t1 = info / mom;
    if (t1 < t0) {
      pick = col;
      between = 0.5 * (t0 + t1);
    }
  }
  ASSERT_NE(pick, 0);
  cox::CXBLK.toler = between;
  double score0 = 0.0;
  fitTerms(f, {pick}, score0);
  EXPECT_TRUE(listingHas("The information matrix became singular after 0 iterations."));
  EXPECT_TRUE(cox::CXBLK.fitfail);
  EXPECT_EQ(f.beta[pick - 1], 0.0);
}

TEST_F(EngineEdgeTest, WithoutBlocksOnlyTheInitialModelIsPrinted) {
  loadStore(readCases("lung_enter"), Store::Memory);
  makeTerms({"AGE", "SEX"}, {1, 1});
  const cox::FitArrays f = fitArrays();
  cox::CXBLK.nblock = 0;
  int32_t methtab[2] = {};
  cox::CxFitBlocks(f.trm, f.stats, methtab, f.beta, f.infotri, f.modterms, f.accset, f.collist,
                   f.score, f.momdiag, f.step, f.history, f.tmpvec, f.tmptri, f.refmom, f.augtri,
                   f.refstep, f.scrset, f.refpiv, f.blkacc, f.stepacc, wa, wa);
  std::vector<std::string> printed;
  for (const auto& l : listingLines())
    if (!l.empty() && l[0] != '\f') printed.push_back(l);
  EXPECT_EQ(printed, (std::vector<std::string>{
                         "Beginning Block Number 0.  Initial Log Likelihood Function",
                         "-2 Log Likelihood    1500.244"}));
}

// Sums out of range end the command with 18943 and a line naming the cause, in every store,
// and never with a convergence line or a table of missing figures.
struct OverflowCase {
  const char* name;
  Store store;
  double xScale, zScale, weight;
  const char* line;  // nullptr: the fit must succeed
};

class OverflowTest : public FitFixture, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(OverflowTest, NamesTheCauseAndStops) {
  const OverflowCase& c = GetParam();
  const std::vector<std::vector<double>> rows = {{1, 1, 1, 2}, {2, 1, 3, 1}, {3, 0, 2, 5},
                                                 {4, 1, 5, 4}, {5, 1, 4, 3}, {6, 0, 6, 6}};
  CaseTable t = table(rows, {"X", "Z"});
  for (auto& x : t.x) {
    x[0] *= c.xScale;
    x[1] *= c.zScale;
  }
  std::fill(t.weight.begin(), t.weight.end(), c.weight);
  loadStore(t, c.store, c.store == Store::TimeDependent ? 2 : 0);
  makeTerms({"X", "Z"}, {1, 1});
  enterAll(*this, fitArrays(), wa);
  if (c.line == nullptr) {
    EXPECT_FALSE(hasMessage(cox::kMsgSumsOverflow, 3));
    EXPECT_TRUE(listingHas("converged after"));
    return;
  }
  EXPECT_TRUE(hasMessage(cox::kMsgSumsOverflow, 3));
  EXPECT_TRUE(listingHas(c.line)) << c.line;
  EXPECT_FALSE(listingHas("converged"));
  EXPECT_FALSE(listingHas("Variables in the Equation"));
  EXPECT_FALSE(hasMessage(cox::kMsgFitFailed, 2));
}

INSTANTIATE_TEST_SUITE_P(
    Sums, OverflowTest,
    ::testing::Values(
        OverflowCase{"CovariateInMemory", Store::Memory, 1e200, 1, 1,
                     "The sums overflow at the values of X."},
        OverflowCase{"CovariateInScratchFile", Store::Scratch, 1, 1e200, 1,
                     "The sums overflow at the values of Z."},
        OverflowCase{"TimeDependentCovariate", Store::TimeDependent, 1, 1e200, 1,
                     "The sums overflow at the values of Z."},
        OverflowCase{"Weights", Store::Memory, 1, 1, 1e306,
                     "The sums overflow at the case weights, with the values of X."},
        OverflowCase{"WeightsInScratchFile", Store::Scratch, 1, 1, 1e306,
                     "The sums overflow at the case weights, with the values of X."},
        // Large values whose squares still fit are fitted as usual.
        OverflowCase{"LargeButInRange", Store::Memory, 1e100, 1, 1e50, nullptr}),
    [](const ::testing::TestParamInfo<OverflowCase>& info) { return std::string(info.param.name); });

struct RCase {
  double w;
  int32_t df;
  double ll;
  double r;
};

TEST(RStatisticTest, NeverNegativeNorUndefined) {
  const RCase cases[] = {
      {10.0, 1, -100.0, std::sqrt(8.0 / 200.0)},  // sqrt((W - 2df) / (-2 LL))
      {1.5, 1, -100.0, 0.0},                      // W below 2 df
      {2.0, 1, -100.0, 0.0},                      // W equal to 2 df
      {10.0, 1, 0.0, 0.0},                        // LL0 of 0: no division
      {std::nan(""), 1, -10.0, 0.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(cox::CxRStatistic(c.w, c.df, c.ll), c.r) << c.w;
}

}  // namespace
}  // namespace coxfit
