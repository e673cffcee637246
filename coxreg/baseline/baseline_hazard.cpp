// The baseline cumulative hazard at the covariate means, one variant per case store.
#include <cmath>
#include <cstdlib>

#include "coxreg/baseline/baseline.h"
#include "coxreg/baseline/case_access.h"
#include "coxreg/command/cox_block.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/memutil.h"
#include "host/workarea.h"

namespace cox {
namespace {

// What one time point's events leave for the hazard increment.
struct EventGroup {
  int32_t m = 0;        // tied events
  double D = 0.0;       // their summed weight
  double lastXb = 0.0;  // x'b of the (last) event
};

// -ln(alpha) of one event time; counts the times the tie solver fell back to bisection.
double hazardIncrement(const EventGroup& g, double S, const double* theta, const double* wtheta,
                       double tolerance, bool zeroSurvival, int32_t& fallbacks) {
  const double mchbig = host::CMNMCH.mchbig;
  if (zeroSurvival) return mchbig;
  if (g.m == 0) return 0.0;  // every event left out of this risk set: no step
  if (g.m == 1) {
    if (!(wtheta[0] < S)) return mchbig;
    return -std::log1p(-wtheta[0] / S) * std::exp(-g.lastXb);
  }
  double u = 0.0;
  bool settled = true;
  CxSolveLogAlpha(g.m, g.D, S, theta, wtheta, tolerance, u, settled);
  if (!settled) ++fallbacks;
  return -u;
}

// Sums the increments of positions first..k into cumulative hazards; `descending` runs hold
// the earliest time at k. Every time at or after an infinite increment holds mchbig.
void cumulate(double* basurv, int32_t first, int32_t k, bool descending) {
  const double mchbig = host::CMNMCH.mchbig;
  if (k < first) return;
  const int32_t start = descending ? k : first;
  const int32_t step = descending ? -1 : 1;
  bool infinite = basurv[start - 1] == mchbig;
  for (int32_t j = start + step; descending ? j >= first : j <= k; j += step) {
    infinite = infinite || basurv[j - 1] == mchbig;
    basurv[j - 1] = infinite ? mchbig : basurv[j - 1] + basurv[j - step - 1];
  }
}

// Adds one event to its time's group; the store's ntime2 bounds the tie buffers.
void addEvent(EventGroup& g, double th, double weight, double xb, double* theta, double* wtheta,
              const char* routine) {
  if (g.m >= CXBLK.ntime2) {
    host::ASSERT("m .le. ntime2", routine);
    return;
  }
  theta[g.m] = th;
  wtheta[g.m] = weight * th;
  ++g.m;
  g.D += weight;
  g.lastXb = xb;
}

void reportFallbacks(int32_t fallbacks) {
  if (fallbacks > 0) host::ERROR(kMsgTieSolverFallback, 1, 2);
}

// Memory and scratch-file stores: each stratum's cases from the latest time down, the risk
// sums accumulated once; a time group ends at its closing event (code 2).
void descendingHazard(host::WorkArea& wa, FixedCaseReader& cases, const double* beta, int32_t m,
                      const int32_t* collist, double tolerance, int32_t* batlast,
                      double* basurv, double* batime, double* theta, double* wtheta,
                      const char* routine) {
  const CoxBlock& b = CXBLK;
  const int32_t* strlast = &wa.i32(host::Idx4{b.strlast});
  int32_t k = 0, fallbacks = 0;
  for (int32_t s = 1; s <= b.nstrat; ++s) {
    const int32_t firstPoint = k + 1;
    int32_t position = stratumFirst(strlast, s);
    const int32_t last = strlast[s - 1];
    double S = 0.0;
    bool zeroSurvival = position <= last && cases.at(position).code != 0;
    while (position <= last) {
      EventGroup g;
      StoredCase c;
      do {
        c = cases.at(position++);
        const double xb = modelLinearPredictor(c.x, beta, m, collist);
        const double th = std::exp(xb);
        S += c.weight * th;
        if (c.code != 0) addEvent(g, th, c.weight, xb, theta, wtheta, routine);
        cases.interruptCheck();
      } while (c.code != 2 && position <= last);
      if (c.code != 2) break;  // the store always closes a stratum with an event
      batime[k] = c.time;
      basurv[k] = hazardIncrement(g, S, theta, wtheta, tolerance, zeroSurvival, fallbacks);
      ++k;
      zeroSurvival = false;
    }
    batlast[s - 1] = k;
    cumulate(basurv, firstPoint, k, true);
  }
  reportFallbacks(fallbacks);
}

}  // namespace

void CXBLS2(host::WorkArea& wa, const double* beta, int32_t m, const int32_t* collist,
            double tolerance, int32_t* batlast, double* basurv, double* batime, double* theta,
            double* wtheta) {
  FixedCaseReader cases(wa, "CXBLS2");
  descendingHazard(wa, cases, beta, m, collist, tolerance, batlast, basurv, batime, theta,
                   wtheta, "CXBLS2");
}

void CxBaselineHazardMem(host::WorkArea& wa, const double* beta, int32_t m,
                         const int32_t* collist, double tolerance, int32_t* batlast,
                         double* basurv, double* batime, double* theta, double* wtheta) {
  FixedCaseReader cases(wa, "CxBaselineHazardMem");
  descendingHazard(wa, cases, beta, m, collist, tolerance, batlast, basurv, batime, theta,
                   wtheta, "CxBaselineHazardMem");
}

void CXBLS1(host::WorkArea& wa, const double* beta, int32_t m, const int32_t* collist,
            double tolerance, int32_t* batlast, double* basurv, double* batime, double* theta,
            double* wtheta) {
  const CoxBlock& b = CXBLK;
  const TimeDependentCases cases(wa);
  const int32_t* strlast = &wa.i32(host::Idx4{b.strlast});
  int32_t k = 0, fallbacks = 0;
  for (int32_t s = 1; s <= b.nstrat; ++s) {
    const int32_t firstPoint = k + 1;
    const int32_t last = strlast[s - 1];
    int32_t cursor = stratumFirst(strlast, s);
    const int32_t ranks = std::abs(cases.code(last));
    for (int32_t r = 1; r <= ranks; ++r) {
      if (!cases.seekRiskSet(cursor, last, r, "abs(rskset(fstc)) .lt. r", "CXBLS1")) break;
      for (int32_t i = cursor; i <= last; ++i) {
        host::ATNJMP(wa);
        cases.refresh(i, r);
      }
      const bool zeroSurvival = cases.code(last) == r;
      double S = 0.0;
      EventGroup g;
      for (int32_t i = last; i >= cursor; --i) {
        host::ATNJMP(wa);
        if (!cases.atRisk(i)) continue;
        const double xb = cases.linearPredictor(i, beta, m, collist);
        const double th = std::exp(xb);
        S += cases.weight(i) * th;
        if (cases.code(i) == r) addEvent(g, th, cases.weight(i), xb, theta, wtheta, "CXBLS1");
      }
      batime[k] = cases.time(cursor);
      basurv[k] = hazardIncrement(g, S, theta, wtheta, tolerance, zeroSurvival, fallbacks);
      ++k;
    }
    batlast[s - 1] = k;
    cumulate(basurv, firstPoint, k, false);
  }
  reportFallbacks(fallbacks);
}

void CxBaselineHazard(host::WorkArea& wa, const double* beta, int32_t m, const int32_t* collist,
                      int32_t* batlast, double* basurv, double* batime, double* scratch) {
  const CoxBlock& b = CXBLK;
  double* theta = scratch;
  double* wtheta = scratch + b.ntime2;
  if (b.tvar != 0)
    CXBLS1(wa, beta, m, collist, b.toler, batlast, basurv, batime, theta, wtheta);
  else if (b.external)
    CXBLS2(wa, beta, m, collist, b.toler, batlast, basurv, batime, theta, wtheta);
  else
    CxBaselineHazardMem(wa, beta, m, collist, b.toler, batlast, basurv, batime, theta, wtheta);
}

void CxReverseStrataRuns(int32_t nstrat, const int32_t* batlast, double* batime, double* basurv,
                         double* basse) {
  for (int32_t s = 1; s <= nstrat; ++s) {
    const int32_t first = s == 1 ? 0 : batlast[s - 2];
    const int32_t n = batlast[s - 1] - first;
    host::LRVERS(batime + first, n);
    host::LRVERS(basurv + first, n);
    if (basse) host::LRVERS(basse + first, n);
  }
}

}  // namespace cox
