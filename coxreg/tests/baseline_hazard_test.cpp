// The baseline cumulative hazard and its variance against R (survfit on the Breslow fit, at
// the covariate means), in all three case stores; the tie solver and the zero-survival rules.
#include <cmath>

#include "baseline_fixture.h"

namespace coxbase {
namespace {

using coxfit::Store;

struct StoreCase {
  const char* set;
  Store store;
};

std::string storeCaseName(const ::testing::TestParamInfo<StoreCase>& info) {
  static const char* const names[] = {"Memory", "Scratch", "TimeDependent"};
  return std::string(info.param.set) + names[static_cast<int>(info.param.store)];
}

class BaselineVsR : public BaselineFixture, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(BaselineVsR, CumulativeHazardAndVarianceMatchSurvfit) {
  load(GetParam().set, GetParam().store);
  baselineFunctions();
  ASSERT_FALSE(host::CMNGLB.errflag);
  const cox::CoxBlock& b = cox::CXBLK;
  const Csv ref = readCsv(set_, "baseline");
  ASSERT_EQ(b.ntime, static_cast<int32_t>(ref.rows.size()));
  const int32_t* batlast = &wa.i32(host::Idx4{b.batlast});
  EXPECT_EQ(batlast[b.nstrat - 1], b.ntime);
  const double* batime = &wa.f64(host::Idx8{b.batime});
  const double* basurv = &wa.f64(host::Idx8{b.basurv});
  const double* basse = &wa.f64(host::Idx8{b.basse});
  // Both list the strata in ascending order and each run ascending in time.
  for (size_t k = 0; k < ref.rows.size(); ++k) {
    const std::string where = set_ + " time " + std::to_string(ref.at(k, "time"));
    EXPECT_EQ(batime[k], ref.at(k, "time")) << where;
    expectClose(basurv[k], ref.at(k, "H"), 1e-6, where + " H");
    if (!std::isinf(ref.at(k, "H"))) expectClose(basse[k], ref.at(k, "variance"), 1e-6, where + " Var");
  }
}

INSTANTIATE_TEST_SUITE_P(
    BaselineStores, BaselineVsR,
    ::testing::Values(StoreCase{"lung", Store::Memory}, StoreCase{"lung", Store::Scratch},
                      StoreCase{"lung", Store::TimeDependent},
                      StoreCase{"veteran", Store::Memory}, StoreCase{"veteran", Store::Scratch},
                      StoreCase{"veteran", Store::TimeDependent}),
    storeCaseName);

// Tied events with equal relative risks have the closed form ln(1 - D theta / S) / theta.
struct TieCase {
  int32_t n;
  double theta, weight, S;
};

TEST(TieSolver, EqualRisksGiveTheClosedForm) {
  for (const TieCase& c : {TieCase{2, 1.0, 1.0, 10.0}, TieCase{3, 0.5, 2.0, 7.0},
                           TieCase{4, 2.5, 1.0, 11.0}, TieCase{2, 0.01, 1.0, 0.05}}) {
    std::vector<double> theta(c.n, c.theta), wtheta(c.n, c.weight * c.theta);
    const double D = c.n * c.weight;
    double u = 0.0;
    bool settled = false;
    cox::CxSolveLogAlpha(c.n, D, c.S, theta.data(), wtheta.data(), 1e-10, u, settled);
    EXPECT_TRUE(settled);
    EXPECT_NEAR(u, std::log(1.0 - D * c.theta / c.S) / c.theta, 1e-8) << c.n << " " << c.S;
  }
}

// alpha = 0.2^1000 lies below exp(-708): the time counts as one where survival reaches 0.
TEST(TieSolver, AlphaBelowTheDoubleRangeIsZeroSurvival) {
  const double theta[] = {1e-3, 1e-3}, wtheta[] = {1e-3, 1e-3};
  double u = 0.0;
  bool settled = false;
  cox::CxSolveLogAlpha(2, 2.0, 2.5e-3, theta, wtheta, 1e-8, u, settled);
  EXPECT_EQ(u, -host::CMNMCH.mchbig);
}

TEST(TieSolver, EveryoneAtRiskFailingIsZeroSurvival) {
  const double theta[] = {1.0, 2.0}, wtheta[] = {1.0, 2.0};
  double u = 0.0;
  bool settled = false;
  cox::CxSolveLogAlpha(2, 2.0, 3.0, theta, wtheta, 1e-5, u, settled);
  EXPECT_EQ(u, -host::CMNMCH.mchbig);
}

// A tied event of very low relative risk makes 1 - exp(u theta) round to 0 in a naive
// evaluation; the solver must still end with a finite root (it has a bound on its steps).
TEST(TieSolver, TinyRelativeRiskEndsWithAFiniteRoot) {
  const double theta[] = {1e-18, 1.0}, wtheta[] = {1e-18, 1.0};
  double u = 0.0;
  bool settled = true;
  cox::CxSolveLogAlpha(2, 2.0, 5.0, theta, wtheta, 1e-5, u, settled);
  ASSERT_TRUE(std::isfinite(u));
  EXPECT_LT(u, 0.0);
  // The root solves the equation.
  const double f = wtheta[0] / -std::expm1(u * theta[0]) + wtheta[1] / -std::expm1(u * theta[1]);
  EXPECT_NEAR(f, 5.0, 1e-4);
}

TEST(TieSolver, NoWeightIsZeroSurvivalNotAHang) {
  const double theta[] = {1.0, 1.0}, wtheta[] = {0.0, 0.0};
  double u = 0.0;
  bool settled = true;
  cox::CxSolveLogAlpha(2, 0.0, 5.0, theta, wtheta, 1e-5, u, settled);
  EXPECT_EQ(u, -host::CMNMCH.mchbig);
}

// Hand-worked: one stratum, times 4 (event), 3 (censored), 2 (two tied events), 1 (event),
// relative risks all 1. Time 1: 1 event among 5 at risk, alpha 4/5. Time 2: 2 of 4, alpha
// 1/2. Time 4: the only case left fails, so survival is 0 there.
class BaselineHandCase : public coxfit::FitFixture {};

TEST_F(BaselineHandCase, IncrementsCumulateAndZeroSurvivalSticks) {
  coxfit::CaseTable t;
  t.names = {"x"};
  for (double time : {4.0, 3.0, 2.0, 2.0, 1.0}) {
    t.time.push_back(time);
    t.event.push_back(time == 3.0 ? 0.0 : 1.0);
    t.stratum.push_back(1.0);
    t.weight.push_back(1.0);
    t.x.push_back({time == 2.0 ? 1.0 : 0.0});
  }
  loadStore(t, coxfit::Store::Memory);
  cox::CoxBlock& b = cox::CXBLK;
  b.ntime = 3;
  b.ntime2 = 2;
  b.wantsurv = true;
  int32_t idx = 0;
  double* beta = take<double>(7, 1, idx);
  beta[0] = 0.0;
  const int32_t set = host::XSTNEW(wa, 7, 1);
  int32_t* collist = take<int32_t>(7, 1, idx);
  cox::CxBaselineFunctions(wa, beta, beta, &wa.f64(host::Idx8{b.xmean}), set, collist, nullptr,
                           nullptr, nullptr);
  const double* H = &wa.f64(host::Idx8{b.basurv});
  const double* times = &wa.f64(host::Idx8{b.batime});
  EXPECT_EQ(times[0], 1.0);
  EXPECT_EQ(times[1], 2.0);
  EXPECT_EQ(times[2], 4.0);
  EXPECT_NEAR(H[0], -std::log(0.8), 1e-12);
  EXPECT_NEAR(H[1], -std::log(0.8) - std::log(0.5), 1e-6);
  EXPECT_EQ(H[2], host::CMNMCH.mchbig);
}

}  // namespace
}  // namespace coxbase
