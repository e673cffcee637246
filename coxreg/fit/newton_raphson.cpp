// Newton-Raphson maximisation of the partial likelihood of one model, with a tolerance screen
// of its columns, step halving, four convergence and failure tests and a ten-row history.
#include <algorithm>
#include <cmath>
#include <vector>

#include "coxreg/command/cox_block.h"
#include "coxreg/fit/fit.h"
#include "coxreg/fit/fit_task.h"
#include "coxreg/fit/term_table.h"
#include "host/kernels.h"
#include "host/sets.h"

namespace cox {
namespace {

constexpr int32_t kHistoryRows = 10;
constexpr int32_t kMaxHalvings = 12;
// Successive iterations with every event at the top of its risk set before a coefficient is
// taken to tend to infinity.
constexpr int32_t kMonotoneLimit = 2;

double& diag(double* tri, int32_t i) { return tri[host::packedIndex(i, i)]; }

// The design column of the first of the m model columns whose sums are not finite; 0 when
// only the log likelihood is not; -1 when every sum is finite.
int32_t overflowColumn(int32_t m, const int32_t* collist, double loglik, const double* score,
                       const double* infotri, const double* momdiag) {
  for (int32_t j = 1; j <= m; ++j) {
    bool finite = std::isfinite(score[j - 1]) && std::isfinite(momdiag[j - 1]);
    for (int32_t l = 1; l <= j && finite; ++l) finite = std::isfinite(infotri[host::packedIndex(j, l)]);
    if (!finite) return collist[j - 1];
  }
  return std::isfinite(loglik) ? -1 : 0;
}

// Sweeps infotri on pivots 1..m. Columns outside accset are aliased (diagonal 0); accepted
// columns are tested against the tolerance and a failure reports singularity.
bool sweepModel(int32_t m, const int32_t* collist, double* infotri, const double* momdiag,
                int32_t accset, int32_t xcolin, double tol) {
  bool singular = false;
  host::XSTCLR(xcolin, m);
  for (int32_t i = 1; i <= m; ++i) {
    if (host::XSTHAS(accset, collist[i - 1])) {
      if (CXTOL(infotri, momdiag, xcolin, i) <= tol) {
        diag(infotri, i) = 0.0;
        singular = true;
      }
    } else {
      diag(infotri, i) = 0.0;
    }
    host::LTRSWP(m, infotri, i, setCells(xcolin));
  }
  return singular;
}

// A copy of one evaluation of the risk-set sums, so that an evaluation at the same
// coefficients over the same columns is not made twice (a pass over the cases each).
class SumsCache {
 public:
  // Copies of more than this many doubles are not kept: the pass is then repeated instead.
  static constexpr int64_t kMaxDoubles = int64_t(1) << 23;
  explicit SumsCache(int32_t m) : m_(m), tri_(int64_t(m) * (m + 1) / 2) {}
  bool keeps() const { return tri_ + 2 * m_ <= kMaxDoubles; }
  void save(double loglik, const double* score, const double* infotri, const double* momdiag,
            bool mono) {
    if (!keeps()) return;
    data_.assign(score, score + m_);
    data_.insert(data_.end(), infotri, infotri + tri_);
    data_.insert(data_.end(), momdiag, momdiag + m_);
    loglik_ = loglik;
    mono_ = mono;
    valid_ = true;
  }
  bool restore(double& loglik, double* score, double* infotri, double* momdiag,
               bool& mono) const {
    if (!valid_) return false;
    std::copy_n(data_.begin(), m_, score);
    std::copy_n(data_.begin() + m_, tri_, infotri);
    std::copy_n(data_.begin() + m_ + tri_, m_, momdiag);
    loglik = loglik_;
    mono = mono_;
    return true;
  }
  void drop() { valid_ = false; }

 private:
  int32_t m_;
  int64_t tri_;
  std::vector<double> data_;
  double loglik_ = 0.0;
  bool mono_ = false;
  bool valid_ = false;
};

struct History {
  double* rows;
  int32_t ncovar;
  double* row(int32_t iteration) const {
    return rows + static_cast<int64_t>(iteration % kHistoryRows) * (ncovar + 1);
  }
  void record(int32_t iteration, double loglik, const double* beta) const {
    double* r = row(iteration);
    r[0] = loglik;
    std::copy_n(beta, ncovar, r + 1);
  }
  // Back to the coefficients of the iteration before the last one (0 when none is left).
  void rollBack(int32_t& niter, double* beta) const {
    niter = std::max(niter - 1, 0);
    if (niter > 0)
      std::copy_n(row(niter) + 1, ncovar, beta);
    else
      std::fill_n(beta, ncovar, 0.0);
  }
};

// The evaluation a fit awaits.
Evaluation fullSums(int32_t m, const int32_t* collist, const double* beta, double& loglik,
                    double* score, double* infotri, double* momdiag, bool& mono,
                    host::WorkArea& wa) {
  return {{m, collist, beta, &loglik, score, infotri, momdiag, &mono}, &wa};
}
Evaluation likelihood(int32_t m, const int32_t* collist, const double* beta, double& loglik,
                      host::WorkArea& wa) {
  return {{m, collist, beta, &loglik, nullptr, nullptr, nullptr, nullptr}, &wa};
}

// The log likelihood at a trial point. Where the cache can keep them, the full sums are
// formed and kept instead: a trial point that needs no step halving is where the next
// evaluation is made.
class TrialPoint {
 public:
  explicit TrialPoint(int32_t m, const SumsCache& cache)
      : full_(cache.keeps()),
        score_(full_ ? size_t(m) : 0),
        infotri_(full_ ? size_t(m) * (m + 1) / 2 : 0),
        momdiag_(full_ ? size_t(m) : 0) {}
  Evaluation request(int32_t m, const int32_t* collist, const double* beta, double& loglik,
                     host::WorkArea& wa) {
    if (!full_) return likelihood(m, collist, beta, loglik, wa);
    mono_ = true;
    return fullSums(m, collist, beta, loglik, score_.data(), infotri_.data(), momdiag_.data(),
                    mono_, wa);
  }
  // After the evaluation: the full sums kept for the next iteration.
  void keep(double loglik, SumsCache& cache) const {
    if (full_) cache.save(loglik, score_.data(), infotri_.data(), momdiag_.data(), mono_);
  }

 private:
  bool full_;
  bool mono_ = true;
  std::vector<double> score_, infotri_, momdiag_;
};

}  // namespace

void CxNewtonRaphson(int32_t mcols, int32_t* collist, int32_t ncovar, double* beta,
                     int32_t& fitstat, int32_t& niter, double& loglik, double* infotri,
                     int32_t accset, double* score, double* momdiag, double* step,
                     double* history, double& score0, int32_t xcolin, host::WorkArea& wa,
                     bool likelihoodOnly) {
  FitTask fit = CxNewtonRaphsonTask(mcols, collist, ncovar, beta, fitstat, niter, loglik,
                                    infotri, accset, score, momdiag, step, history, score0,
                                    xcolin, wa, likelihoodOnly);
  CxRunFits({&fit, 1}, wa);
}

void CxRunFits(std::span<FitTask> fits, host::WorkArea& wa, std::span<FitTask> beside) {
  for (std::span<FitTask> group : {fits, beside})
    for (FitTask& f : group)
      if (!f.started()) f.resume();
  std::vector<SumsRequest> round;
  for (;;) {
    round.clear();
    for (std::span<FitTask> group : {fits, beside})
      for (const FitTask& f : group)
        if (!f.done()) round.push_back(*f.pending());
    if (round.empty()) return;
    CxRiskSetSumsOfModels(round, wa);
    for (std::span<FitTask> group : {fits, beside})
      for (FitTask& f : group)
        if (!f.done()) f.resume();
  }
}

FitTask CxNewtonRaphsonTask(int32_t mcols, int32_t* collist, int32_t ncovar, double* beta,
                            int32_t& fitstat, int32_t& niter, double& loglik, double* infotri,
                            int32_t accset, double* score, double* momdiag, double* step,
                            double* history, double& score0, int32_t xcolin, host::WorkArea& wa,
                            bool likelihoodOnly) {
  const CoxBlock& b = CXBLK;
  const int32_t m = mcols;
  const double tol = b.toler;
  const History hist{history, ncovar};
  niter = 0;
  fitstat = 0;
  std::fill_n(step, std::clamp(m, 0, ncovar), 0.0);
  std::fill_n(beta, ncovar, 0.0);
  host::XSTCLR(accset, ncovar);
  if (m > ncovar || m < 0) {
    fitstat = kFitBadColumnCount;
    co_return;
  }
  // Sums out of range end the fit: its figures would be infinities and NaNs, which every
  // convergence test passes. The coefficients go back to 0, the columns to 1..ncovar.
  auto overflowed = [&](int32_t column) {
    if (column < 0) return false;
    fitstat = kFitOverflow;
    // A refit runs beside the fit it tests: only that fit's column may be reported.
    if (!likelihoodOnly) CXBLK.ovfcol = column;
    std::fill_n(beta, ncovar, 0.0);
    for (int32_t i = 1; i <= ncovar; ++i) collist[i - 1] = i;
    return true;
  };
  bool mono = true;
  // Whether the model is every column in order, so that the final evaluation over all
  // columns repeats the last one of the fit.
  bool allColumns = m == ncovar;
  for (int32_t i = 0; i < m && allColumns; ++i) allColumns = collist[i] == i + 1;
  SumsCache cache(m);
  TrialPoint trial(m, cache);
  bool finalCached = false;
  // The fit ended at its last evaluation, whose log likelihood the sums over every column
  // would repeat (the other columns' coefficients are 0).
  bool endedWell = false;
  if (m == 0) {
    fitstat = kFitEmptyModel;
  } else {
    // Screen the columns at zero coefficients.
    co_await fullSums(m, collist, beta, loglik, score, infotri, momdiag, mono, wa);
    if (overflowed(overflowColumn(m, collist, loglik, score, infotri, momdiag))) co_return;
    cache.save(loglik, score, infotri, momdiag, mono);
    host::XSTCLR(xcolin, m);
    for (int32_t i = 1; i <= m; ++i) {
      if (CXTOL(infotri, momdiag, xcolin, i) <= tol)
        diag(infotri, i) = 0.0;
      else
        host::XSTSET(accset, collist[i - 1], true);
      host::LTRSWP(m, infotri, i, setCells(xcolin));
    }
    score0 = host::LTRVSV(m, score, infotri);

    int32_t monotone = 0;
    while (fitstat == 0) {
      // The first iteration starts from the zero coefficients the screen evaluated, a later
      // one from the trial point of the step before when it was taken whole.
      if (!cache.restore(loglik, score, infotri, momdiag, mono))
        co_await fullSums(m, collist, beta, loglik, score, infotri, momdiag, mono, wa);
      cache.drop();
      if (overflowed(overflowColumn(m, collist, loglik, score, infotri, momdiag))) co_return;
      const double old = loglik;
      if (sweepModel(m, collist, infotri, momdiag, accset, xcolin, tol)) fitstat = kFitSingular;
      if (fitstat != 0) break;
      if (niter > 0) hist.record(niter, loglik, beta);
      host::LTRSV(m, infotri, score, step);
      ++niter;
      host::DAXPY(m, 1.0, step, 1, beta, 1);
      double f = -1.0;
      co_await trial.request(m, collist, beta, loglik, wa);
      trial.keep(loglik, cache);
      for (int32_t h = 0; loglik < old && h < kMaxHalvings; ++h) {
        cache.drop();
        f *= 0.5;
        host::DAXPY(m, f, step, 1, beta, 1);
        co_await likelihood(m, collist, beta, loglik, wa);
      }
      if (overflowed(std::isfinite(loglik) ? -1 : 0)) co_return;
      monotone = mono ? monotone + 1 : 0;
      if (monotone > kMonotoneLimit) fitstat = kFitTendingToInfinity;
      if (fitstat == 0 && b.bcon > 0.0) {
        bool converged = true;
        for (int32_t i = 1; i <= m && converged; ++i) {
          if (diag(infotri, i) == 0.0) continue;
          if (std::fabs(f * step[i - 1]) > b.bcon * std::fabs(beta[i - 1])) converged = false;
        }
        if (converged) fitstat = kFitCoefConverged;
      }
      if (fitstat == 0 && b.lcon > 0.0 &&
          std::fabs(loglik - old) < b.lcon * std::max(1.0, std::fabs(old)))
        fitstat = kFitLoglikConverged;
      if (fitstat == 0 && niter >= b.maxiter) fitstat = kFitIterationLimit;
    }
    if (fitstat == kFitSingular) {
      hist.rollBack(niter, beta);
    } else {
      if (!cache.restore(loglik, score, infotri, momdiag, mono))
        co_await fullSums(m, collist, beta, loglik, score, infotri, momdiag, mono, wa);
      cache.drop();
      if (overflowed(overflowColumn(m, collist, loglik, score, infotri, momdiag))) co_return;
      if (allColumns) cache.save(loglik, score, infotri, momdiag, mono);
      if (sweepModel(m, collist, infotri, momdiag, accset, xcolin, tol)) {
        fitstat = kFitSingular;
        hist.rollBack(niter, beta);
      } else {
        hist.record(niter, loglik, beta);
        finalCached = allColumns;
        endedWell = true;
      }
    }
  }

  // Every column at its own place, then the sums over all columns swept on the model.
  for (int32_t i = ncovar, j = m; i >= 1; --i) {
    if (j >= 1 && collist[j - 1] == i) {
      beta[i - 1] = beta[j - 1];
      --j;
    } else {
      beta[i - 1] = 0.0;
    }
  }
  for (int32_t i = 1; i <= ncovar; ++i) collist[i - 1] = i;
  if (likelihoodOnly && endedWell) co_return;
  if (!finalCached || !cache.restore(loglik, score, infotri, momdiag, mono))
    co_await fullSums(ncovar, collist, beta, loglik, score, infotri, momdiag, mono, wa);
  if (overflowed(overflowColumn(ncovar, collist, loglik, score, infotri, momdiag))) co_return;
  host::XSTCLR(xcolin, ncovar);
  for (int32_t i = 1; i <= ncovar; ++i)
    if (host::XSTHAS(accset, i)) host::LTRSWP(ncovar, infotri, i, setCells(xcolin));
}

void CxFindColumnTerm(int32_t col, const int32_t* trm, int32_t& term, int32_t& offset) {
  int32_t lo = 1, hi = CXBLK.ntrm, first = 1;
  term = 1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    term = mid;
    if (termLastColumn(trm, mid) < col) {
      lo = mid + 1;
      continue;
    }
    first = termFirstColumn(trm, mid);
    if (col >= first) break;
    hi = mid - 1;
  }
  offset = col - first;
}

}  // namespace cox
