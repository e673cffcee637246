// The memory store's risk-set sums split into chunks: against one chunk per stratum (the serial
// order of summation) and across thread counts, on stores with tied times, strata, case
// weights, large predictors that force the running sums to be rescaled, and a last event time
// that is not closed inside its chunk's first cases.
#include <cmath>
#include <random>
#include <string>

#include "coxreg/command/cox_block.h"
#include "coxreg/fit/fit.h"
#include "coxreg/fit/fit_task.h"
#include "coxreg/fit/risk_sets.h"
#include "coxreg/tests/fit_fixture.h"
#include "host/parallel.h"
#include "host/sets.h"
#include "host/workarea.h"

namespace coxfit {
namespace {

struct Sums {
  double loglik = 0.0;
  std::vector<double> score, info, mom;
  bool mono = false;
};

// A store of n cases in nstrat strata: times on a coarse grid (many ties), whole-number
// weights 1..3, three covariates of which the last has a spread wide enough that the
// predictors jump past the rescaling threshold.
CaseTable randomTable(int32_t n, int32_t nstrat, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> normal;
  std::uniform_int_distribution<int32_t> grid(1, 60), weight(1, 3), stratum(1, nstrat);
  std::bernoulli_distribution event(0.6);
  CaseTable t;
  t.names = {"X1", "X2", "X3"};
  for (int32_t i = 0; i < n; ++i) {
    t.time.push_back(grid(rng));
    t.event.push_back(event(rng) ? 1.0 : 0.0);
    t.stratum.push_back(stratum(rng));
    t.weight.push_back(weight(rng));
    t.x.push_back({normal(rng), normal(rng) > 0.5 ? 1.0 : 0.0, 4.0 * normal(rng)});
  }
  return t;
}

class ChunkedSumsTest : public FitFixture {
 protected:
  void TearDown() override {
    host::setWorkerThreads(0);
    FitFixture::TearDown();
  }
  Sums evaluate(const std::vector<double>& beta, int32_t chunkCases, bool full = true) {
    const cox::CoxBlock& b = cox::CXBLK;
    const int32_t m = b.ncovar;
    std::vector<int32_t> cols(static_cast<size_t>(m));
    for (int32_t j = 0; j < m; ++j) cols[size_t(j)] = j + 1;
    Sums s;
    s.score.assign(size_t(m), 0.0);
    s.info.assign(size_t(m) * (m + 1) / 2, 0.0);
    s.mom.assign(size_t(m), 0.0);
    const cox::RiskSetOutputs out{&s.loglik, s.score.data(), s.info.data(), s.mom.data(), &s.mono};
    double ll = 0.0;
    cox::CxRiskSetSumsChunked(wa, b.ncovar, &wa.i32(host::Idx4{b.cstat}),
                              &wa.f64(host::Idx8{b.cwgt}), &wa.f64(host::Idx8{b.cdata}),
                              b.nstrat, &wa.i32(host::Idx4{b.strlast}),
                              {m, cols.data(), beta.data()}, full ? &out : nullptr, ll,
                              chunkCases);
    if (!full) s.loglik = ll;
    return s;
  }
};

void expectClose(const Sums& a, const Sums& b, const std::string& what) {
  auto close = [&](double x, double y, const std::string& name) {
    EXPECT_LE(std::fabs(x - y), 1e-12 * std::max(1.0, std::fabs(y))) << what << " " << name;
  };
  close(a.loglik, b.loglik, "loglik");
  for (size_t j = 0; j < a.score.size(); ++j) close(a.score[j], b.score[j], "score");
  for (size_t j = 0; j < a.info.size(); ++j) close(a.info[j], b.info[j], "info");
  for (size_t j = 0; j < a.mom.size(); ++j) close(a.mom[j], b.mom[j], "momdiag");
  EXPECT_EQ(a.mono, b.mono) << what;
}

bool identical(const Sums& a, const Sums& b) {
  return a.loglik == b.loglik && a.score == b.score && a.info == b.info && a.mom == b.mom &&
         a.mono == b.mono;
}

TEST_F(ChunkedSumsTest, ChunksAgreeWithTheSerialOrderAndAmongThreadCounts) {
  struct Case {
    int32_t n, nstrat;
    std::vector<double> beta;
  };
  const std::vector<Case> cases = {
      {3000, 1, {0.0, 0.0, 0.0}},
      {3000, 1, {0.4, -0.7, 0.3}},
      {2500, 3, {-0.2, 0.5, 1.5}},  // predictors spread over about 36: rescaled many times
      {40, 2, {0.1, 0.2, -0.3}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    loadStore(randomTable(c.n, c.nstrat, 7u + uint32_t(i)), Store::Memory);
    host::setWorkerThreads(1);
    const Sums serial = evaluate(c.beta, INT32_MAX);
    for (int32_t chunkCases : {1, 7, 100, 1024}) {
      const std::string what = "case " + std::to_string(i) + " chunks of " + std::to_string(chunkCases);
      host::setWorkerThreads(1);
      const Sums one = evaluate(c.beta, chunkCases);
      expectClose(one, serial, what);
      EXPECT_EQ(evaluate(c.beta, chunkCases, false).loglik, one.loglik) << what;
      for (int32_t threads : {3, 8}) {
        host::setWorkerThreads(threads);
        EXPECT_TRUE(identical(evaluate(c.beta, chunkCases), one)) << what << " threads " << threads;
      }
    }
    host::setWorkerThreads(1);
  }
}

// At zero coefficients the sums of any model are read from those over every column, formed
// once for the store: they must be the model's own sums to the last bit, on a store of many
// chunks, and a new store must not be answered from the old one's.
TEST_F(ChunkedSumsTest, ZeroCoefficientSumsOfAModelAreItsOwn) {
  const std::vector<std::vector<int32_t>> models = {{1}, {3}, {1, 3}, {2, 3}, {1, 2, 3}};
  for (uint32_t seed : {21u, 22u}) {
    loadStore(randomTable(30000, 2, seed), Store::Memory);
    const cox::CoxBlock& b = cox::CXBLK;
    for (const auto& cols : models) {
      const int32_t m = int32_t(cols.size());
      const std::vector<double> zero(size_t(m), 0.0);
      Sums direct, read;
      for (Sums* s : {&direct, &read}) {
        s->score.assign(size_t(m), 0.0);
        s->info.assign(size_t(m) * (m + 1) / 2, 0.0);
        s->mom.assign(size_t(m), 0.0);
      }
      const cox::RiskSetOutputs out{&direct.loglik, direct.score.data(), direct.info.data(),
                                    direct.mom.data(), &direct.mono};
      double ll = 0.0;
      cox::CxRiskSetSumsMemory(wa, b.ncovar, &wa.i32(host::Idx4{b.cstat}),
                               &wa.f64(host::Idx8{b.cwgt}), &wa.f64(host::Idx8{b.cdata}),
                               b.nstrat, &wa.i32(host::Idx4{b.strlast}),
                               {m, cols.data(), zero.data()}, &out, ll);
      cox::CxRiskSetSums(m, cols.data(), zero.data(), read.loglik, read.score.data(),
                         read.info.data(), read.mom.data(), read.mono, wa);
      double loglikOnly = 0.0;
      cox::CxLogLikelihood(m, cols.data(), zero.data(), loglikOnly, wa);
      const std::string what = "seed " + std::to_string(seed) + ", " + std::to_string(m) + " columns";
      EXPECT_TRUE(identical(read, direct)) << what;
      EXPECT_EQ(loglikOnly, direct.loglik) << what;
    }
  }
}

// A model whose every event has the largest predictor of its risk set is monotone whichever
// chunk the risk set starts in; one event below a case before it (in an earlier chunk) is not.
TEST_F(ChunkedSumsTest, MonotoneFlagSeesCasesOfEarlierChunks) {
  CaseTable t;
  t.names = {"X"};
  for (int32_t i = 0; i < 50; ++i) {
    t.time.push_back(100 - i);  // the store runs from the latest time down
    t.event.push_back(1.0);
    t.stratum.push_back(1.0);
    t.weight.push_back(1.0);
    t.x.push_back({double(i)});
  }
  loadStore(t, Store::Memory);
  EXPECT_TRUE(evaluate({1.0}, 4).mono);
  t.x[30][0] = -1.0;  // a later case with a smaller predictor than the earlier ones
  loadStore(t, Store::Memory);
  EXPECT_FALSE(evaluate({1.0}, 4).mono);
  EXPECT_FALSE(evaluate({1.0}, INT32_MAX).mono);
}

// Several models evaluated in one pass over the chunks, full sums and log likelihoods alone
// mixed: each model's figures are those of its own pass, to the last bit, at every thread
// count.
TEST_F(ChunkedSumsTest, ModelsEvaluatedTogetherGetTheirOwnPassesFigures) {
  loadStore(randomTable(20000, 2, 31u), Store::Memory);
  const cox::CoxBlock& b = cox::CXBLK;
  struct Model {
    std::vector<int32_t> cols;
    std::vector<double> beta;
    bool full;
  };
  const std::vector<Model> models = {{{1, 2, 3}, {0.4, -0.7, 0.3}, true},
                                     {{1, 3}, {-0.2, 1.5}, true},
                                     {{2}, {0.9}, false},
                                     {{3}, {0.0}, true},
                                     {{1, 2}, {0.1, 0.2}, false}};
  auto sized = [](const Model& m) {
    Sums s;
    const size_t k = m.cols.size();
    s.score.assign(k, 0.0);
    s.info.assign(k * (k + 1) / 2, 0.0);
    s.mom.assign(k, 0.0);
    return s;
  };
  auto run = [&](std::vector<Sums>& sums, size_t first, size_t count) {
    std::vector<cox::RiskSetOutputs> outs(models.size());
    std::vector<double> ll(models.size(), 0.0);
    std::vector<cox::PassModel> pass;
    for (size_t i = first; i < first + count; ++i) {
      const Model& m = models[i];
      Sums& s = sums[i];
      outs[i] = {&s.loglik, s.score.data(), s.info.data(), s.mom.data(), &s.mono};
      pass.push_back({{int32_t(m.cols.size()), m.cols.data(), m.beta.data()},
                      m.full ? &outs[i] : nullptr, m.full ? &ll[i] : &s.loglik});
    }
    cox::CxRiskSetSumsChunkedMany(wa, b.ncovar, &wa.i32(host::Idx4{b.cstat}),
                                  &wa.f64(host::Idx8{b.cwgt}), &wa.f64(host::Idx8{b.cdata}),
                                  b.nstrat, &wa.i32(host::Idx4{b.strlast}), pass, 1000);
  };
  std::vector<Sums> alone, together;
  for (const Model& m : models) {
    alone.push_back(sized(m));
    together.push_back(sized(m));
  }
  host::setWorkerThreads(1);
  for (size_t i = 0; i < models.size(); ++i) run(alone, i, 1);
  for (int32_t threads : {1, 3, 8}) {
    host::setWorkerThreads(threads);
    for (Sums& s : together) s.loglik = 0.0;
    run(together, 0, models.size());
    for (size_t i = 0; i < models.size(); ++i)
      EXPECT_TRUE(identical(together[i], alone[i])) << "model " << i << " threads " << threads;
  }
}

// Newton-Raphson fits run together, each round's evaluations in one pass, end where each
// ends alone: the same coefficients, log likelihood, information, iterations and status.
TEST_F(ChunkedSumsTest, FitsRunTogetherEndAsEachAlone) {
  loadStore(randomTable(20000, 2, 41u), Store::Memory);
  const int32_t n = cox::CXBLK.ncovar;
  struct Fit {
    std::vector<int32_t> cols;
    std::vector<double> beta, info, score, mom, step, history;
    int32_t fitstat = 0, niter = 0, accset = 0, pivots = 0;
    double loglik = 0.0, score0 = 0.0;
  };
  const std::vector<std::vector<int32_t>> models = {{1, 2, 3}, {1, 3}, {2}, {}, {2, 3}};
  auto make = [&](const std::vector<int32_t>& cols) {
    Fit f;
    f.cols = cols;
    f.cols.resize(size_t(n), 0);
    f.beta.assign(size_t(n), 0.0);
    f.info.assign(size_t(n) * (n + 1) / 2, 0.0);
    f.score.assign(size_t(n), 0.0);
    f.mom.assign(size_t(n), 0.0);
    f.step.assign(size_t(n), 0.0);
    f.history.assign(size_t(10) * (n + 1), 0.0);
    f.accset = host::XSTNEW(wa, 10, n + 1);
    f.pivots = host::XSTNEW(wa, 10, n + 1);
    return f;
  };
  for (bool likelihoodOnly : {false, true}) {
    host::setWorkerThreads(1);
    std::vector<Fit> alone;
    for (const auto& cols : models) {
      alone.push_back(make(cols));
      Fit& f = alone.back();
      cox::CxNewtonRaphson(int32_t(cols.size()), f.cols.data(), n, f.beta.data(), f.fitstat,
                           f.niter, f.loglik, f.info.data(), f.accset, f.score.data(),
                           f.mom.data(), f.step.data(), f.history.data(), f.score0, f.pivots,
                           wa, likelihoodOnly);
    }
    for (int32_t threads : {1, 3, 8}) {
      host::setWorkerThreads(threads);
      std::vector<Fit> together;
      for (const auto& cols : models) together.push_back(make(cols));
      std::vector<cox::FitTask> tasks;
      for (size_t i = 0; i < models.size(); ++i) {
        Fit& f = together[i];
        tasks.push_back(cox::CxNewtonRaphsonTask(
            int32_t(models[i].size()), f.cols.data(), n, f.beta.data(), f.fitstat, f.niter,
            f.loglik, f.info.data(), f.accset, f.score.data(), f.mom.data(), f.step.data(),
            f.history.data(), f.score0, f.pivots, wa, likelihoodOnly));
      }
      cox::CxRunFits(tasks, wa);
      for (size_t i = 0; i < models.size(); ++i) {
        const Fit &a = alone[i], &t = together[i];
        const std::string what = "model " + std::to_string(i) + " threads " +
                                 std::to_string(threads) + (likelihoodOnly ? " refit" : "");
        EXPECT_EQ(t.loglik, a.loglik) << what;
        EXPECT_EQ(t.beta, a.beta) << what;
        EXPECT_EQ(t.fitstat, a.fitstat) << what;
        EXPECT_EQ(t.niter, a.niter) << what;
        EXPECT_EQ(t.score0, a.score0) << what;
        if (!likelihoodOnly) {
          EXPECT_EQ(t.info, a.info) << what;
          EXPECT_EQ(t.score, a.score) << what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace coxfit
