// Block methods: ENTER adds a block's terms at once; the stepwise methods enter or remove
// them one at a time, removal tried before entry at every step, until no term qualifies,
// the model repeats one of the block, or a fit fails.
#include <array>
#include <limits>
#include <vector>

#include "coxreg/command/cox_block.h"
#include "coxreg/fit/fit.h"
#include "coxreg/fit/fit_task.h"
#include "coxreg/fit/term_table.h"
#include "coxreg/report/model_report.h"
#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/pool.h"
#include "host/sets.h"

namespace cox {
namespace {

// Level of the model list and its step sets, released when the block ends.
constexpr int32_t kStepLevel = 9;

void closingLine(bool identical) {
  std::array<char, 256> line;
  velkreg::LineStart(line);
  velkreg::LineAppendText(line, identical
                                    ? "This model is identical to an earlier model in the same block."
                                    : "No more variables can be added or deleted.");
  host::DSPLCK(1, 2);
  velkreg::LineEmit(1, 2, line);
}

bool nested(int32_t a, int32_t b) { return host::XSTISS(a, b) || host::XSTISS(b, a); }

// The removal search's candidates in the order they are weighed, up to the first term with
// df columns of none, which is chosen at once (forced, 0 when none).
template <class Df>
std::vector<int32_t> removalTerms(int32_t modterms, int32_t blockterms, const Df& df,
                                  bool& candidate, int32_t& forced) {
  std::vector<int32_t> terms;
  candidate = false;
  forced = 0;
  for (int32_t t = CXBLK.ntrm; t >= 1; --t) {
    if (!host::XSTHAS(modterms, t) || !host::XSTHAS(blockterms, t)) continue;
    candidate = true;
    if (df(t) == 0) {
      forced = t;
      break;
    }
    terms.push_back(t);
  }
  return terms;
}

std::vector<int32_t> members(int32_t set) {
  std::vector<int32_t> m(size_t(host::XSTSIZ(set)));
  if (!m.empty()) host::XST2VL(set, m.data());
  return m;
}

// The likelihood-ratio refits of the next removal search, run beside the fit of the model
// they start from: the model's terms, its accepted columns, and the refits.
struct PreparedRefits {
  bool ready = false;
  std::vector<int32_t> terms, accepted;
  RemovalRefits refits;
};

// CxRemovalCandidate, taking the refits made beside the model's fit when they are the ones
// the search needs.
void removalCandidate(const FitArrays& f, int32_t blockterms, int32_t criterion,
                      int32_t& chosen, double& significance, double llcur, host::WorkArea& wa,
                      PreparedRefits* prepared);

}  // namespace

void CxEnterBlock(const FitArrays& f, int32_t blockterms, double& ll, int32_t& npar,
                  int32_t& stopcode, double& score0, host::WorkArea& wa) {
  stopcode = 0;
  host::XSTCPY(f.accset, f.blkacc);
  host::XSTUNI(blockterms, f.modterms);
  CxStepTermList(wa, f.trm, 1, blockterms, 1);
  double llnew = 0.0;
  CxFitModel(f.trm, f.stats, f.modterms, f.accset, f.beta, f.score, f.infotri, llnew, f.momdiag,
             score0, f.collist, f.step, f.history, f.tmpvec, f.tmptri, f.scrset, wa);
  if (host::CMNGLB.errflag) return;
  const bool isNested = host::XSTISS(f.blkacc, f.accset);
  const int32_t pnew = host::XSTSIZ(f.accset);
  CxModelReport(wa, f.trm, f.stats, f.score, score0, f.beta, f.infotri, f.momdiag, ll, ll, llnew,
                npar, npar, pnew, f.modterms, f.accset, isNested, isNested, f.step, f.tmptri,
                f.scrset, f.refpiv);
  ll = llnew;
  npar = pnew;
}

void CxStepwiseBlock(const FitArrays& f, int32_t method, int32_t blockterms, int32_t criterion,
                     double& ll, int32_t& npar, int32_t& stopcode, double& score0,
                     host::WorkArea& wa) {
  const CoxBlock& b = CXBLK;
  stopcode = 0;
  const double llblock = ll;
  double llprev = ll, llcur = ll;
  const int32_t pblock = npar;
  int32_t pprev = npar, pcur = npar;
  bool nestedBlock = false, nestedStep = false;
  int32_t stepNumber = 0;
  host::XSTCPY(f.accset, f.blkacc);

  PreparedRefits prepared;
  auto fit = [&] {
    prepared.ready = false;
    if (criterion != 2)
      return CxFitModel(f.trm, f.stats, f.modterms, f.accset, f.beta, f.score, f.infotri,
                        llcur, f.momdiag, score0, f.collist, f.step, f.history, f.tmpvec,
                        f.tmptri, f.scrset, wa);
    // The next removal search refits this model without each of its terms: those refits
    // start as soon as the model's accepted columns are known and share its passes.
    auto beside = [&]() -> std::span<FitTask> {
      auto df = [&](int32_t t) {
        int32_t k = 0;
        for (int32_t c = termFirstColumn(f.trm, t); c <= termLastColumn(f.trm, t); ++c)
          k += host::XSTHAS(f.accset, c) ? 1 : 0;
        return k;
      };
      bool candidate = false;
      int32_t forced = 0;
      prepared.terms = removalTerms(f.modterms, blockterms, df, candidate, forced);
      prepared.accepted = members(f.accset);
      prepared.ready = prepared.refits.start(f.trm, prepared.terms, f.accset, kStepLevel, wa);
      return prepared.ready ? prepared.refits.tasks() : std::span<FitTask>{};
    };
    CxFitModelBeside(f.trm, f.stats, f.modterms, f.accset, f.beta, f.score, f.infotri, llcur,
                     f.momdiag, score0, f.collist, f.step, f.history, f.tmpvec, f.tmptri,
                     f.scrset, wa, beside);
  };
  // An error in a fit (sums out of range) ends the block with nothing more printed.
  auto failed = [] { return host::CMNGLB.errflag; };
  auto report = [&](bool blockFlag, bool stepFlag) {
    CxModelReport(wa, f.trm, f.stats, f.score, score0, f.beta, f.infotri, f.momdiag, llblock,
                  llprev, llcur, pblock, pprev, pcur, f.modterms, f.accset, blockFlag, stepFlag,
                  f.tmpvec, f.tmptri, f.scrset, f.refpiv);
  };

  if (method == 3) {
    // The block's terms not yet in the model enter all at once.
    host::XSTCPY(f.modterms, f.scrset);
    host::XSTUNI(blockterms, f.scrset);
    host::XSTDFF(f.modterms, f.scrset);
    host::XSTUNI(blockterms, f.modterms);
    if (!host::XSTEMT(f.scrset)) {
      stepNumber = 1;
      CxStepTermList(wa, f.trm, 1, f.scrset, stepNumber);
      fit();
      if (failed()) return;
      pcur = host::XSTSIZ(f.accset);
      nestedBlock = host::XSTISS(f.blkacc, f.accset);
      report(nestedBlock, nestedBlock);
      pprev = pcur;
      llprev = llcur;
    }
  }

  const int32_t modelList = host::LSTNEW(wa, kStepLevel);
  bool identical = false;
  int32_t headerPrinted = 0;
  int32_t change = b.fitfail ? 0 : std::numeric_limits<int32_t>::max();
  if (modelList == 0) {
    stopcode = kStopNoRoom;
    change = 0;
  }
  while (change != 0 && !identical && stopcode == 0) {
    host::XSTCPY(f.accset, f.stepacc);
    const int32_t before = host::XSTNEW(wa, kStepLevel, b.ntrm > 0 ? b.ntrm : 1);
    if (before == 0 || host::LSTADD(modelList, before) != 0) {
      stopcode = kStopNoRoom;
      break;
    }
    host::XSTCPY(f.modterms, before);
    change = 0;
    int32_t term = 0;
    double sig = 0.0;
    removalCandidate(f, blockterms, criterion, term, sig, llcur, wa, &prepared);
    prepared.ready = false;
    if (term != 0 && sig >= b.pout) {
      host::XSTSET(f.modterms, term, false);
      change = -term;
    }
    if (change == 0) {
      CxEntryCandidate(f.trm, f.stats, blockterms, f.modterms, term, sig);
      if (term != 0 && sig <= b.pin) {
        host::XSTSET(f.modterms, term, true);
        change = term;
      }
    }
    if (change == 0) break;
    ++stepNumber;
    if (!b.prtsumm) {
      host::XSTCPY(before, f.scrset);
      host::XSTDFF(f.modterms, f.scrset);
      CxStepTermList(wa, f.trm, change, f.scrset, stepNumber);
    }
    const bool removedWithoutFit = change < 0 && termDf(f.trm, -change) == 0;
    if (removedWithoutFit) {
      nestedBlock = true;
      nestedStep = true;
    } else {
      fit();
      if (failed()) break;
      nestedBlock = nested(f.blkacc, f.accset);
      nestedStep = nested(f.stepacc, f.accset);
    }
    pcur = host::XSTSIZ(f.accset);
    if (b.prtsumm) {
      CxStepSummaryLine(wa, change, stepNumber, headerPrinted, f.trm, llblock, llprev, llcur,
                        pblock, pprev, pcur, nestedBlock, nestedStep);
      headerPrinted = 1;
    } else if (!removedWithoutFit) {
      report(nestedBlock, nestedStep);
    }
    llprev = llcur;
    pprev = pcur;
    identical = CxModelVisited(wa, f.modterms, modelList) != 0;
    if (b.fitfail) change = 0;
  }
  if (failed()) {
    host::SPLFRE(wa, kStepLevel);
    return;
  }
  if (stopcode == 0) closingLine(identical);
  if (b.prtsumm) {
    // The last removal search left its statistics in the term statistics; the final table
    // shows the model's own Wald tests, whatever the removal criterion.
    CxWaldStatistics(f.trm, f.stats, f.beta, f.modterms, f.accset, f.infotri, f.tmpvec,
                     f.tmptri, f.scrset);
    report(nestedBlock, false);
  }
  ll = llcur;
  npar = pcur;
  host::SPLFRE(wa, kStepLevel);
}

void CxRemovalCandidate(const FitArrays& f, int32_t blockterms, int32_t criterion,
                        int32_t& chosen, double& significance, double llcur,
                        host::WorkArea& wa) {
  removalCandidate(f, blockterms, criterion, chosen, significance, llcur, wa, nullptr);
}

namespace {

void removalCandidate(const FitArrays& f, int32_t blockterms, int32_t criterion,
                      int32_t& chosen, double& significance, double llcur, host::WorkArea& wa,
                      PreparedRefits* prepared) {
  const CoxBlock& b = CXBLK;
  chosen = 0;
  significance = 0.0;
  bool candidate = false;
  int32_t forced = 0;
  const std::vector<int32_t> terms = removalTerms(
      f.modterms, blockterms, [&](int32_t t) { return termDf(f.trm, t); }, candidate, forced);
  // The likelihood-ratio refits, all at once where there is room.
  std::vector<double> refitChisq(terms.size()), refitSig(terms.size());
  bool refitted = false;
  if (criterion == 2 && prepared && prepared->ready && prepared->terms == terms &&
      prepared->accepted == members(f.accset)) {
    // Made beside the model's fit.
    prepared->refits.statistics(f.trm, terms, llcur, refitChisq, refitSig);
    refitted = true;
  } else if (criterion == 2) {
    refitted = CxRefitRemovalStatistics(f.trm, terms, refitChisq, refitSig, llcur, f.accset,
                                        kStepLevel, wa);
  }
  for (size_t i = 0; i < terms.size(); ++i) {
    const int32_t t = terms[i];
    double sig = termStat(f.stats, t, 3);
    if (criterion != 1) {
      double chisq = 0.0;
      if (refitted) {
        chisq = refitChisq[i];
        sig = refitSig[i];
      } else if (criterion == 2) {
        CxRefitRemovalStatistic(f.trm, t, chisq, sig, llcur, f.accset, f.step, f.collist,
                                f.tmpvec, f.refmom, f.refstep, f.history, f.tmptri, f.scrset,
                                f.refpiv, wa);
      } else {
        CxConditionalRemovalStatistic(f.trm, t, chisq, sig, b.ncovar, f.beta, f.accset, llcur,
                                      f.infotri, f.collist, f.tmptri, f.augtri, f.scrset, wa);
      }
      termStat(f.stats, t, 2) = chisq;
      termStat(f.stats, t, 3) = sig;
    }
    if (significance < sig) {
      chosen = t;
      significance = sig;
    }
  }
  if (forced != 0) {
    chosen = forced;
    significance = 1.0;
  }
  if (candidate && !b.prtsumm && !forced && criterion != 1) {
    host::XSTCPY(blockterms, f.scrset);
    host::XSTINT(f.modterms, f.scrset);
    if (!host::XSTEMT(f.scrset)) CxModelIfTermRemoved(wa, f.trm, f.stats, f.scrset, criterion);
  }
}

}  // namespace

void CxEntryCandidate(const int32_t* trm, const double* stats, int32_t blockterms,
                      int32_t modterms, int32_t& chosen, double& significance) {
  (void)trm;
  chosen = 0;
  significance = 2.0;
  for (int32_t t = 1; t <= CXBLK.ntrm; ++t) {
    if (host::XSTHAS(modterms, t) || !host::XSTHAS(blockterms, t)) continue;
    if (significance > termStat(stats, t, 3)) {
      chosen = t;
      significance = termStat(stats, t, 3);
    }
  }
}

int32_t CxModelVisited(host::WorkArea& wa, int32_t modterms, int32_t modellist) {
  (void)wa;
  host::LSTRES(modellist);
  for (int32_t item = host::LSTNXT(modellist); item != 0; item = host::LSTNXT(modellist))
    if (host::XSTEQL(item, modterms)) return item;
  return 0;
}

}  // namespace cox
