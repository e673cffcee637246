// The fits of one split group: the empty model (block 0), then each METHOD block by its
// method, the correlation matrix, the dependency report and the messages of a failed fit.
#include <algorithm>
#include <array>
#include <string_view>

#include "coxreg/command/cox_block.h"
#include "coxreg/estimation.h"
#include "coxreg/fit/fit.h"
#include "coxreg/fit/fit_task.h"
#include "coxreg/fit/term_table.h"
#include "coxreg/report/model_report.h"
#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/sets.h"
#include "host/workarea.h"

namespace cox {
namespace {

using velkreg::LineAppendInteger;
using velkreg::LineAppendText;
using velkreg::LineEmit;
using velkreg::LineStart;

// Indexed by the result of blockMethod minus 1, and the criterion names likewise by
// blockCriterion, so the order of the entries must follow those codes.
constexpr std::array<std::string_view, 3> kMethodNames = {"Enter", "Forward Stepwise",
                                                          "Backward Stepwise"};
constexpr std::array<std::string_view, 3> kCriterionNames = {"(Wald)", "(Likelihood Ratio)",
                                                             "(Conditional LR)"};

// A method code holds the method in its last digit and the criterion in the tens. Code 12 is
// Forward Stepwise with Wald, 23 is Backward Stepwise with the likelihood ratio, and 3 has no tens
// digit and falls to the conditional criterion. Any last digit other than 2 or 3 means Enter.
int32_t blockMethod(int32_t code) {
  const int32_t m = code % 10;
  return m == 2 || m == 3 ? m : 1;
}
int32_t blockCriterion(int32_t code) {
  const int32_t c = code / 10;
  return c == 1 || c == 2 ? c : 3;
}

void blockHeading(int32_t counter, int32_t method, int32_t criterion) {
  std::array<char, 256> line;
  LineStart(line);
  LineAppendText(line, "Beginning Block Number ");
  LineAppendInteger(line, counter, 0);
  LineAppendText(line, ".  Method:  ");
  LineAppendText(line, kMethodNames[method - 1]);
  // Enter has no selection criterion; blockCriterion still returns a value for it, which must not
  // be printed.
  if (method != 1) {
    LineAppendText(line, " ");
    LineAppendText(line, kCriterionNames[criterion - 1]);
  }
  host::DSPLCK(1, 2);
  LineEmit(1, 2, line);
}

// A term set the driver made too small for ntrm terms (terms without columns can make ntrm
// exceed the column count) is replaced for this group by one that holds every term.
int32_t termSetFor(host::WorkArea& wa, int32_t set) {
  // The set serves for term numbers as well as column numbers, hence the larger of the two needs.
  // Members are not carried over to a wider set, so this has to run before the set is filled.
  const int32_t need = std::max(CXBLK.ntrm, CXBLK.ncovar + 1);
  if (host::XSTLEN(set) >= need) return set;
  const int32_t wider = host::XSTNEW(wa, 10, need);
  return wider != 0 ? wider : set;
}

}  // namespace

// Lists the design columns of the terms in the model, in ascending order, and counts them. With
// terms ending at columns 2, 3 and 5 and terms 1 and 3 in the model, collist becomes 1, 2, 4, 5
// and mcols 4. An empty model gives 0 and leaves collist untouched.
void CxModelColumns(int32_t ntrm, const int32_t* trm, int32_t modterms, int32_t& mcols,
                    int32_t* collist) {
  mcols = 0;
  int32_t first = 1;
  for (int32_t t = 1; t <= ntrm; ++t) {
    const int32_t last = termLastColumn(trm, t);
    if (host::XSTHAS(modterms, t))
      for (int32_t c = first; c <= last; ++c) collist[mcols++] = c;
    // The start moves on for terms outside the model too, since a term's columns begin right after
    // those of the term before it.
    first = last + 1;
  }
}

void CxFitModel(int32_t* trm, double* stats, int32_t modterms, int32_t accset, double* beta,
                double* score, double* infotri, double& loglik, double* momdiag,
                double& score0, int32_t* collist, double* step, double* history,
                double* tmpvec, double* tmptri, int32_t xcolin, host::WorkArea& wa) {
  // The empty function means that no other fits are run beside this one.
  CxFitModelBeside(trm, stats, modterms, accset, beta, score, infotri, loglik, momdiag, score0,
                   collist, step, history, tmpvec, tmptri, xcolin, wa, {});
}

// Fits one model and then derives its score and Wald statistics. The task writes its outcome into
// the local fitstat and niter and into the caller's arrays, so these are final only after
// CxRunFits returns.
void CxFitModelBeside(int32_t* trm, double* stats, int32_t modterms, int32_t accset,
                      double* beta, double* score, double* infotri, double& loglik,
                      double* momdiag, double& score0, int32_t* collist, double* step,
                      double* history, double* tmpvec, double* tmptri, int32_t xcolin,
                      host::WorkArea& wa, const std::function<std::span<FitTask>()>& beside) {
  CoxBlock& b = CXBLK;
  int32_t mcols = 0, fitstat = 0, niter = 0;
  CxModelColumns(b.ntrm, trm, modterms, mcols, collist);
  FitTask fit = CxNewtonRaphsonTask(mcols, collist, b.ncovar, beta, fitstat, niter, loglik,
                                    infotri, accset, score, momdiag, step, history, score0,
                                    xcolin, wa, false);
  // Where the sums at zero coefficients are kept (every store but the time-dependent one) the
  // screen needs no pass, so by the fit's first evaluation its accepted columns are fixed.
  // Fits beside it gain only where the store shares its passes between models.
  fit.resume();
  // A task that is already done has no evaluation left to share, so the callback is not asked for
  // companions.
  const bool screened = b.tvar == 0 && !fit.done();
  // The callback is called only after the first resume, because the fits it builds may depend on
  // the accepted columns that the screen has just fixed.
  const std::span<FitTask> others =
      beside && screened && CxStoreSharesPasses() ? beside() : std::span<FitTask>{};
  CxRunFits({&fit, 1}, wa, others);
  if (fitstat == kFitOverflow) {
    // Nothing of this fit can be shown; the error ends the command.
    CxReportOverflow(wa, trm, b.ovfcol);
    return;
  }
  // The range test relies on the failure codes being consecutive from the iteration limit to the
  // singular matrix.
  const bool failed = fitstat >= kFitIterationLimit && fitstat <= kFitSingular;
  // Convergence is announced only when summary printing is off, but a failure is always announced.
  // Codes below kFitCoefConverged print nothing.
  if (fitstat >= kFitCoefConverged && (failed || !b.prtsumm)) {
    std::array<char, 256> line;
    LineStart(line);
    switch (fitstat) {
      case kFitCoefConverged: LineAppendText(line, "Coefficients converged after "); break;
      case kFitLoglikConverged: LineAppendText(line, "Log likelihood converged after "); break;
      case kFitIterationLimit: LineAppendText(line, "Iterations failed to converge after "); break;
      case kFitTendingToInfinity:
        LineAppendText(line, "At least one coefficient is tending to ");
        LineAppendText(line, "infinity after ");
        break;
      default:
        LineAppendText(line, "The information matrix became singular ");
        LineAppendText(line, "after ");
        break;
    }
    LineAppendInteger(line, niter, 0);
    LineAppendText(line, " iterations.");
    host::DSPLCK(1, 2);
    LineEmit(1, 2, line);
  }
  if (failed) {
    CxPrintIterationHistory(wa, b.ntrm, trm, b.ncovar, history, niter, modterms, mcols);
    // The flag does not end this function: the statistics below are still computed from the last
    // state of the fit. CxFitBlocks reads it after the block and stops there.
    b.fitfail = true;
  }
  CxScoreStatistics(trm, stats, modterms, infotri, score, momdiag, tmpvec, tmptri, xcolin);
  CxWaldStatistics(trm, stats, beta, modterms, accset, infotri, tmpvec, tmptri, xcolin);
}

// Runs the empty model and then the METHOD blocks in order. The log likelihood, parameter count,
// stop code and score0 are handed by reference from block to block, so each block starts from what
// its predecessor left.
void CxFitBlocks(int32_t* trm, double* stats, const int32_t* methtab, double* beta,
                 double* infotri, int32_t modterms, int32_t accset, int32_t* collist,
                 double* score, double* momdiag, double* step, double* history, double* tmpvec,
                 double* tmptri, double* refmom, double* augtri, double* refstep,
                 int32_t scrset, int32_t refpiv, int32_t blkacc, int32_t stepacc,
                 host::WorkArea& wa, host::WorkArea& wad) {
  CoxBlock& b = CXBLK;
  // Both sets are replaced before FitArrays copies their handles; done later, the block routines
  // would still work with the narrow ones.
  modterms = termSetFor(wa, modterms);
  scrset = termSetFor(wa, scrset);
  const FitArrays f{trm,     stats,   beta,   score,  infotri, modterms, accset,
                    collist, momdiag, step,   history, tmpvec, tmptri,   refmom,
                    augtri,  refstep, scrset, refpiv, blkacc,  stepacc};
  int32_t counter = 0, stopcode = 0;
  {
    std::array<char, 256> line;
    LineStart(line);
    LineAppendText(line, "Beginning Block Number 0.  Initial Log Likelihood Function");
    host::DSPLCK(1, 2);
    LineEmit(1, 2, line);
  }
  // Block 0 has no terms, so its fit gives the starting log likelihood and the score statistics of
  // the terms not yet entered.
  host::XSTCLR(modterms, b.ntrm);
  double ll = 0.0, score0 = 0.0;
  CxFitModel(trm, stats, modterms, accset, beta, score, infotri, ll, momdiag, score0, collist,
             step, history, tmpvec, tmptri, scrset, wa);
  if (host::CMNGLB.errflag) return;
  CxFitStatistics(ll, ll, ll, 0, 0, 0, score0, false, false);
  int32_t npar = 0;
  // Only a forward first block chooses from these statistics, so only then is the table shown
  // before it. The block count is tested first because methtab has no entry to read without a
  // block.
  if (b.nblock > 0 && blockMethod(methtab[0]) == 2 && !b.prtsumm && b.ntrm != 0)
    CxNotInEquationTable(wa, trm, stats, score, infotri, momdiag, ll, modterms, tmpvec, tmptri,
                         scrset, refpiv);
  for (int32_t blk = 1; blk <= b.nblock; ++blk) {
    // Each block takes two cells, the method code and its term set: block 2 reads cells 2 and 3.
    const int32_t code = methtab[(blk - 1) * 2];
    const int32_t terms = methtab[(blk - 1) * 2 + 1];
    const int32_t method = blockMethod(code), criterion = blockCriterion(code);
    ++counter;
    blockHeading(counter, method, criterion);
    if (method == 1)
      CxEnterBlock(f, terms, ll, npar, stopcode, score0, wa);
    else
      CxStepwiseBlock(f, method, terms, criterion, ll, npar, stopcode, score0, wa);
    // A host error leaves at once, without the correlation matrix or the closing messages below.
    if (host::CMNGLB.errflag) return;
    // A stop code or failed fit ends the sequence, but only after this block's correlation matrix
    // has been printed.
    const bool last = stopcode > 0 || b.fitfail;
    // A correlation needs at least two accepted columns.
    if (b.prtcorr && host::XSTSIZ(accset) > 1) cxpcor(wa, trm, infotri, accset, collist);
    if (last) break;
  }
  if (stopcode == 0 && b.ncases != 0) {
    // Hidden columns occupy the first nhidcol places and are not examined: with 2 hidden of 6,
    // columns 3 to 6 are tested. The first unaccepted column whose tolerance is below the limit
    // triggers the report, and the break keeps it from being printed twice.
    for (int32_t c = b.nhidcol + 1; c <= b.ncovar; ++c) {
      if (host::XSTHAS(accset, c)) continue;
      if (CXTOL(infotri, momdiag, accset, c) < b.toler) {
        CxDependentCovariates(wa, infotri, momdiag, &wad.f64(host::Idx8{b.xmean}), accset, trm);
        break;
      }
    }
  }
  // Both messages wait until here so that they follow the output of the blocks; a stop code and a
  // failed fit can each be reported.
  if (stopcode != 0) host::ERROR(stopcode, 1, 3);
  if (b.fitfail) host::ERROR(kMsgFitFailed, 1, 2);
}

}  // namespace cox
