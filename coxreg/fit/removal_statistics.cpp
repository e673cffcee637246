// The loss of log likelihood when a term leaves the model: by the conditional coefficients
// of the columns that stay (one likelihood pass), or by a full refit without the term.
#include <algorithm>
#include <span>
#include <vector>

#include "coxreg/command/cox_block.h"
#include "coxreg/fit/fit.h"
#include "coxreg/fit/fit_task.h"
#include "coxreg/fit/term_table.h"
#include "host/blocks.h"
#include "host/kernels.h"
#include "host/prob.h"
#include "host/sets.h"

namespace cox {

void CxConditionalRemovalStatistic(const int32_t* trm, int32_t term, double& chisq, double& sig,
                                   int32_t ncovar, const double* beta, int32_t accset,
                                   double llcur, const double* infotri, int32_t* collist,
                                   double* tmptri, double* augtri, int32_t scrset,
                                   host::WorkArea& wa) {
  const int32_t df = termDf(trm, term);
  const int32_t first = termFirstColumn(trm, term), last = termLastColumn(trm, term);
  const int64_t tri = static_cast<int64_t>(ncovar) * (ncovar + 1) / 2;
  // The swept information bordered by the coefficients.
  std::copy_n(infotri, tri, augtri);
  std::copy_n(beta, ncovar, augtri + tri);
  augtri[tri + ncovar] = 0.0;
  host::XSTCLR(scrset, ncovar + 1);
  host::XSTUNI(accset, scrset);
  host::XSTSET(scrset, ncovar + 1, false);
  // Undoing the fit's sweep on the term's columns leaves the conditional coefficients of the
  // others in the border.
  for (int32_t c = first; c <= last; ++c)
    if (host::XSTHAS(accset, c)) host::LTRSWP(ncovar + 1, augtri, c, setCells(scrset));
  const int32_t m = host::XSTSIZ(scrset);
  host::XST2VL(scrset, collist);
  for (int32_t i = 1; i <= m; ++i) tmptri[i - 1] = augtri[host::packedIndex(ncovar + 1, collist[i - 1])];
  double llcond = 0.0;
  CxLogLikelihood(m, collist, tmptri, llcond, wa);
  chisq = 2.0 * (llcur - llcond);
  sig = host::widen4(host::SIGCHI(chisq, df));
}

void CxRefitRemovalStatistic(const int32_t* trm, int32_t term, double& chisq, double& sig,
                             double llcur, int32_t accset, double* step, int32_t* collist,
                             double* tmpvec, double* refmom, double* refstep, double* history,
                             double* tmptri, int32_t scrset, int32_t refpiv, host::WorkArea& wa) {
  const int32_t df = termDf(trm, term);
  const int32_t first = termFirstColumn(trm, term), last = termLastColumn(trm, term);
  host::XSTCPY(accset, scrset);
  for (int32_t c = first; c <= last; ++c) host::XSTSET(scrset, c, false);
  const int32_t m = host::XSTSIZ(scrset);
  host::XST2VL(scrset, collist);
  int32_t fitstat = 0, niter = 0;
  double llrefit = 0.0, score0 = 0.0;
  CxNewtonRaphson(m, collist, CXBLK.ncovar, step, fitstat, niter, llrefit, tmptri, scrset, tmpvec,
                  refmom, refstep, history, score0, refpiv, wa, true);
  chisq = 2.0 * (llcur - llrefit);
  sig = host::widen4(host::SIGCHI(chisq, df));
}

bool RemovalRefits::start(const int32_t* trm, std::span<const int32_t> terms, int32_t accset,
                          int32_t setLevel, host::WorkArea& wa) {
  const int32_t ncovar = CXBLK.ncovar;
  const size_t cols = size_t(std::max(ncovar, 1));
  release();
  // A refit keeps its information triangle, and its fit the sums and trial point of its
  // model, each up to a triangle of the columns: all of a search's refits at once must fit.
  constexpr double kRefitBytes = double(int64_t(256) << 20);
  const double perRefit = 8.0 * (3.0 * double(cols) * double(cols + 1) / 2.0 + 16.0 * double(cols));
  if (double(terms.size()) * perRefit > kRefitBytes) return false;
  // Sized once: the tasks hold references into the refits.
  refits_.resize(terms.size());
  tasks_.reserve(terms.size());
  for (size_t i = 0; i < terms.size(); ++i) {
    Refit& r = refits_[i];
    r.accepted = host::XSTNEW(wa, setLevel, ncovar + 1);
    r.pivots = host::XSTNEW(wa, setLevel, ncovar + 1);
    if (r.accepted == 0 || r.pivots == 0) {
      release();
      return false;
    }
    r.beta.assign(cols, 0.0);
    r.score.assign(cols, 0.0);
    r.momdiag.assign(cols, 0.0);
    r.step.assign(cols, 0.0);
    r.collist.assign(cols, 0);
    r.history.assign(size_t(10) * (ncovar + 1), 0.0);
    r.infotri.assign(cols * (cols + 1) / 2, 0.0);
    const int32_t first = termFirstColumn(trm, terms[i]), last = termLastColumn(trm, terms[i]);
    host::XSTCPY(accset, r.accepted);
    for (int32_t c = first; c <= last; ++c) host::XSTSET(r.accepted, c, false);
    const int32_t m = host::XSTSIZ(r.accepted);
    host::XST2VL(r.accepted, r.collist.data());
    tasks_.push_back(CxNewtonRaphsonTask(m, r.collist.data(), ncovar, r.beta.data(), r.fitstat,
                                         r.niter, r.loglik, r.infotri.data(), r.accepted,
                                         r.score.data(), r.momdiag.data(), r.step.data(),
                                         r.history.data(), r.score0, r.pivots, wa, true));
  }
  return true;
}

void RemovalRefits::release() {
  tasks_.clear();  // before the refits they hold references into
  for (const Refit& r : refits_) {
    host::XSTDSP(r.accepted);
    host::XSTDSP(r.pivots);
  }
  refits_.clear();
}

void RemovalRefits::statistics(const int32_t* trm, std::span<const int32_t> terms, double llcur,
                               std::span<double> chisq, std::span<double> sig) const {
  for (size_t i = 0; i < terms.size(); ++i) {
    chisq[i] = 2.0 * (llcur - refits_[i].loglik);
    sig[i] = host::widen4(host::SIGCHI(chisq[i], termDf(trm, terms[i])));
  }
}

bool CxRefitRemovalStatistics(const int32_t* trm, std::span<const int32_t> terms,
                              std::span<double> chisq, std::span<double> sig, double llcur,
                              int32_t accset, int32_t setLevel, host::WorkArea& wa) {
  RemovalRefits refits;
  if (!CxStoreSharesPasses() || !refits.start(trm, terms, accset, setLevel, wa)) return false;
  CxRunFits(refits.tasks(), wa);
  refits.statistics(trm, terms, llcur, chisq, sig);
  refits.release();
  return true;
}

}  // namespace cox
