// Risk-set sums of the time-dependent store. The covariates change with the event time, so
// each event time rebuilds its risk set from the cases still at risk, with their values at
// that time written into the design values first.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "coxreg/fit/risk_sets.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/kernels.h"
#include "host/workarea.h"

namespace cox {
namespace {

constexpr double kLowest = -DBL_MAX;
constexpr double kLargest = DBL_MAX;
// Bounds each stored term: an eta up to 5 above ref is kept as it is, so a term is at most exp(5),
// about 148, times the case weight before ref moves.
constexpr double kRescaleJump = 5.0;

// View of the case store, with cases, columns and event times all counted from 1. cdata is held by
// column, ncases values each, so one column over a range of cases is contiguous, which the dot
// products in tdPass rely on.
struct TdStore {
  host::WorkArea* wa;
  int32_t ntdc;
  const int32_t* tdclist;
  const int32_t* tdrowix;
  const double* tdvals;
  int32_t ncases;
  const int32_t* cstat;
  const double* cwgt;
  double* cdata;
  double& x(int32_t k, int32_t col) const {
    return cdata[static_cast<int64_t>(col - 1) * ncases + (k - 1)];
  }
  // Writes the values of event time r into the time-dependent columns of cases first..last.
  void refresh(int32_t first, int32_t last, int32_t r) const {
    for (int32_t k = first; k <= last; ++k) {
      host::ATNJMP(*wa);
      // tdrowix gives the 1-based row of a case's first event time, and later times follow it:
      // with tdrowix 5 and r 3 the values start at row index 6, the seventh row.
      const double* row = tdvals + static_cast<int64_t>(tdrowix[k - 1] + r - 2) * ntdc;
      for (int32_t c = 0; c < ntdc; ++c) x(k, tdclist[c]) = row[c];
    }
  }
  // A case whose first time-dependent value is missing is not at risk at this time.
  bool leftOut(int32_t k) const { return ntdc > 0 && x(k, tdclist[0]) == host::CMNGLB.sysmis; }
};

// Cases of a stratum must be sorted by abs(cstat), with the events of a rank (cstat == r) ahead of
// its other cases. Since refresh overwrites cdata, everything for time r is computed before moving
// to r + 1, and passes cannot share one cdata at the same time.
void tdPass(const TdStore& st, int32_t nstrat, const int32_t* strlast, const ModelColumns& model,
            const RiskSetOutputs* out, double& loglik, double* tdsum1, double* tdsum3,
            const char* routine) {
  const int32_t m = model.mcols;
  const int64_t tri = static_cast<int64_t>(m) * (m + 1) / 2;
  loglik = 0.0;
  bool mono = true;
  if (out) {
    std::fill_n(out->score, m, 0.0);
    std::fill_n(out->infotri, tri, 0.0);
    std::fill_n(out->momdiag, m, 0.0);
  }
  std::vector<double> s1(static_cast<size_t>(m) + 1);
  auto eta = [&](int32_t k) {
    double v = 0.0;
    for (int32_t j = 0; j < m; ++j) v += st.x(k, model.collist[j]) * model.beta[j];
    return v;
  };
  for (int32_t s = 1; s <= nstrat; ++s) {
    int32_t first = s == 1 ? 1 : strlast[s - 2] + 1;
    const int32_t last = strlast[s - 1];
    const int32_t nranks = std::abs(st.cstat[last - 1]);
    for (int32_t r = 1; r <= nranks; ++r) {
      // first only moves forward, dropping cases whose time has passed. With cstat 0, 1, 1, -1, 2,
      // -2, the risk set of r = 1 starts at case 2 and that of r = 2 at case 5.
      while (first <= last && st.cstat[first - 1] != r) {
        if (!out && std::abs(st.cstat[first - 1]) >= r)
          host::ASSERT("abs(rskset(fstc)) .lt. r", routine);
        ++first;
      }
      if (first > last) break;
      st.refresh(first, last, r);
      double d = 0.0, dsum = 0.0, ref = kLowest, mmin = kLargest;
      if (out) std::fill_n(tdsum3, m, 0.0);
      for (int32_t k = first; k <= last; ++k) {
        host::ATNJMP(*st.wa);
        if (st.leftOut(k)) {
          // Overwrites the term left from an earlier event time, since the sums below run over the
          // whole range without skipping.
          tdsum1[k - 1] = 0.0;
          continue;
        }
        const double w = st.cwgt[k - 1];
        const double ek = eta(k);
        if (ek > ref + kRescaleJump) {
          // Brings the terms already stored to the new reference: moving ref from 0 to 6
          // multiplies them by exp(-6).
          if (ref != kLowest) host::DSCAL(k - first, std::exp(ref - ek), tdsum1 + first - 1, 1);
          ref = ek;
        }
        tdsum1[k - 1] = w * std::exp(ek - ref);
        if (st.cstat[k - 1] == r) {
          d += w;
          dsum += w * ek;
          if (out)
            for (int32_t j = 0; j < m; ++j) tdsum3[j] += w * st.x(k, model.collist[j]);
          // Relies on events coming first: mmin is then the smallest event predictor before any
          // other case is compared with it. One case at risk above it clears the flag for the
          // whole pass.
          mmin = std::min(mmin, ek);
        } else if (ek > mmin) {
          mono = false;
        }
      }
      const double s0 = host::YASUM(last - first + 1, tdsum1 + first - 1, 1);
      // A risk set whose events or cases are all left out adds nothing.
      if (d <= 0.0 || s0 <= 0.0) continue;
      // Tied events share one risk-set sum (Breslow), and adding ref undoes the scaling. One event
      // among two cases of weight 1 and eta 0 gives 0 - log(2).
      loglik += dsum - d * (std::log(s0) + ref);
      if (!out) continue;
      const double* rs = tdsum1 + first - 1;
      const int32_t n = last - first + 1;
      for (int32_t j = 0; j < m; ++j)
        s1[j] = host::DDOT(n, rs, 1, &st.x(first, model.collist[j]), 1);
      double* info = out->infotri;
      for (int32_t j = 0; j < m; ++j) {
        const double* xj = &st.x(first, model.collist[j]);
        out->score[j] += tdsum3[j] - d * s1[j] / s0;
        for (int32_t l = 0; l <= j; ++l) {
          // Weighted covariance of two columns over the risk set, times d; the exp(ref) scale
          // cancels in the ratio. Two equal terms of 1 with x = 0 and 1 give (1 * 2 - 1 * 1) / 4 =
          // 0.25.
          const double s2 = host::DDOT2(n, rs, 1, xj, 1, &st.x(first, model.collist[l]), 1);
          *info++ += d * (s2 * s0 - s1[j] * s1[l]) / (s0 * s0);
          if (l == j) out->momdiag[j] += d * s2 / s0;
        }
      }
    }
  }
  if (out) {
    *out->loglik = loglik;
    *out->monoflag = mono;
  }
}

}  // namespace

void CxRiskSetSumsTimeDependent(host::WorkArea& wa, int32_t ntdc, const int32_t* tdclist,
                                const int32_t* tdrowix, const double* tdvals, int32_t ncases,
                                int32_t ncovar, const int32_t* cstat, const double* cwgt,
                                double* cdata, int32_t nstrat, const int32_t* strlast,
                                const ModelColumns& model, const RiskSetOutputs* out,
                                double& loglik, double* tdsum1, double* tdsum3) {
  (void)ncovar;
  const TdStore st{&wa, ntdc, tdclist, tdrowix, tdvals, ncases, cstat, cwgt, cdata};
  tdPass(st, nstrat, strlast, model, out, loglik, tdsum1, tdsum3, "CxRiskSetSumsTimeDependent");
}

// Log likelihood alone: with null outputs tdPass never touches tdsum3, and it also asserts the
// case order. The time-dependent columns of cdata are still overwritten.
void CXCLR1(host::WorkArea& wa, int32_t ntdc, const int32_t* tdclist, const int32_t* tdrowix,
            const double* tdvals, int32_t ncases, int32_t ncovar, const int32_t* cstat,
            const double* cwgt, double* cdata, int32_t nstrat, const int32_t* strlast,
            const ModelColumns& model, double& loglik, double* tdsum1) {
  (void)ncovar;
  const TdStore st{&wa, ntdc, tdclist, tdrowix, tdvals, ncases, cstat, cwgt, cdata};
  tdPass(st, nstrat, strlast, model, nullptr, loglik, tdsum1, nullptr, "CXCLR1");
}

}  // namespace cox
