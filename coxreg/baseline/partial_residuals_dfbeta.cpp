// Partial residuals and DFBETA over the risk sets of a stratum.
#include "coxreg/baseline/partial_residuals_dfbeta.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "host/errors.h"
#include "host/kernels.h"
#include "host/workarea.h"

namespace cox {

// Carries risk-set sums from case to case and turns them into partial residuals and one-step
// DFBETA. For the fixed stores, begin sums a whole stratum, then visit must see its cases from
// last position to first, because each closing event takes out the cases visited since the
// previous one and extends the running hazard sums. For the time-dependent store, cxdfbt rebuilds
// the sums for each risk set and accumulates them per case. Both routes end in oneStepDfbeta.
FixedRiskSets::FixedRiskSets(const double* beta, int32_t m, const int32_t* collist,
                             const double* vm)
    : beta_(beta), m_(m), collist_(collist), vm_(vm) {
  for (auto* v : {&S1_, &C_, &pendingX_, &xbar_, &E_, &u_, &presid_, &dfbeta_})
    v->assign(static_cast<size_t>(m), 0.0);
}

double FixedRiskSets::relativeRisk(const StoredCase& c) const {
  return std::exp(modelLinearPredictor(c.x, beta_, m_, collist_) - ref_);
}

void FixedRiskSets::begin(FixedCaseReader& cases, int32_t first, int32_t last) {
  // One pass: the sums are kept relative to the largest x'b met so far and rescaled when a
  // larger one comes.
  ref_ = -DBL_MAX;
  S0_ = 0.0;
  std::fill(S1_.begin(), S1_.end(), 0.0);
  for (int32_t position = first; position <= last; ++position) {
    const StoredCase c = cases.at(position);
    const double xb = modelLinearPredictor(c.x, beta_, m_, collist_);
    // With weights 1 and x'b of 0 then ln 2, S0 is 1, is halved to 0.5 when the larger value
    // arrives, then gains 1. The result 1.5 is (1 + 2) / 2, as if ln 2 had been the reference from
    // the start.
    if (xb > ref_) {
      const double scale = ref_ == -DBL_MAX ? 0.0 : std::exp(ref_ - xb);
      S0_ *= scale;
      for (double& v : S1_) v *= scale;
      ref_ = xb;
    }
    const double we = c.weight * std::exp(xb - ref_);
    S0_ += we;
    for (int32_t i = 0; i < m_; ++i) S1_[static_cast<size_t>(i)] += we * c.x[collist_[i] - 1];
  }
  H_ = Q_ = pendingW_ = 0.0;
  std::fill(C_.begin(), C_.end(), 0.0);
  std::fill(pendingX_.begin(), pendingX_.end(), 0.0);
}

double tiedEventWeight(FixedCaseReader& cases, const StoredCase& closing, int32_t first) {
  double d = closing.weight;
  // Lower positions hold equal or later times, so the tied events sit directly below the closing
  // one. With codes 0, 1, 1, 2 at positions 4 to 7, closing at 7 sums positions 7, 6 and 5 and
  // stops at 4.
  for (int32_t i = closing.position - 1; i >= first; --i) {
    const StoredCase below = cases.at(i);
    if (below.code != 1) break;
    d += below.weight;
    cases.interruptCheck();
  }
  return d;
}

bool FixedRiskSets::visit(const StoredCase& c, FixedCaseReader& lookahead, int32_t first,
                          bool wantDfbeta) {
  const size_t m = static_cast<size_t>(m_);
  if (c.code == 2) {
    // The cases written since the last closing event have left the risk set.
    S0_ -= pendingW_;
    for (size_t i = 0; i < m; ++i) S1_[i] -= pendingX_[i];
    pendingW_ = 0.0;
    std::fill(pendingX_.begin(), pendingX_.end(), 0.0);
    // The closing event is the first of its tie to be visited, so the whole tie's weight enters H,
    // Q and C here once; the code 1 events that follow reuse these sums.
    const double d = tiedEventWeight(lookahead, c, first);
    H_ += d / S0_;
    Q_ += d / (S0_ * S0_);
    for (size_t i = 0; i < m; ++i) {
      C_[i] += d * S1_[i] / (S0_ * S0_);
      xbar_[i] = S1_[i] / S0_;
    }
  }
  const double e = relativeRisk(c);
  // The case is only queued for removal, after the sums were used, so it still counts in the risk
  // set of its own time and leaves at the next closing event.
  pendingW_ += c.weight * e;
  for (size_t i = 0; i < m; ++i) {
    const double x = c.x[collist_[i] - 1];
    pendingX_[i] += c.weight * e * x;
    presid_[i] = x - xbar_[i];
  }
  if (!wantDfbeta) return true;
  const double delta = c.code != 0 ? 1.0 : 0.0;
  const double M = delta - e * H_;
  // This equals the sum of p (x - xbar) d over the risk sets containing the case, with p = e / S0,
  // since C accumulates d xbar / S0.
  for (size_t i = 0; i < m; ++i) E_[i] = e * (c.x[collist_[i] - 1] * H_ - C_[i]);
  // The second argument is the sum of d (p - p^2). For one risk set with d = 1, S0 = 2 and e = 1,
  // H is 0.5 and Q is 0.25, giving 0.25.
  return oneStepDfbeta(M, e * (H_ - e * Q_), E_.data(), m_, vm_, u_, dfbeta_);
}

bool oneStepDfbeta(double M, double hPartial, const double* E, int32_t m, const double* vm,
                   std::vector<double>& u, std::vector<double>& out) {
  const double h = hPartial - host::LTRVSV(m, E, vm);
  // Leaving before any write means out still holds the previous case's values, so callers must
  // heed the false return.
  if (h == 0.0) return false;
  host::LTRSV(m, vm, E, u.data());
  for (int32_t i = 0; i < m; ++i) out[static_cast<size_t>(i)] = -(M / h) * u[static_cast<size_t>(i)];
  return true;
}

void cxdfbt(host::WorkArea& wa, const TimeDependentCases& cases, int32_t first, int32_t last,
            const double* beta, int32_t m, const int32_t* collist, double* q, double* r,
            double* p, double* s) {
  const int32_t n = last - first + 1;
  std::fill_n(q, n, 0.0);
  std::fill_n(r, n, 0.0);
  std::fill_n(p, static_cast<int64_t>(n) * m, 0.0);
  if (cases.code(first) != 1) host::ASSERT("rskset(fstcas) .eq. 1", "cxdfbt");
  std::vector<double> xbar(static_cast<size_t>(m));
  const int32_t ranks = std::abs(cases.code(last));
  int32_t cursor = first;
  for (int32_t k = 1; k <= ranks; ++k) {
    if (!cases.seekRiskSet(cursor, last, k, "abs(rskset(fstc)) .lt. i", "cxdfbt")) break;
    double ref = -DBL_MAX;
    for (int32_t l = cursor; l <= last; ++l) {
      host::ATNJMP(wa);
      // The refreshed design values belong to risk set k only, so every later read in this
      // iteration depends on this pass having covered cursor to last.
      cases.refresh(l, k);
      if (cases.atRisk(l)) ref = std::max(ref, cases.linearPredictor(l, beta, m, collist));
    }
    double S0 = 0.0, d = 0.0;
    for (int32_t l = cursor; l <= last; ++l) {
      double& sl = s[l - first];
      sl = cases.atRisk(l) ? std::exp(cases.linearPredictor(l, beta, m, collist) - ref) : 0.0;
      S0 += cases.weight(l) * sl;
      if (cases.code(l) == k) d += cases.weight(l);
    }
    if (!(S0 > 0.0)) continue;  // nobody at risk here: the risk set adds nothing
    for (int32_t l = cursor; l <= last; ++l) s[l - first] /= S0;
    std::fill(xbar.begin(), xbar.end(), 0.0);
    for (int32_t l = cursor; l <= last; ++l)
      for (int32_t i = 0; i < m; ++i)
        xbar[static_cast<size_t>(i)] += cases.x(l, collist[i]) * s[l - first] * cases.weight(l);
    for (int32_t l = cursor; l <= last; ++l) {
      if (!cases.atRisk(l)) continue;
      const double sl = s[l - first];
      // With d = 2 and a share of 0.25, r gains 2 (0.25 - 0.0625) = 0.375 and q loses 0.5.
      r[l - first] += d * (sl - sl * sl);
      q[l - first] -= d * sl;
      double* pl = p + static_cast<int64_t>(l - first) * m;
      for (int32_t i = 0; i < m; ++i)
        pl[i] += (cases.x(l, collist[i]) - xbar[static_cast<size_t>(i)]) * sl * d;
    }
  }
}

}  // namespace cox
