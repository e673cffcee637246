// The maximum-likelihood fit against glm(family = binomial) (tests/r/logistic_fit.R).
#include <cmath>
#include <string>

#include "estimation_fixture.h"
#include "host/blocks.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/lr_models.h"
#include "logistic/estimation/lr_reports.h"

namespace lrtest {
namespace {

using lgr::LrModelRecord;

void expectRel(double got, double want, double tol, const std::string& what) {
  EXPECT_NEAR(got, want, tol * std::max(1.0, std::fabs(want))) << what;
}

class FitTest : public LrEstimationTest {
 protected:
  const LrModelRecord& fit(int32_t m) {
    int32_t status = -1;
    lgr::LrFitModel(wa(), m, status);
    EXPECT_EQ(status, 0);
    return *lgr::LrModelInUse(wa(), m);
  }
  double stat(const LrModelRecord& r, int32_t k) { return lgr::est::Doubles(wa(), r.stats)[k - 1]; }
  double parm(const LrModelRecord& r, int32_t i, int32_t col) {
    return lgr::est::Doubles(wa(), r.parmstats)[(col - 1) * r.nparms + i - 1];
  }
  void tightCriteria() {
    lgr::LROPT.bcon = 1E-12;
    lgr::LROPT.lcon = 0;
    lgr::LROPT.iterate = 50;
  }
  // The coefficient table, covariance, term Wald statistics and the fit statistics against R.
  void expectFit(const LrModelRecord& r, const std::map<std::string, double>& k, int32_t nterms) {
    EXPECT_EQ(r.state, lgr::kStateFitted);
    EXPECT_EQ(r.reason, lgr::kReasonBcon);
    expectRel(stat(r, lgr::kStLL), k.at("ll"), 1E-9, "ln L");
    for (int32_t i = 1; i <= r.nparms; ++i) {
      const std::string n = std::to_string(i);
      expectRel(parm(r, i, 1), k.at("b" + n), 1E-7, "B" + n);
      expectRel(parm(r, i, 2), k.at("se" + n), 1E-7, "S.E." + n);
      expectRel(parm(r, i, 3), k.at("wald" + n), 1E-7, "Wald" + n);
      expectRel(parm(r, i, 4), k.at("sig" + n), 1E-6, "Sig" + n);
      expectRel(parm(r, i, 5), k.at("r" + n), 1E-7, "R" + n);
      for (int32_t j = 1; j <= r.nparms; ++j)
        expectRel(lgr::est::Doubles(wa(), r.covar)[(j - 1) * r.nparms + i - 1],
                  k.at("cov" + n + "_" + std::to_string(j)), 1E-7, "cov");
    }
    const int32_t ld = std::max(1, r.nmodelterms);
    for (int32_t t = 1; t <= nterms; ++t) {
      const double* tw = lgr::est::Doubles(wa(), r.termwald);
      const std::string n = std::to_string(t);
      expectRel(tw[t - 1], k.at("twald" + n), 1E-7, "term Wald" + n);
      expectRel(tw[ld + t - 1], k.at("tsig" + n), 1E-6, "term Sig" + n);
      expectRel(tw[2 * ld + t - 1], k.at("tr" + n), 1E-7, "term R" + n);
    }
    expectRel(stat(r, lgr::kStModelChi), k.at("modelchi"), 1E-8, "model chi-square");
    expectRel(stat(r, lgr::kStImprovChi), k.at("improvchi"), 1E-8, "improvement");
    expectRel(stat(r, lgr::kStGoodness), k.at("gof"), 1E-7, "goodness of fit");
    expectRel(stat(r, lgr::kStLLDf), k.at("lldf"), 1E-12, "-2LL df");
    for (int32_t c = 1; c <= 4; ++c)
      EXPECT_DOUBLE_EQ(lgr::est::Doubles(wa(), r.classsel)[c - 1],
                       k.at("class" + std::to_string(c)));
  }
};


TEST_F(FitTest, BirthweightWithEveryTermMatchesGlm) {
  const auto k = readKeys("fit_birthwt.csv");
  loadGroup("birthwt", kBirthwt, true, k.at("ll0"));
  tightCriteria();
  const LrModelRecord& r = fit(modelWith({1, 2, 3, 4, 5, 6, 7, 8}));
  ASSERT_EQ(r.nparms, 10);
  EXPECT_EQ(r.nredund, 0);
  expectFit(r, k, 8);
  EXPECT_DOUBLE_EQ(stat(r, lgr::kStModelDf), 9);
}

TEST_F(FitTest, IterationHistoryFollowsNewtonFromZero) {
  const auto k = readKeys("fit_birthwt.csv");
  loadGroup("birthwt", kBirthwt, true, k.at("ll0"));
  lgr::LROPT.iter = 1;  // default criteria: the fit stops at iteration 4 by LCON
  const LrModelRecord& r = fit(modelWith({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(r.reason, lgr::kReasonLcon);
  EXPECT_EQ(r.iterations, 4);
  ASSERT_EQ(r.histrows, 21);
  const double* h = lgr::est::Doubles(wa(), r.history);
  for (int32_t j = 1; j <= 4; ++j) {
    const std::string n = "hist" + std::to_string(j);
    EXPECT_EQ(h[j - 1], j);
    expectRel(h[r.histrows + j - 1], k.at(n + "_ll"), 1E-11, n + " ln L");
    for (int32_t i = 1; i <= 10; ++i)
      expectRel(h[(i + 1) * r.histrows + j - 1], k.at(n + "_b" + std::to_string(i)), 1E-10,
                n + " B");
  }
  EXPECT_EQ(h[4], 0.0);  // rows after the last iteration stay empty
}

TEST_F(FitTest, CandidateScoresMatchRaoScoreTests) {
  const auto k = readKeys("fit_birthwt_cands.csv");
  loadGroup("birthwt", kBirthwt, true, readKeys("fit_birthwt.csv").at("ll0"));
  tightCriteria();
  const LrModelRecord& r = fit(modelWith({1, 2}, {3, 4}));
  ASSERT_EQ(r.ncands, 2);
  ASSERT_EQ(r.ncandparms, 3);
  const double* ct = lgr::est::Doubles(wa(), r.candterms);
  expectRel(ct[0], k.at("score_race"), 1E-7, "race score");
  expectRel(ct[1], k.at("score_smoke"), 1E-7, "smoke score");
  const double* cp = lgr::est::Doubles(wa(), r.candparms);
  expectRel(cp[0], k.at("score_race1"), 1E-7, "race(1) score");
  expectRel(cp[1], k.at("score_race2"), 1E-7, "race(2) score");
  expectRel(cp[2], k.at("score_smoke"), 1E-7, "smoke parameter score");
  expectRel(stat(r, lgr::kStResidChi), k.at("resid_chi"), 1E-7, "residual chi-square");
  EXPECT_DOUBLE_EQ(stat(r, lgr::kStResidDf), 3);
  expectRel(parm(r, 2, 1), k.at("b2"), 1E-7, "age B");
}

TEST_F(FitTest, WeightedTableWithoutConstantMatchesGlm) {
  const auto k = readKeys("fit_ucb.csv");
  loadGroup("ucb", {{1, "MALE", 1}, {2, "DEPT", 5}}, false, k.at("ll0"));
  tightCriteria();
  const LrModelRecord& r = fit(modelWith({1, 2}));
  ASSERT_EQ(r.nparms, 6);
  expectFit(r, k, 2);
}

// Separated groups: the estimates grow without bound, so the default iteration limit ends the
// fit unconverged; given enough iterations the log likelihood reaches 0 and the fit is perfect.
TEST_F(FitTest, CompleteSeparationEndsAtTheLimitOrAsAPerfectFit) {
  loadGroup("separated", {{1, "X", 1}}, true, 10 * std::log(0.5));
  lgr::LROPT.iterate = 20;
  const LrModelRecord& limited = fit(modelWith({1}));
  EXPECT_EQ(limited.reason, lgr::kReasonIterations);
  EXPECT_EQ(limited.iterations, 20);

  lgr::LROPT.iterate = 500;
  const LrModelRecord& r = fit(modelWith({1}));
  EXPECT_EQ(r.reason, lgr::kReasonPerfectFit);
  EXPECT_EQ(r.state, lgr::kStateFitted);
  const double miss = host::CMNGLB.sysmis;
  EXPECT_NE(parm(r, 2, 1), miss);  // B only
  EXPECT_EQ(parm(r, 2, 2), miss);
  EXPECT_EQ(lgr::est::Doubles(wa(), r.covar)[0], miss);
  const double* cs = lgr::est::Doubles(wa(), r.classsel);
  EXPECT_EQ(cs[0], 5);  // every case classified by p rounded to 0 or 1
  EXPECT_EQ(cs[3], 5);
}

TEST_F(FitTest, TooManyParametersForTheCasesStopsBeforeAnyPass) {
  loadGroup("separated", {{1, "X", 1}}, true, 10 * std::log(0.5));
  lgr::LRSPL.estcases = 2;
  const int32_t m = modelWith({1});
  int32_t status = 0;
  lgr::LrFitModel(wa(), m, status);
  EXPECT_EQ(status, lgr::kLrTooFewCases);
  EXPECT_EQ(lgr::LrModelInUse(wa(), m)->state, lgr::kStateFitFailed);
}

}  // namespace
}  // namespace lrtest

namespace lrtest {
namespace {

// A covariate that is the sum of two earlier ones is found, reported as that sum and, being
// wholly redundant, leaves the model again as a redundant candidate; the other estimates are
// glm's (which gives the alias NA).
TEST_F(FitTest, AliasedCovariateIsReportedAndLeftOut) {
  const auto k = readKeys("fit_aliased.csv");
  loadGroup("aliased", {{1, "PTL", 1}, {1, "FTV", 1}, {1, "TOT", 1}, {1, "LWT", 1}}, true,
            readKeys("fit_birthwt.csv").at("ll0"));
  tightCriteria();
  const LrModelRecord& r = fit(modelWith({1, 2, 3, 4}));
  ASSERT_EQ(r.nparms, 4);
  EXPECT_EQ(r.nredund, 0);
  ASSERT_EQ(r.ncands, 1);
  EXPECT_EQ(lgr::est::Ints(wa(), r.cands)[0], 3);
  EXPECT_EQ(r.ncandredund, 1);
  EXPECT_EQ(lgr::est::Ints(wa(), r.redund)[4], 1);
  EXPECT_NE(listing().find("Redundancies in Design Matrix:"), std::string::npos);
  EXPECT_NE(listing().find("TOT = PTL + FTV"), std::string::npos) << listing();
  expectRel(stat(r, lgr::kStLL), k.at("ll"), 1E-9, "ln L");
  expectRel(parm(r, 2, 1), k.at("b_ptl"), 1E-7, "PTL");
  expectRel(parm(r, 3, 1), k.at("b_ftv"), 1E-7, "FTV");
  expectRel(parm(r, 4, 1), k.at("b_lwt"), 1E-7, "LWT");
  EXPECT_EQ(stat(r, lgr::kStModelDf), 3);
  EXPECT_EQ(stat(r, lgr::kStResidDf), 0);
}

}  // namespace
}  // namespace lrtest

namespace lrtest {
namespace {

// An aliased parameter of a categorical variable and of an interaction: the parameter flagged
// is the one glm gives NA for (tests/r/logistic_fit.R), and the report names it with the
// labels of the coefficient tables, followed by the term's reduced degrees of freedom.
struct AliasCase {
  std::string name;
  std::vector<TermSpec> terms;
  std::vector<std::string> lines;  // in this order in the report
};

TEST_F(FitTest, AliasedCategoryAndInteractionParametersAreReportedByTheirLabels) {
  const std::vector<AliasCase> cases = {
      {"aliased_race",
       {{1, "WHITE", 1}, {2, "RACE", 2}, {1, "LWT", 1}},
       {"Redundancies in Design Matrix:", "RACE(1) = WHITE",
        "The variable RACE will have its degrees of freedom", "reduced from 2 to 1"}},
      {"aliased_interaction",
       {{2, "RACE", 2}, {1, "SMOKE", 1}, {1, "WSMK", 1}, {3, "RACE * SMOKE", 2, {1, 2}}},
       {"Redundancies in Design Matrix:", "(RACE(1) by SMOKE) = WSMK",
        "The interaction RACE * SMOKE",
        "will have its degrees of freedom reduced from 2 to 1"}},
  };
  for (const AliasCase& c : cases) {
    SCOPED_TRACE(c.name);
    listing_.str("");
    const auto k = readKeys("fit_" + c.name + ".csv");
    loadGroup(c.name, c.terms, true, readKeys("fit_birthwt.csv").at("ll0"));
    std::vector<int32_t> all;
    int32_t nparms = 1;
    for (size_t t = 0; t < c.terms.size(); ++t) {
      all.push_back(static_cast<int32_t>(t) + 1);
      nparms += c.terms[t].ncols;
    }
    const int32_t m = modelWith(all);
    const LrModelRecord& r = *lgr::LrModelInUse(wa(), m);
    ASSERT_EQ(r.nparms, nparms);
    EXPECT_EQ(r.nredund, 1);
    const int32_t* flags = lgr::est::Ints(wa(), r.redund);
    for (int32_t i = 1; i <= r.nparms; ++i)
      EXPECT_EQ(flags[i - 1], i == static_cast<int32_t>(k.at("aliased_param")) ? 1 : 0) << i;
    size_t at = 0;
    for (const std::string& line : c.lines) {
      const size_t found = listing().find(line, at);
      ASSERT_NE(found, std::string::npos) << line << "\n" << listing();
      at = found + line.size();
    }
    TearDown();  // each case on a fresh group
    SetUp();
  }
}

}  // namespace
}  // namespace lrtest

namespace lrtest {
namespace {

// Variables in the Equation needs 72 columns (the label column of 8 and the value columns up
// to 64); on a narrower page it prints nothing and reports no failure.
TEST_F(FitTest, VariablesInTheEquationNeedsSeventyTwoColumns) {
  struct WidthCase {
    int32_t width;
    bool printed;
  };
  const int32_t saved = host::CMNGLB.pagewidth;
  loadGroup("birthwt", kBirthwt, true, readKeys("fit_birthwt.csv").at("ll0"));
  tightCriteria();
  const int32_t m = modelWith({1, 2, 3, 4, 5, 6, 7, 8});
  fit(m);
  for (const WidthCase c : {WidthCase{71, false}, WidthCase{72, true}, WidthCase{80, true}}) {
    SCOPED_TRACE(c.width);
    listing_.str("");
    host::CMNGLB.pagewidth = c.width;
    int32_t status = -1;
    lgr::LrVariablesInEquation(wa(), m, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(listing().find(" Variables in the Equation ") != std::string::npos, c.printed);
    EXPECT_EQ(listing().find("RACE(1)") != std::string::npos, c.printed) << listing();
  }
  host::CMNGLB.pagewidth = saved;
}

}  // namespace
}  // namespace lrtest
