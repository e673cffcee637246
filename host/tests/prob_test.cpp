// Tests of the probabilities against R's pchisq and qnorm (tests/r/kernels.R), and of the
// edge rules, whose values are stated here.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "host/blocks.h"
#include "host/prob.h"
#include "reference_data.h"

namespace host {
namespace {

const test::ReferenceValues& reference() {
  static const test::ReferenceValues values = test::loadReference("prob.txt");
  return values;
}

// Within a few units of the last place of a float.
void expectFloatNear(float got, double want) {
  EXPECT_NEAR(got, want, 4.0 * std::fabs(want) * FLT_EPSILON + 1e-45) << want;
}

TEST(Probabilities, UpperTailChiSquareMatchesR) {
  int seen = 0;
  for (const auto& [name, v] : reference()) {
    if (name.rfind("sigchi_", 0) != 0) continue;
    ++seen;
    expectFloatNear(SIGCHI(v[0], static_cast<int32_t>(v[1])), v[2]);
  }
  EXPECT_EQ(seen, 11);
}

TEST(Probabilities, TinyUpperTailStaysASubnormalFloat) {
  const auto& v = test::record(reference(), "sigchi_9");  // chi-square 190 on 1 df
  const float p = SIGCHI(v[0], 1);
  EXPECT_GT(p, 0.0f);
  EXPECT_LT(p, FLT_MIN);
  EXPECT_NEAR(p, v[2], 1e-45);
}

TEST(Probabilities, NormalQuantileMatchesR) {
  int seen = 0;
  for (const auto& [name, v] : reference()) {
    if (name.rfind("cnper_", 0) != 0) continue;
    ++seen;
    expectFloatNear(CNPER(v[0]), v[1]);
  }
  EXPECT_EQ(seen, 9);
}

TEST(Probabilities, LowerTailChiSquareOnRealDfMatchesR) {
  int seen = 0;
  for (const auto& [name, v] : reference()) {
    if (name.rfind("prbchi_", 0) != 0) continue;
    ++seen;
    EXPECT_NEAR(PRBCHI(v[0], v[1]), v[2], 1e-14) << name;
  }
  EXPECT_EQ(seen, 5);
}

// The edge rules: a chi-square of 0 has probability 1 on any df >= 0; a positive one on 0 df
// has 0; a negative df or NaN has none.
TEST(Probabilities, EdgeTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Sig {
    double x;
    int32_t df;
    float want;
  };
  for (const Sig& c : {Sig{0.0, 0, 1.0f}, Sig{0.0, 5, 1.0f}, Sig{-2.0, 3, 1.0f},
                       Sig{3.0, 0, 0.0f}, Sig{3.0, -1, kSysmis4}, Sig{0.0, -1, kSysmis4},
                       Sig{nan, 2, kSysmis4}, Sig{inf, 2, 0.0f}}) {
    EXPECT_EQ(SIGCHI(c.x, c.df), c.want) << c.x << " on " << c.df;
  }
  EXPECT_EQ(SIGCHI(3.0, 0), test::record(reference(), "sigchi_df0")[2]);  // R agrees

  for (double p : {0.0, 1.0, -0.5, 1.5, nan}) EXPECT_EQ(CNPER(p), kSysmis4) << p;
  EXPECT_EQ(CNPER(0.5), 0.0f);
  EXPECT_LT(CNPER(0.025), 0.0f);  // (1 - level)/2 gives a negative z

  struct Prb {
    double x, df, want;
  };
  for (const Prb& c : {Prb{0.0, 3.0, 0.0}, Prb{-1.0, 2.5, 0.0}, Prb{2.0, 0.0, 1.0},
                       Prb{2.0, -1.5, 1.0}, Prb{nan, 2.0, kSysmis}, Prb{2.0, nan, kSysmis},
                       Prb{inf, 2.0, 1.0}}) {
    EXPECT_EQ(PRBCHI(c.x, c.df), c.want) << c.x << " on " << c.df;
  }
}

TEST(Probabilities, WidenedMissingSignificanceIsSysmis) {
  EXPECT_EQ(widen4(SIGCHI(1.0, -1)), kSysmis);
  EXPECT_EQ(widen4(SIGCHI(0.0, 1)), 1.0);
}

}  // namespace
}  // namespace host
