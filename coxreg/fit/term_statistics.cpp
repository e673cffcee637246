// One test per term after a fit: the Wald statistic of each model term over its accepted
// columns, and the efficient score statistic of each term outside the model for entering it.
#include "coxreg/command/cox_block.h"
#include "coxreg/fit/fit.h"
#include "coxreg/fit/term_table.h"
#include "host/blocks.h"
#include "host/kernels.h"
#include "host/prob.h"
#include "host/sets.h"

namespace cox {
namespace {

// Significance given to a term without columns that count: above any probability, so that
// it is never chosen for entry.
constexpr double kNoTestSignificance = 2.0;

void noTest(double* stats, int32_t t) {
  host::PCINMS(termStat(stats, t, 1));
  termStat(stats, t, 3) = kNoTestSignificance;
}

}  // namespace

void CxWaldStatistics(int32_t* trm, double* stats, const double* beta, int32_t modterms,
                      int32_t accset, const double* infotri, double* workvec, double* worktri,
                      int32_t workset) {
  for (int32_t t = 1; t <= CXBLK.ntrm; ++t) {
    if (!host::XSTHAS(modterms, t)) continue;
    const int32_t first = termFirstColumn(trm, t), last = termLastColumn(trm, t);
    int32_t k = 0;
    if (last >= first) {
      host::VCTXTR(beta, setCells(accset), first, last, k, workvec);
      host::LTRXTR(infotri, setCells(accset), first, last, k, worktri);
    }
    if (k == 0) {
      noTest(stats, t);
    } else {
      host::XSTCLR(workset, k);
      for (int32_t i = 1; i <= k; ++i) host::LTRSWP(k, worktri, i, setCells(workset));
      const double w = host::LTRVSV(k, workvec, worktri);
      termStat(stats, t, 1) = w;
      termStat(stats, t, 3) = host::widen4(host::SIGCHI(w, k));
    }
    termDf(trm, t) = k;
  }
}

void CxScoreStatistics(int32_t* trm, double* stats, int32_t modterms, const double* infotri,
                       const double* score, const double* momdiag, double* workvec,
                       double* worktri, int32_t workset) {
  const double toler = CXBLK.toler;
  for (int32_t t = 1; t <= CXBLK.ntrm; ++t) {
    if (host::XSTHAS(modterms, t)) continue;
    const int32_t first = termFirstColumn(trm, t), last = termLastColumn(trm, t);
    const int32_t n = last - first + 1;
    int32_t k = 0;
    if (n > 0) {
      for (int32_t i = 0; i < n; ++i) workvec[i] = score[first - 1 + i];
      host::LTRXTC(infotri, first, last, worktri);
      host::XSTCLR(workset, n);
      for (int32_t i = 1; i <= n; ++i) {
        if (CXTOL(worktri, momdiag + first - 1, workset, i) <= toler)
          worktri[host::packedIndex(i, i)] = 0.0;
        else
          ++k;
        host::LTRSWP(n, worktri, i, setCells(workset));
      }
    }
    if (k == 0) {
      noTest(stats, t);
    } else {
      const double s = host::LTRVSV(n, workvec, worktri);
      termStat(stats, t, 1) = s;
      termStat(stats, t, 3) = host::widen4(host::SIGCHI(s, k));
    }
    termDf(trm, t) = k;
  }
}

}  // namespace cox
