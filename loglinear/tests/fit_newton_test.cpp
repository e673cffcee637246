// The Newton-Raphson fit, the chi-squares and the adjusted and generalized residuals against
// glm(family = poisson) on R's data sets (tests/r/loglinear_fit.R writes the references):
// a logit model, a loglinear model with mixed contrasts, polynomial and repeated codings
// with a cell covariate, and quasi-independence with structural zeros.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fit_csv.h"
#include "host/workarea.h"
#include "loglinear/fit/ll_newton.h"
#include "loglinear/fit/ll_residuals.h"
#include "loglinear/report/ll_reports.h"

namespace loglinear {
namespace {

struct Scenario {
  int32_t ncellx = 0, ncellby = 0, ncol = 0;
  std::vector<double> obs, weight, fitted, adjres, g1, g2, designTable;  // designTable: by column
  std::vector<double> est, se, cov;                                       // cov: full ncol x ncol
  double g2stat = 0, x2 = 0, gz1 = 0, gz2 = 0;
  int32_t df = 0;
};

Scenario load(const std::string& name) {
  const std::string base = std::string(VELK_TEST_DATA) + "/loglinear/" + name;
  const auto cells = lltest::readCsv(base + "_cells.csv");
  const auto params = lltest::readCsv(base + "_params.csv");
  const auto stats = lltest::readCsv(base + "_stats.csv");
  Scenario s;
  s.ncellx = static_cast<int32_t>(stats.num(0, "ncellx"));
  s.ncellby = static_cast<int32_t>(stats.num(0, "ncellby"));
  s.g2stat = stats.num(0, "G2");
  s.x2 = stats.num(0, "X2");
  s.df = static_cast<int32_t>(stats.num(0, "df"));
  s.gz1 = stats.num(0, "gz1");
  s.gz2 = stats.num(0, "gz2");
  s.ncol = static_cast<int32_t>(params.rows.size());
  for (size_t r = 0; r < cells.rows.size(); ++r) {
    s.obs.push_back(cells.num(r, "obs"));
    s.weight.push_back(cells.num(r, "weight"));
    s.fitted.push_back(cells.num(r, "fitted"));
    s.adjres.push_back(cells.num(r, "adjres"));
    s.g1.push_back(cells.num(r, "g1"));
    s.g2.push_back(cells.num(r, "g2"));
  }
  const int first = cells.col("g2") + 1;
  for (int32_t k = 0; k < s.ncol; ++k)
    for (size_t r = 0; r < cells.rows.size(); ++r)
      s.designTable.push_back(std::stod(cells.rows[r][static_cast<size_t>(first + k)]));
  for (size_t r = 0; r < params.rows.size(); ++r) {
    s.est.push_back(params.num(r, "est"));
    s.se.push_back(params.num(r, "se"));
    for (int32_t k = 0; k < s.ncol; ++k)
      s.cov.push_back(std::stod(params.rows[r][static_cast<size_t>(2 + k)]));
  }
  return s;
}

// Table order to fitting order (populations together).
std::vector<double> repack(const Scenario& s) {
  const int32_t n = s.ncellx * s.ncellby;
  std::vector<double> out(static_cast<size_t>(n) * s.ncol);
  for (int32_t k = 0; k < s.ncol; ++k)
    for (int32_t p = 0; p < s.ncellby; ++p)
      for (int32_t i = 0; i < s.ncellx; ++i)
        out[static_cast<size_t>(k) * n + p * s.ncellx + i] =
            s.designTable[static_cast<size_t>(k) * n + i * s.ncellby + p];
  return out;
}

struct Fit {
  std::vector<double> obs, design, cwt, fitted, cov, beta, score, z, means, margby, margx;
  LlFitOutcome outcome;
  LlFitArrays arrays() {
    return {obs, design, cwt, fitted, cov, beta, score, z, means, margby, margx};
  }
};

Fit fit(const Scenario& s, bool weighted, LlFitSettings settings = {}) {
  const auto n = static_cast<size_t>(s.ncellx * s.ncellby);
  const auto p = static_cast<size_t>(s.ncol);
  Fit f;
  f.obs = s.obs;
  f.design = repack(s);
  if (weighted) f.cwt = s.weight;
  f.fitted.resize(n);
  f.z.resize(n);
  f.cov.resize(p * (p + 1) / 2);
  f.beta.resize(p);
  f.score.resize(p);
  f.means.resize(p * static_cast<size_t>(s.ncellby));
  f.margby.resize(static_cast<size_t>(s.ncellby));
  f.margx.resize(static_cast<size_t>(s.ncellx));
  settings.ncellx = s.ncellx;
  settings.ncellby = s.ncellby;
  settings.ncol = s.ncol;
  f.outcome = LlFitCells(settings, f.arrays(), host::theWorkArea());
  return f;
}

double rel(double got, double want) { return std::abs(got - want) / std::max(1.0, std::abs(want)); }

TEST(LoglinearFit, SumsOutOfRangeAreReportedNotFitted) {
  // The covariate of hair_linlin (its last design column) scaled, and one free cell of
  // occ_quasi weighted 1E300: squares of 1E154 overflow the information matrix; a weight of
  // 1E300 beside weights of 1 takes fitted counts past the range of exp. Scaled by 1E150 the
  // covariate still fits as glm does (its estimate scaled by 1E-150).
  struct Case {
    const char* name;
    double covariateScale, cellWeight;
    bool overflow;
  };
  const Case cases[] = {
      {"hair_linlin", 1e150, 0, false},
      {"hair_linlin", 1e154, 0, true},
      {"occ_quasi", 1, 1e300, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.covariateScale));
    Scenario s = load(c.name);
    const auto n = static_cast<size_t>(s.ncellx * s.ncellby);
    for (size_t r = 0; r < n; ++r) s.designTable[(static_cast<size_t>(s.ncol) - 1) * n + r] *= c.covariateScale;
    if (c.cellWeight > 0) s.weight[1] = c.cellWeight;  // cell 2 is off the diagonal: free
    Fit f = fit(s, c.cellWeight > 0);
    EXPECT_EQ(f.outcome.overflow, c.overflow);
    if (c.overflow) {
      EXPECT_FALSE(f.outcome.converged);
      continue;
    }
    ASSERT_TRUE(f.outcome.converged);
    EXPECT_LT(rel(LlChiSquares(f.obs, f.fitted)[0], s.g2stat), 1e-5);
    EXPECT_NEAR(f.beta[static_cast<size_t>(s.ncol) - 1] * c.covariateScale, s.est.back(), 1e-6);
  }
}

TEST(LoglinearFit, MatchesGlmPoisson) {
  for (const std::string name :
       {"ucb_logit", "ucb_logit_gender", "ucb_loglin", "hair_linlin", "occ_quasi"}) {
    SCOPED_TRACE(name);
    const Scenario s = load(name);
    Fit f = fit(s, name == "occ_quasi");
    ASSERT_TRUE(f.outcome.converged);
    EXPECT_FALSE(f.outcome.overflow);
    EXPECT_EQ(f.outcome.df, s.df);
    EXPECT_EQ(f.outcome.rank, s.ncol);
    EXPECT_FALSE(f.outcome.deltaAdded);
    for (int32_t k = 0; k < s.ncol; ++k) {
      EXPECT_NEAR(f.beta[k], s.est[k], 1e-6) << "estimate " << k + 1;
      for (int32_t l = 0; l <= k; ++l)
        EXPECT_NEAR(f.cov[static_cast<size_t>(k * (k + 1) / 2 + l)], s.cov[k * s.ncol + l], 1e-8)
            << "covariance " << k + 1 << "," << l + 1;
      EXPECT_NEAR(std::sqrt(f.cov[static_cast<size_t>(k * (k + 3) / 2)]), s.se[k], 1e-6);
    }
    for (size_t c = 0; c < s.obs.size(); ++c) EXPECT_LT(rel(f.fitted[c], s.fitted[c]), 1e-5);

    const auto chi = LlChiSquares(f.obs, f.fitted);
    EXPECT_LT(rel(chi[0], s.g2stat), 1e-5);
    EXPECT_LT(rel(chi[1], s.x2), 1e-5);

    std::vector<double> adj(s.obs.size());
    LlAdjustedResiduals(f.obs, f.design, f.fitted, f.cov, f.means, adj, s.ncellx, s.ncellby,
                        s.ncol);
    for (size_t c = 0; c < s.obs.size(); ++c) EXPECT_NEAR(adj[c], s.adjres[c], 1e-4) << c;

    std::vector<double> t(static_cast<size_t>(s.ncol));
    for (const auto& [coef, z] : {std::pair{s.g1, s.gz1}, std::pair{s.g2, s.gz2}}) {
      const auto g = LlGeneralizedResidualOf(coef, f.obs, f.design, f.fitted, f.cov, f.means, t,
                                             s.ncellx, s.ncellby, s.ncol, f.cwt, 1e-8);
      EXPECT_NEAR(g.adjusted, z, 1e-4);
    }
  }
}

TEST(LoglinearFit, LogitAndLoglinearFormsAgree) {
  // The same model written as a logit (Admit BY Gender Dept) and as a loglinear model with
  // the populations' terms: equal G2 and fitted counts.
  const Scenario logit = load("ucb_logit"), loglin = load("ucb_loglin");
  EXPECT_NEAR(logit.g2stat, loglin.g2stat, 1e-8);
  const Fit a = fit(logit, false), b = fit(loglin, false);
  for (size_t c = 0; c < a.fitted.size(); ++c) EXPECT_LT(rel(a.fitted[c], b.fitted[c]), 1e-5);
}

TEST(LoglinearFit, SaturatedTableGetsDelta) {
  // A 2 x 2 table and its saturated design: DELTA added to every cell, fitted = observed.
  Scenario s;
  s.ncellx = 4;
  s.ncellby = 1;
  s.ncol = 3;
  s.obs = {10, 0, 4, 7};
  s.designTable = {1, 1, -1, -1, 1, -1, 1, -1, 1, -1, -1, 1};
  struct Case {
    double delta;
    bool added;
    std::vector<double> fitted;
  };
  for (const Case& c : {Case{0.5, true, {10.5, 0.5, 4.5, 7.5}}, Case{0.0, false, {10, 0, 4, 7}}}) {
    LlFitSettings settings;
    settings.delta = c.delta;
    const Fit f = fit(s, false, settings);
    EXPECT_EQ(f.outcome.deltaAdded, c.added);
    EXPECT_TRUE(f.outcome.zeros);
    EXPECT_EQ(f.outcome.nfree, 3);
    for (size_t q = 0; q < 4; ++q) {
      EXPECT_NEAR(f.fitted[q], c.fitted[q], 1e-6);
      EXPECT_DOUBLE_EQ(f.obs[q], s.obs[q] + c.delta);
    }
  }
}

TEST(LoglinearFit, DuplicateColumnIsAliased) {
  Scenario s = load("hair_linlin");
  const Fit plain = fit(s, false);
  const size_t n = s.obs.size();
  s.designTable.insert(s.designTable.end(), s.designTable.begin(), s.designTable.begin() + n);
  ++s.ncol;
  const Fit f = fit(s, false);
  EXPECT_EQ(f.outcome.rank, s.ncol - 1);
  EXPECT_EQ(f.outcome.df, plain.outcome.df);
  EXPECT_EQ(f.beta.back(), 0.0);
  const size_t last = static_cast<size_t>(s.ncol);
  for (size_t l = 0; l < last; ++l) EXPECT_EQ(f.cov[last * (last - 1) / 2 + l], 0.0);
  for (size_t c = 0; c < n; ++c) EXPECT_NEAR(f.fitted[c], plain.fitted[c], 1e-6);
}

TEST(LoglinearFit, IterationLimits) {
  const Scenario s = load("ucb_loglin");
  LlFitSettings one;
  one.iterate = 1;
  EXPECT_FALSE(fit(s, false, one).outcome.converged);
  LlFitSettings loose;
  loose.converge = 0.5;
  const Fit f = fit(s, false, loose);
  EXPECT_TRUE(f.outcome.converged);
  EXPECT_GE(f.outcome.iterations, 2);
  // The largest ITERATE stops where the default does: the limit is never reached.
  LlFitSettings most;
  most.iterate = INT32_MAX;
  const Fit plain = fit(s, false), unlimited = fit(s, false, most);
  ASSERT_TRUE(unlimited.outcome.converged);
  EXPECT_EQ(unlimited.outcome.iterations, plain.outcome.iterations);
  EXPECT_LT(rel(LlChiSquares(unlimited.obs, unlimited.fitted)[0], s.g2stat), 1e-5);
}

TEST(LoglinearFit, StepsThatComeToNothingAreNoFit) {
  // With every column aliased (a pivot tolerance near 1) no step moves the estimates: the
  // predictor stops changing at once, with the fitted counts of a table without effects,
  // which miss the margins the design keeps. That is no maximum, and not shown as one.
  const Scenario s = load("hair_linlin");
  LlFitSettings blind;
  blind.tol = 0.999999;
  const Fit f = fit(s, false, blind);
  EXPECT_TRUE(f.outcome.overflow);
  EXPECT_FALSE(f.outcome.converged);
}

TEST(LoglinearFit, ChiSquareCellRules) {
  struct Case {
    std::vector<double> o, m;
    double g2, x2;
  };
  const std::vector<Case> cases = {
      {{10, 0}, {5, 5}, 13.862943611198906, 10.0},
      {{10, 0, 3}, {5, 5, 0}, 13.862943611198906, 10.0},  // a structural zero adds nothing
  };
  for (const auto& c : cases) {
    const auto chi = LlChiSquares(c.o, c.m);
    EXPECT_NEAR(chi[0], c.g2, 1e-12);
    EXPECT_NEAR(chi[1], c.x2, 1e-12);
  }
}

TEST(LoglinearFit, DispersionOfLogitModelsMatchesR) {
  // Entropy and concentration of the response from our fit's counts and margins, against the
  // same formulas applied to glm's fitted counts; the second model is UCBAdmissions' logit
  // model with gender and department.
  for (const std::string name : {"ucb_logit", "ucb_logit_gender"}) {
    SCOPED_TRACE(name);
    const Scenario s = load(name);
    const auto want = lltest::readCsv(std::string(VELK_TEST_DATA) + "/loglinear/" + name +
                                      "_dispersion.csv");
    const Fit f = fit(s, false);
    ASSERT_TRUE(f.outcome.converged);
    const LlDispersion d = LlDispersionOf(f.obs, f.cwt, f.fitted, f.margx, f.margby, s.ncellby,
                                          1e-8);
    EXPECT_DOUBLE_EQ(d.total, want.num(0, "N"));
    EXPECT_LT(rel(d.entropy, want.num(0, "H")), 1e-6);
    EXPECT_LT(rel(d.entropyResidual, want.num(0, "Hr")), 1e-5);
    EXPECT_LT(rel(d.entropyModel, want.num(0, "Hm")), 1e-5);
    EXPECT_LT(rel(d.concentration, want.num(0, "C")), 1e-6);
    EXPECT_LT(rel(d.concentrationResidual, want.num(0, "Cr")), 1e-5);
    EXPECT_LT(rel(d.concentrationModel, want.num(0, "Cm")), 1e-5);
    EXPECT_NEAR(d.entropyModel / d.entropy, want.num(0, "entropy"), 1e-6);
    EXPECT_NEAR(d.concentrationModel / d.concentration, want.num(0, "concentration"), 1e-6);
    EXPECT_EQ(d.df, static_cast<int32_t>(want.num(0, "df")));
  }
}

TEST(LoglinearFit, DispersionLeavesStructuralZerosOutOfTheTotal) {
  // Two response cells in one population; the second cell is a structural zero whose count
  // must not enter N (the table prints it as 0).
  const std::vector<double> obs = {30.0, 7.0}, cwt = {1.0, 0.0}, fitted = {30.0, 0.0};
  const std::vector<double> margx = {30.0, 0.0}, margby = {30.0};
  const LlDispersion d = LlDispersionOf(obs, cwt, fitted, margx, margby, 1, 1e-8);
  EXPECT_DOUBLE_EQ(d.total, 30.0);
  EXPECT_DOUBLE_EQ(d.entropy, 0.0);
  EXPECT_DOUBLE_EQ(d.concentration, 0.0);
  EXPECT_EQ(d.df, 29);
}

}  // namespace
}  // namespace loglinear
