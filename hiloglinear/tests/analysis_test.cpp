// Order models, partial associations, saturated estimates and backward elimination against
// loglin and glm (tests/r/hiloglinear_reference.R).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "hiloglinear/fit/hl_analysis.h"
#include "host/parallel.h"
#include "hl_support.h"

namespace hiloglinear {
namespace {

// Fits log-linear models to the hec, ucb and titanic tables and compares the figures with
// reference rows read from CSV files. Each test builds a Data with context, changes the counts if
// it needs to, and calls bind before it fits, so that the context gets the final counts. Results
// are matched to the reference by position, by K or by the text this function makes of a class
// list. The last test has no reference: it compares runs at several thread counts with a run on
// one thread.
std::string name(const std::vector<int32_t>& cls, int32_t nfac, int32_t count) {
  std::string s;
  for (int32_t c = 0; c < count; ++c) {
    if (c) s += ' ';
    // Classes take nfac entries each and short ones are padded with zeros, so the first zero ends
    // a class: with nfac 3 and count 2, {1,2,0, 3,0,0} gives "1*2 3".
    for (int32_t j = 0; j < nfac && cls[c * nfac + j]; ++j)
      s += (j ? "*" : "") + std::to_string(cls[c * nfac + j]);
  }
  return s;
}

struct Data {
  hltest::Table t;
  HlFitContext c;
};
// The result is not ready for fitting: nlev and observed stay unset until bind is called.
Data context(const std::string& data) {
  Data d{hltest::table(data), {}};
  d.c.nfac = static_cast<int32_t>(d.t.nlev.size());
  d.c.criterion = 1.0e-3f;
  d.c.iterate = 1000;
  return d;
}
// Call this after the last change to the counts; the estimates test adds its half to each cell
// first.
void bind(Data& d) {
  d.c.nlev = d.t.nlev;
  d.c.observed = d.t.counts;
}

const char* kData[] = {"hec", "ucb", "titanic"};

TEST(HlAnalysis, KWayModelsAgreeWithLoglin) {
  const auto kway = hltest::readTable("kway.csv");
  for (const char* data : kData) {
    Data d = context(data);
    bind(d);
    const auto fits = HlOrderFits(d.c);
    for (const auto& row : hltest::where(kway, "data", data)) {
      const int32_t k = static_cast<int32_t>(hltest::num(row, "k"));
      // With three factors, K = 3 reads fits[0] and K = 1 reads fits[2].
      const HlModelFit& f = fits[d.c.nfac - k];  // model j serves K = nfac - j + 1
      const double g2 = hltest::num(row, "g2");
      // The tolerance is relative down to a floor: a g2 of 0 would otherwise demand an exact
      // match, and here still gets 1e-6.
      EXPECT_NEAR(f.chi.lr, g2, 1e-5 * std::max(g2, 0.1)) << data << " K " << k;
      EXPECT_NEAR(f.chi.pearson, hltest::num(row, "x2"), 1e-5 * std::max(g2, 1.0));
      EXPECT_EQ(f.df, hltest::num(row, "df"));
    }
  }
}

TEST(HlAnalysis, PartialAssociationsAreDifferencesOfNestedFits) {
  const auto ref = hltest::readTable("partial.csv");
  for (const char* data : kData) {
    Data d = context(data);
    bind(d);
    const auto parts = HlPartialAssociations(d.c, HlOrderFits(d.c), 1e-8);
    const auto want = hltest::where(ref, "data", data);
    // Rows are paired by index below, so the sizes must agree first and the effects must come in
    // the order of the reference file.
    ASSERT_EQ(parts.size(), want.size()) << data;
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(name(parts[i].effect, d.c.nfac, 1), want[i].at("effect"));
      EXPECT_EQ(parts[i].df, hltest::num(want[i], "df"));
      const double x = hltest::num(want[i], "chisq");
      EXPECT_NEAR(parts[i].chisq, x, 1e-5 * std::max(x, 0.1)) << data << " " << i;
    }
  }
}

TEST(HlAnalysis, SaturatedEstimatesWithDeltaAgreeWithPoissonGlm) {
  const auto ref = hltest::readTable("estimates.csv");
  for (const char* data : kData) {
    Data d = context(data);
    for (double& v : d.t.counts) v += 0.5;
    bind(d);
    for (const auto& row : hltest::where(ref, "data", data)) {
      int32_t n = 0;
      const auto effect = hltest::classes(row.at("effect"), d.c.nfac, n);
      const auto est = HlEffectEstimates(d.t.nlev, d.c.nfac, effect, d.t.counts, 0.5f);
      // Parameter index from the levels, the effect's last factor fastest.
      std::istringstream in(row.at("levels"));
      int64_t p = 0;
      // Mixed-radix index in which a factor of L levels has L - 1 digits. For effect 1*2 with 4
      // levels each, levels "2 3" give p = 1, then 1 * 3 + 2 = 5.
      for (int32_t j = 0, lv; in >> lv; ++j) p = p * (d.t.nlev[effect[j] - 1] - 1) + (lv - 1);
      ASSERT_TRUE(est[p].defined);
      EXPECT_NEAR(est[p].coef, hltest::num(row, "coef"), 1e-5) << data << row.at("effect");
      EXPECT_NEAR(est[p].se, hltest::num(row, "se"), 1e-5) << data << row.at("effect");
    }
  }
}

TEST(HlAnalysis, BackwardEliminationFollowsTheRLoop) {
  for (const auto& row : hltest::readTable("backward.csv")) {
    Data d = context(row.at("data"));
    bind(d);
    int32_t n = 0;
    std::vector<int32_t> sat = HlOrderClasses(d.c.nfac, d.c.nfac, n);
    // A weight of one for each cell, so no cell is a structural zero.
    const std::vector<double> ones(d.t.counts.size(), 1.0f);
    const auto e = HlBackwardEliminate(d.c, sat, n, {}, 0, 0.05f, 10, ones);
    // Compared as text, so the order of the classes and of the factors within them has to match
    // too.
    EXPECT_EQ(name(e.classes, d.c.nfac, e.nclass), row.at("final")) << row.at("data");
    EXPECT_NEAR(e.chi.lr, hltest::num(row, "g2"), 1e-5 * std::max(1.0, hltest::num(row, "g2")));
    EXPECT_EQ(e.df, hltest::num(row, "df"));
    // The step list holds one entry more than the reference counts. The cast comes before the
    // subtraction so that an empty list gives -1 instead of wrapping round.
    EXPECT_EQ(int32_t(e.steps.size()) - 1, hltest::num(row, "steps")) << row.at("data");
  }
}

// The candidates of each elimination pass, and the K-way and partial-association models, are
// fitted side by side on the worker threads: every figure is the same at any thread count.
TEST(HlAnalysis, FitsSideBySideGiveTheSameFiguresAtEveryThreadCount) {
  for (const char* data : kData) {
    Data d = context(data);
    bind(d);
    int32_t n = 0;
    const std::vector<int32_t> sat = HlOrderClasses(d.c.nfac, d.c.nfac, n);
    const std::vector<double> ones(d.t.counts.size(), 1.0);
    struct Figures {
      std::vector<double> values;
      std::vector<int32_t> classes;
    };
    // Repeats the whole analysis from the same inputs and appends the figures in a fixed order, so
    // two runs can be compared element by element.
    auto figures = [&] {
      Figures f;
      const auto orders = HlOrderFits(d.c);
      for (const HlModelFit& m : orders) f.values.insert(f.values.end(), {m.chi.lr, m.chi.pearson});
      for (const HlPartial& p : HlPartialAssociations(d.c, orders, 0.0))
        f.values.insert(f.values.end(), {p.chisq, double(p.cycles)});
      const auto e = HlBackwardEliminate(d.c, sat, n, {}, 0, 0.05f, 10, ones);
      for (const HlStep& step : e.steps)
        for (const HlCandidate& cd : step.candidates)
          f.values.insert(f.values.end(), {cd.dlr, cd.dpearson, double(cd.cycles), double(cd.pdlr)});
      f.values.insert(f.values.end(), {e.chi.lr, e.chi.pearson});
      f.classes = e.classes;
      return f;
    };
    host::setWorkerThreads(1);
    const Figures one = figures();
    for (int32_t threads : {3, 8}) {
      host::setWorkerThreads(threads);
      const Figures many = figures();
      // Exact comparison without a tolerance. A different number of steps or candidates fails as
      // well, because the vectors then differ in length.
      EXPECT_EQ(many.values, one.values) << data << " threads " << threads;
      EXPECT_EQ(many.classes, one.classes) << data << " threads " << threads;
    }
    host::setWorkerThreads(0);
  }
}

}  // namespace
}  // namespace hiloglinear
