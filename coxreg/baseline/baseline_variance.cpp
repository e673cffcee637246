// The variance of the baseline cumulative hazard at the covariate means:
// Var(H(t)) = sum over event times t_i <= t of D_i/S_i^2 + q(t)' V q(t), with
// q(t) = sum over the same times of (D_i/S_i^2) a_i, S_i and a_i the risk set's sums of
// w exp(x'b) and w exp(x'b) x over the model columns, V the model's covariance.
//
// A time point's own event time is found by its index in the stratum's run, never by a
// threshold between neighbouring times (which two adjacent doubles could not separate).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "coxreg/baseline/baseline.h"
#include "coxreg/baseline/case_access.h"
#include "coxreg/command/cox_block.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/kernels.h"
#include "host/workarea.h"

namespace cox {
namespace {

// The risk-set sums at one event time.
struct EventTimeSums {
  double g = 0.0;             // D / S^2
  const double* a = nullptr;  // the m-vector of w exp(x'b) x
};

// Walks one stratum of a memory or scratch-file store from its latest time down, calling
// visit(sums) at every closing event with the sums over the cases read so far (its risk set).
template <class Visit>
void walkStratum(FixedCaseReader& cases, int32_t first, int32_t last, const double* beta,
                 int32_t m, const int32_t* collist, std::vector<double>& a, Visit&& visit) {
  double S = 0.0, D = 0.0;
  std::fill(a.begin(), a.end(), 0.0);
  for (int32_t position = first; position <= last; ++position) {
    const StoredCase c = cases.at(position);
    const double wtheta = c.weight * std::exp(modelLinearPredictor(c.x, beta, m, collist));
    S += wtheta;
    for (int32_t i = 0; i < m; ++i) a[static_cast<size_t>(i)] += wtheta * c.x[collist[i] - 1];
    if (c.code != 0) D += c.weight;
    cases.interruptCheck();
    if (c.code == 2) {
      visit(EventTimeSums{D / (S * S), a.data()});
      D = 0.0;
    }
  }
}

// Memory and scratch-file stores. Two passes per stratum: the first sums g and g a over all
// its times, the second takes off, at each time, what the later times contributed.
void descendingVariance(host::WorkArea& wa, FixedCaseReader& cases, const double* beta,
                        int32_t m, const int32_t* collist, const int32_t* batlast, double* basse,
                        const double* vtri) {
  const CoxBlock& b = CXBLK;
  const int32_t* strlast = &wa.i32(host::Idx4{b.strlast});
  std::vector<double> a(static_cast<size_t>(m)), total(a.size()), later(a.size()), q(a.size());
  for (int32_t s = 1; s <= b.nstrat; ++s) {
    const int32_t first = stratumFirst(strlast, s), last = strlast[s - 1];
    double gTotal = 0.0;
    std::fill(total.begin(), total.end(), 0.0);
    walkStratum(cases, first, last, beta, m, collist, a, [&](const EventTimeSums& e) {
      gTotal += e.g;
      for (int32_t i = 0; i < m; ++i) total[static_cast<size_t>(i)] += e.g * e.a[i];
    });
    double gLater = 0.0;
    std::fill(later.begin(), later.end(), 0.0);
    int32_t point = s == 1 ? 0 : batlast[s - 2];
    const int32_t lastPoint = batlast[s - 1];
    walkStratum(cases, first, last, beta, m, collist, a, [&](const EventTimeSums& e) {
      if (point >= lastPoint) return;
      for (int32_t i = 0; i < m; ++i)
        q[static_cast<size_t>(i)] = total[static_cast<size_t>(i)] - later[static_cast<size_t>(i)];
      basse[point++] = (gTotal - gLater) + host::LTRVSV(m, q.data(), vtri);
      gLater += e.g;
      for (int32_t i = 0; i < m; ++i) later[static_cast<size_t>(i)] += e.g * e.a[i];
    });
  }
}

}  // namespace

void CxBaselineVariance(host::WorkArea& wa, const double* beta, const double* covtri,
                        int32_t modelset, const int32_t* collist, const int32_t* batlast,
                        const double* batime, double* basse, double* vtri, double* avec,
                        double* qvec) {
  const CoxBlock& b = CXBLK;
  (void)batime;
  int32_t m = 0;
  host::LTRXTR(covtri, &wa.i32(host::Idx4{modelset}), 1, b.ncovar, m, vtri);
  if (b.tvar != 0) {
    CXBLV3(wa, beta, m, collist, batlast, basse, vtri, avec, qvec);
  } else {
    FixedCaseReader cases(wa, b.external ? "CXBLV5" : "CxHazardVarianceMem");
    descendingVariance(wa, cases, beta, m, collist, batlast, basse, vtri);
  }
}

void CXBLV3(host::WorkArea& wa, const double* beta, int32_t m, const int32_t* collist,
            const int32_t* batlast, double* basse, const double* vtri, double* avec,
            double* qvec) {
  const CoxBlock& b = CXBLK;
  const TimeDependentCases cases(wa);
  const int32_t* strlast = &wa.i32(host::Idx4{b.strlast});
  for (int32_t s = 1; s <= b.nstrat; ++s) {
    const int32_t last = strlast[s - 1];
    int32_t cursor = stratumFirst(strlast, s);
    int32_t point = s == 1 ? 0 : batlast[s - 2];
    const int32_t lastPoint = batlast[s - 1];
    const int32_t ranks = std::abs(cases.code(last));
    double G = 0.0;
    std::fill_n(qvec, m, 0.0);
    for (int32_t r = 1; r <= ranks && point < lastPoint; ++r) {
      if (!cases.seekRiskSet(cursor, last, r, "abs(rskset(flocal)) .lt. r", "CXBLV3")) break;
      double S = 0.0, D = 0.0;
      std::fill_n(avec, m, 0.0);
      for (int32_t i = cursor; i <= last; ++i) {
        host::ATNJMP(wa);
        cases.refresh(i, r);
        if (!cases.atRisk(i)) continue;
        const double wtheta =
            cases.weight(i) * std::exp(cases.linearPredictor(i, beta, m, collist));
        S += wtheta;
        for (int32_t j = 0; j < m; ++j) avec[j] += wtheta * cases.x(i, collist[j]);
        if (cases.code(i) == r) D += cases.weight(i);
      }
      // A risk set with nobody left in it adds nothing (its hazard step is 0 too).
      const double g = S > 0.0 ? D / (S * S) : 0.0;
      G += g;
      for (int32_t j = 0; j < m; ++j) qvec[j] += g * avec[j];
      basse[point++] = G + host::LTRVSV(m, qvec, vtri);
    }
  }
}

}  // namespace cox
