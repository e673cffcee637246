// KM's own routines on their own: the percentile list, the default trend metric, the plot
// symbols and titles, and the product-limit step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/pool.h"
#include "host/workarea.h"
#include "km.h"
#include "options.h"

namespace {

using km::kmOptions;

TEST(KmUnits, PercentilesAreSortedAndDuplicatesDropped) {
  struct Case {
    std::vector<double> given, wanted;
  };
  const Case cases[] = {{{50, 25, 25}, {25, 50}},
                        {{75, 50, 25}, {25, 50, 75}},
                        {{10, 10, 10, 10}, {10}},
                        {{0, 100, 0}, {0, 100}},
                        {{5}, {5}}};
  for (const Case& c : cases) {
    auto& o = kmOptions();
    o.npct = static_cast<int32_t>(c.given.size());
    std::copy(c.given.begin(), c.given.end(), o.pctvalue);
    km::KmSortPercentiles();
    ASSERT_EQ(o.npct, static_cast<int32_t>(c.wanted.size()));
    for (size_t i = 0; i < c.wanted.size(); ++i) EXPECT_EQ(o.pctvalue[i], c.wanted[i]);
    km::KmSortPercentiles();  // a second run changes nothing
    EXPECT_EQ(o.npct, static_cast<int32_t>(c.wanted.size()));
  }
}

TEST(KmUnits, DefaultTrendMetric) {
  auto& o = kmOptions();
  o.ntrend = 0;
  double m[5];
  km::KmTrendMetric(m, 3);
  EXPECT_EQ(std::vector<double>(m, m + 3), (std::vector<double>{-1, 0, 1}));
  km::KmTrendMetric(m, 4);
  EXPECT_EQ(std::vector<double>(m, m + 4), (std::vector<double>{-3, -1, 1, 3}));
  km::KmTrendMetric(m, 5);
  EXPECT_EQ(std::vector<double>(m, m + 5), (std::vector<double>{-2, -1, 0, 1, 2}));
  // A metric given stays as parsed for later groups, also when it is cut to the levels.
  o.ntrend = 3;
  o.trendmetric[0] = 10, o.trendmetric[1] = 20, o.trendmetric[2] = 30;
  km::KmTrendMetric(m, 2);
  EXPECT_EQ(m[0], 10);
  EXPECT_EQ(m[1], 20);
  EXPECT_EQ(o.ntrend, 3);
  o.ntrend = 0;
}

TEST(KmUnits, SymbolsRepeat) {
  auto& o = kmOptions();
  o.nlevels = 3;
  EXPECT_FALSE(km::KmSymbolsRepeat("ABC"));
  EXPECT_TRUE(km::KmSymbolsRepeat("TCT"));
  o.nlevels = 2;
  EXPECT_FALSE(km::KmSymbolsRepeat("TCT"));  // only the levels' symbols count
}

// Without a factor the levels take the alphabet, then lower case from level 37.
TEST(KmUnits, SymbolsWithoutFactor) {
  auto& o = kmOptions();
  o.hasfactor = false;
  o.nlevels = 40;
  char symbols[40];
  km::KmPlotSymbols(host::theWorkArea(), symbols, 1, 0);
  EXPECT_EQ(std::string(symbols, 40), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890abcd");
}

TEST(KmUnits, PlotTitles) {
  auto& o = kmOptions();
  o.hasstrata = false;
  o.nlevels = 2;
  std::string t(160, '?');
  km::KmPlotTitle(std::span<char>(t.data(), t.size()), 80, 2);
  EXPECT_EQ(t.substr(0, 33), "Log Minus Log Survival Functions ");
  EXPECT_EQ(t.substr(80), std::string(80, ' '));
  o.nlevels = 1;
  o.hasstrata = true;
  std::memset(host::CMNPRL.line[3], ' ', 255);
  std::memcpy(host::CMNPRL.line[3], " Strata K        = 1", 20);
  km::KmPlotTitle(std::span<char>(t.data(), t.size()), 80, 1);
  EXPECT_EQ(t.substr(0, 22), "Survival Function for ");
  EXPECT_EQ(t.substr(80, 20), " Strata K        = 1");
  o.hasstrata = false;
}

// The product-limit step of times 2, 2 (events), 2 (censored), 5 (event) in 4 cases: at 2,
// S = 0.5 and SE = 0.25; at 5, S = 0 and SE = 0, the Greenwood sum unchanged.
TEST(KmUnits, ProductLimitStep) {
  host::WorkArea& wa = host::theWorkArea();
  auto& o = kmOptions();
  o.capacity = 2, o.nlevels = 1, o.nstrata = 1;
  int32_t steps = 0, got = 0;
  host::GETMEM(steps, 8, 8, 8, got, wa);
  ASSERT_EQ(got, 8);
  km::KmClearStepTable(wa, steps);
  int32_t i = 1;
  double V = 0, S = 0, SE = 0;
  km::KmProductLimitStep(wa, 2, 4, 2.0, 1, 1, i, V, steps, S, SE);
  EXPECT_DOUBLE_EQ(S, 0.5);
  EXPECT_DOUBLE_EQ(SE, 0.25);
  EXPECT_DOUBLE_EQ(V, 0.25);
  km::KmProductLimitStep(wa, 1, 1, 5.0, 1, 1, i, V, steps, S, SE);
  EXPECT_EQ(i, 3);
  EXPECT_DOUBLE_EQ(S, 0.0);
  EXPECT_DOUBLE_EQ(SE, 0.0);
  EXPECT_DOUBLE_EQ(V, 0.25);
  const double* rec = &wa.f64(host::Idx8{steps});
  EXPECT_EQ(std::vector<double>(rec, rec + 8),
            (std::vector<double>{0.5, 2.0, 0.25, 0.25, 0.0, 5.0, 0.0, 0.0}));
  host::FREMEM(steps, 8, 8, got, wa);
}

}  // namespace
