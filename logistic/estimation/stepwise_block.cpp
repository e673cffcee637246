// A forward or backward stepwise METHOD block: in every step the removal test first, the
// entry test only when nothing left; a step that would repeat a term set of the block is not
// taken, which also keeps the selection from cycling.
#include "host/listing.h"
#include "host/lists.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/lr_models.h"
#include "logistic/estimation/lr_reports.h"

namespace lgr {

using est::Ints;

void LrRefitWithoutTerms(host::WorkArea& wa, int32_t model, const int32_t* set, int32_t n,
                         bool check, int32_t& status) {
  status = kLrModelNotInUse;
  LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) return;
  status = kLrOk;
  rec->nsubs = 0;
  const int32_t k = rec->nmodelterms;
  if (k <= 0) return;
  if (rec->subsize < k) {
    est::GiveInts(wa, rec->subs, rec->subsize);
    int32_t handle = 0, size = 0;
    if (!est::TakeInts(wa, k, handle, size)) {
      status = kLrExhausted;
      return;
    }
    rec = LrModelInUse(wa, model);
    rec->subs = handle;
    rec->subsize = size;
  }
  for (int32_t i = 0; i < k; ++i) {
    rec = LrModelInUse(wa, model);
    const int32_t t = Ints(wa, rec->modelterms)[i];
    if (host::QSTIIN(t, set, n) == 0) continue;
    const int32_t sub = LrModelWithoutTerm(wa, model, t, status);
    if (status > 0) break;
    rec = LrModelInUse(wa, model);
    Ints(wa, rec->subs)[rec->nsubs++] = sub;
    LrRedundancyAfterRemoval(wa, model, sub, t, status);
    if (status <= 0 && check) LrCheckCandidateRedundancy(wa, sub, false, status);
    if (status <= 0) LrFitModel(wa, sub, status);
    if (status > 0) break;
  }
  if (status > 0) LrFreeSubModels(model, wa);
}

namespace {

// One block's run: the current model, its step and what the step did.
struct Stepwise {
  host::WorkArea& wa;
  int32_t& model;
  int32_t* set;
  int32_t& n;
  int32_t statistic, method;
  int32_t& status;
  int32_t step = 1;
  bool summaryHeading = false;

  bool failed() const { return status > 0; }
  void warnFit() {
    host::PUTSKP(1);
    host::PUTSTR("**WARNING: An error was encountered in estimation", 49);
  }
  // Fits a step model; on failure it is released with the warning the ENTER block prints.
  bool fit(int32_t m) {
    LrFitModel(wa, m, status);
    if (!failed()) return true;
    warnFit();
    LrFreeModel(m, wa);
    return false;
  }
  // A fit that did not end well stops the block with the status of its report, with or
  // without PRINT SUMMARY, so that the printing options never change the selected model.
  bool endedBadly(int32_t m) {
    const LrModelRecord* rec = LrModelInUse(wa, m);
    if (!rec) return false;
    if (rec->reason != kReasonSingular && rec->reason != kReasonIterations &&
        rec->reason != kReasonPerfectFit)
      return false;
    LrStepReport(wa, m, true, status);
    if (status <= 0) status = kLrNotConverged;
    return true;
  }

  // Backward: every block term enters; forward: the start model is fitted.
  bool start() {
    if (method != kMethodBackward) {
      LrFitModel(wa, model, status);
      if (failed()) warnFit();
      return !failed();
    }
    const int32_t entered = LrEnterCandidates(wa, model, set, n, status);
    if (failed() || !fit(entered)) return false;
    LrFreeModel(model, wa);
    model = entered;
    if (LROPT.summary) {
      if (endedBadly(model)) return false;
    } else {
      LrPrintStepTerms(wa, 1, set, n, false);
      LrStepReport(wa, model, true, status);
      if (failed()) return false;
    }
    step = 2;
    return true;
  }

  // The removal test; cand is the accepted model without the term, or 0.
  bool removal(int32_t cur, int32_t& cand, int32_t& term) {
    cand = 0;
    term = 0;
    bool duplicate = false;
    if (statistic == kStatLr) {
      LrRefitWithoutTerms(wa, cur, set, n, true, status);
      if (failed()) return false;
      if (!LROPT.summary) {
        LrPrintRemovedModels(wa, cur, status);
        if (status != 0) return false;
      }
      cand = LrLikelihoodRatioRemoval(wa, cur, term, status);
      if (failed()) return false;
      if (cand == 0) return true;
      LrCheckModelHistory(wa, cand, duplicate, status);
    } else {
      term = statistic == kStatWald ? LrWaldRemoval(wa, cur, set, n, status)
                                    : LrConditionalRemoval(wa, cur, set, n, status);
      if (failed()) return false;
      if (term == 0) return true;
      cand = LrModelWithoutTerm(wa, cur, term, status);
      if (failed()) return false;
      LrCheckModelHistory(wa, cand, duplicate, status);
      if (!failed()) LrRedundancyAfterRemoval(wa, cur, cand, term, status);
      // A candidate aliased only with the removed term is estimable again.
      if (!failed()) LrCheckCandidateRedundancy(wa, cand, false, status);
      if (!failed() && !duplicate && !fit(cand)) return false;
    }
    if (failed()) {
      LrFreeModel(cand, wa);
      return false;
    }
    if (duplicate) {
      if (!LROPT.summary) {
        host::PUTSKP(1);
        host::PUTSTR("Deleting the least significant variable will result in a model", 62);
        host::PUTSTR("which duplicates a prior model.", 31);
      }
      LrFreeModel(cand, wa);
      if (statistic == kStatLr) LrFreeSubModels(cur, wa);
      cand = 0;
    }
    return true;
  }

  // The entry test; cand is the accepted model with the term, or 0.
  bool entry(int32_t cur, int32_t& cand, int32_t& term) {
    cand = 0;
    if (!LROPT.summary) {
      LrPrintNotInEquation(wa, cur, status);
      if (status != 0) return false;
    }
    term = LrEntryCandidate(wa, cur, set, n, status);
    if (failed() || term == 0) return !failed();
    cand = LrModelWithTerm(wa, cur, term, status);
    if (failed()) return false;
    bool duplicate = false;
    LrCheckModelHistory(wa, cand, duplicate, status);
    if (!failed() && duplicate) {
      host::PUTSKP(1);
      host::PUTSTR("Adding the most significant variable will result in a model", 59);
      host::PUTSTR("which duplicates a prior model.", 31);
      LrFreeModel(cand, wa);
      cand = 0;
      return true;
    }
    if (!failed()) LrRedundancyAfterEntry(wa, cur, cand, term, true, status);
    bool heading = false;
    if (!failed()) LrCheckModelRedundancy(wa, cand, term, !LROPT.summary, heading, status);
    if (!failed()) LrCheckCandidateRedundancy(wa, cand, !LROPT.summary, status);
    if (failed()) {
      LrFreeModel(cand, wa);
      return false;
    }
    return fit(cand);
  }

  void run() {
    if (!start()) return;
    bool duplicate = false;
    LrCheckModelHistory(wa, model, duplicate, status);
    if (failed()) return;
    for (;;) {
      const int32_t cur = model;
      int32_t cand = 0, term = 0;
      bool removed = false;
      if (!removal(cur, cand, term)) return;
      removed = cand != 0;
      if (!removed && !entry(cur, cand, term)) return;
      if (cand != 0) {
        LrFreeModel(model, wa);
        model = cand;
        if (LROPT.summary) {
          LrSummaryRow(wa, model, step, summaryHeading);
          if (endedBadly(model)) return;
        } else {
          LrPrintStepTerms(wa, step, &term, 1, removed);
          LrStepReport(wa, model, true, status);
          if (failed()) return;
        }
      }
      ++step;
      if (cand == 0) {
        host::PUTSKP(1);
        host::PUTSTR("No more variables can be deleted or added.", 42);
        return;
      }
    }
  }
};

}  // namespace

void LrStepwiseBlock(host::WorkArea& wa, int32_t& model, int32_t* set, int32_t& n,
                     int32_t statistic, int32_t method, int32_t& status) {
  status = kLrOk;
  LrClearModelHistory(wa);
  Stepwise block{wa, model, set, n, statistic, method, status};
  block.run();
  LrClearModelHistory(wa);
}

}  // namespace lgr
