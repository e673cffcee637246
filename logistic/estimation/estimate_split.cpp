// The estimation of one split group: the start model, the block-0 heading, then the METHOD
// blocks in command order, each starting from the final model of the block before it; the
// last current model becomes the group's final model for the casewise pass.
#include <algorithm>
#include <array>
#include <string>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/rowprint.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/lr_models.h"
#include "logistic/estimation/lr_reports.h"

namespace lgr {

using est::Ints;

// Carries one current model through a split group's blocks and leaves the last one as the result.
// Each block's term list is first cut down to the terms the group has; a start model is then
// derived from the current model, and the terms are entered together or stepwise. A model that
// another is built from must stay allocated until that has succeeded, so that the handle can fall
// back to it. A positive status ends the group, and LrEstimateSplit turns the expected endings
// into messages and kLrOk.
void LrBlockTermSet(host::WorkArea& wa, int32_t n, const int32_t* list, int32_t& handle,
                    int32_t& size, int32_t& count, int32_t& status) {
  status = kLrOk;
  count = 0;
  if (n <= 0) return;
  int32_t t = 0;
  const int32_t* terms = est::SplitTermList(wa, t);
  // The caller's block is reused from one METHOD block to the next and replaced when too small.
  // Room for all t terms of the group is enough, as no more than t can be stored.
  if (size < t) {
    est::GiveInts(wa, handle, size);
    if (!est::TakeInts(wa, t, handle, size)) {
      status = kLrExhausted;
      return;
    }
  }
  int32_t* set = Ints(wa, handle);
  // Walking the group's terms, not the list, fixes the order and drops repeats: terms 1, 2, 4 with
  // the list 4, 3, 1, 1 give 1, 4.
  for (int32_t i = 0; i < t; ++i)
    if (host::QSTIIN(terms[i], list, n) > 0) set[count++] = terms[i];
}

// Block 0 or below prints the initial log likelihood in place of a method line, and ignores the
// other two arguments.
void LrBlockHeader(int32_t block, int32_t method, int32_t statistic) {
  if (block <= 0) {
    host::PUTSKP(1);
    host::PUT2SI("Beginning Block Number  0.  ", 28, false, 0, "Initial Log Likelihood Function",
                 31, false, 0);
    host::PUTSKP(1);
    host::PUT2SR("-2 Log Likelihood   ", 20, true, -2.0 * LRMOD.refloglik, "", 0, false, 0.0);
    if (LROPT.constant) {
      host::PUTSKP(1);
      host::PUTSTR("* Constant is included in the model.", 36);
    }
    return;
  }
  host::PUTSKP(2);
  std::string text;
  if (method == kMethodEnter) {
    text = ".  Method: Enter";
  } else {
    text = method == kMethodForward ? ".  Method: Forward Stepwise " : ".  Method: Backward Stepwise ";
    static constexpr std::array<const char*, 3> kStatistic = {"(WALD)", "(LR)", "(COND)"};
    // The statistic counts from 1, so 2 picks "(LR)"; a value outside 1 to 3 adds nothing to the
    // method text.
    if (statistic >= 1 && statistic <= 3) text += kStatistic[size_t(statistic - 1)];
  }
  host::PUT2SI("Beginning Block Number  ", 24, true, block, text,
               static_cast<int32_t>(text.size()), false, 0);
}

void LrDependentHeading(host::WorkArea& wa) {
  // Loading the dictionary entry fills the name and label read below, so it must come first.
  host::DICGET(wa, LROPT.depvar);
  std::array<char, 120> label{};
  int32_t length = 0;
  host::VRLABG(120, label, length);
  host::PUT3SA("Dependent Variable..", 20, 1, 0, std::string_view(host::CMADIC.varname, 8), 8,
               24, 0, std::string_view(label.data(), label.size()), std::max(0, length), 35, 0);
}

void LrBlockEndLines(int32_t block) {
  host::PUTSKP(2);
  host::PUTCPG(3);
  std::array<char, 80> line{};
  line.fill(' ');
  host::CHMVCC("End Block Number ", 1, line, 1, 17);
  // n is the digit count of the block number and shifts what follows. For block 12, n is 2: "PIN =
  // " starts at 23, its value at 30, "Limits reached." at 40, and the line ends at 54.
  int32_t n = 0;
  host::ENCODL(block, line, 18, n);
  host::CHMVCC("PIN = ", 1, line, n + 21, 6);
  host::ENCDCC(LROPT.pin, line, n + 28, 8, 4, 1E-5);
  host::CHMVCC("Limits reached.", 1, line, n + 38, 15);
  host::PUTSTR(std::string_view(line.data(), line.size()), n + 52);
  host::PUTSKP(1);
  host::PUT2SI("Final Equation for Block ", 25, true, block, "", 0, false, 0);
}

// Enters the whole set in a single step. The enlarged model is built beside the old one and takes
// over the handle after a successful fit; if the fit fails it is freed, and the caller's model
// stays as it was.
void LrEnterBlock(host::WorkArea& wa, int32_t& model, int32_t* set, int32_t& n,
                  int32_t& status) {
  status = kLrOk;
  const int32_t entered = LrEnterCandidates(wa, model, set, n, status);
  if (status > 0) return;
  LrFitModel(wa, entered, status);
  if (status > 0) {
    host::PUTSKP(1);
    host::PUTSTR("**WARNING: An error was encountered in estimation", 49);
    LrFreeModel(entered, wa);
    return;
  }
  LrFreeModel(model, wa);
  model = entered;
  // The block is entered in one go, so its step number is always 1.
  LrPrintStepTerms(wa, 1, set, n, false);
  LrStepReport(wa, entered, true, status);
}

namespace {

// The term list reused by all blocks of the group: size is the capacity in words, count the part
// in use. terms() resolves the handle at each call, so no address is kept while the block may be
// replaced.
struct BlockSet {
  int32_t handle = 0, size = 0, count = 0;
  int32_t* terms(host::WorkArea& wa) const { return Ints(wa, handle); }
};

// Method and statistic of an expanded block's code.
void decode(host::WorkArea& wa, int32_t block, int32_t& method, int32_t& statistic) {
  const int32_t code = wa.i32(host::Idx4{block + tbl::kMbMethod - 1});
  // The units digit is the method and the rest the statistic: 21 gives method 1 and statistic 2.
  method = code % 10;
  statistic = code / 10;
}

void termSetOf(host::WorkArea& wa, int32_t block, BlockSet& set, int32_t& status) {
  const int32_t n = wa.i32(host::Idx4{block + tbl::kMbCount - 1});
  // An empty block passes a null list, which LrBlockTermSet never reads because it returns first
  // for n <= 0.
  const int32_t* list = n > 0 ? &wa.i32(host::Idx4{block + tbl::kMbTerms - 1}) : nullptr;
  LrBlockTermSet(wa, n, list, set.handle, set.size, set.count, status);
}

// Steps 4 to 7: the blocks. Returns when the status ends the group (status > 0) or when the
// final model is to be recorded (status 0).
void runBlocks(host::WorkArea& wa, int32_t& cur, BlockSet& set, int32_t& status) {
  host::LINECT(0);
  LrDependentHeading(wa);
  LrBlockHeader(0, 0, 0);
  host::LSTRES(LROPT.xblocks);
  // A look at the first block ahead of the loop; the list is reset again below so that the loop
  // starts with this same block.
  int32_t first = host::LSTNXT(LROPT.xblocks);
  if (first <= 0) return;
  int32_t method = 0, statistic = 0;
  decode(wa, first, method, statistic);
  // When the first block is stepwise, the start model is fitted with that block's candidates
  // before any step, and reported unless just a summary is wanted.
  if (method != kMethodEnter) {
    termSetOf(wa, first, set, status);
    if (status > 0) return;
    const int32_t prev = cur;
    cur = LrBlockStartModel(wa, prev, set.terms(wa), set.count, status);
    if (status > 0) {
      // The earlier model is still allocated here, so the caller can go on to record it.
      cur = prev;
      return;
    }
    LrFreeModel(prev, wa);
    LrCheckCandidateRedundancy(wa, cur, false, status);
    if (status > 0) return;
    LrFitModel(wa, cur, status);
    if (status > 0) return;
    if (!LROPT.summary) {
      LrStepReport(wa, cur, false, status);
      if (status > 0) return;
    }
  }
  host::LSTRES(LROPT.xblocks);
  int32_t number = 0;
  for (int32_t block = host::LSTNXT(LROPT.xblocks); block > 0;
       block = host::LSTNXT(LROPT.xblocks)) {
    ++number;
    status = kLrOk;
    decode(wa, block, method, statistic);
    termSetOf(wa, block, set, status);
    // A negative status also stops the blocks, but LrEstimateSplit then records the current model
    // as it does for 0.
    if (status != 0) return;
    const int32_t prev = cur;
    cur = LrBlockStartModel(wa, prev, set.terms(wa), set.count, status);
    if (status != 0) {
      cur = prev;
      return;
    }
    LrBlockHeader(number, method, statistic);
    if (method == kMethodEnter) {
      LrEnterBlock(wa, cur, set.terms(wa), set.count, status);
      // A failed fit pass leaves the loop instead of the function, so that the current model is
      // still reported below.
      if (status == kLrFitPassFailed) break;
      if (status > 0) return;
      LrFreeModel(prev, wa);
      status = kLrOk;
    } else {
      LrCheckCandidateRedundancy(wa, cur, !LROPT.summary, status);
      if (status > 0) return;
      LrStepwiseBlock(wa, cur, set.terms(wa), set.count, statistic, method, status);
      if (status == kLrFitPassFailed) break;
      if (status != 0) return;
      // In summary form the block gets one closing report here.
      if (LROPT.summary) {
        LrBlockEndLines(number);
        LrStepReport(wa, cur, true, status);
        if (status > 0) return;
      }
      LrFreeModel(prev, wa);
    }
    LrSetReferenceModel(wa, cur, status);
    if (status != 0) return;
    if (LrModelHasNoVariables(wa, cur)) {
      host::PUTSKP(1);
      host::PUTSTR("The current model has no variables.", 35);
    }
  }
  if (status == kLrFitPassFailed) {
    // The failure ends the blocks but not the group: the status is cleared before the closing
    // report, which may set its own.
    status = kLrOk;
    LrStepReport(wa, cur, true, status);
  }
}

}  // namespace

// Owns the current model's handle and the shared term set for the group. Status 0 or below records
// the model at once; for a positive status the switch decides.
void LrEstimateSplit(host::WorkArea& wa, int32_t& status) {
  status = kLrOk;
  BlockSet set;
  int32_t cur = LrInitialModel(wa, status);
  if (status <= 0) {
    if (LrEstimationPossible()) runBlocks(wa, cur, set, status);
    if (status <= 0) LrRecordFinalModel(wa, cur);
  }
  // The listed codes are reported to the caller as kLrOk, and any other positive status is passed
  // on unchanged. Apart from the perfect fit, the listed cases also record the current model.
  switch (status) {
    case kLrTooFewCases:
      host::PUTSKP(1);
      host::PUTSTR("There are at least as many parameters as cases", 46);
      host::PUTSTR("included in the analysis.  Estimation stops.", 44);
      LrRecordFinalModel(wa, cur);
      status = kLrOk;
      break;
    case kLrSingularFit:
      host::ERROR(kMsgSingularFit, 1, 2);
      LrRecordFinalModel(wa, cur);
      status = kLrOk;
      break;
    case kLrNotConverged:
      LrRecordFinalModel(wa, cur);
      status = kLrOk;
      break;
    case kLrPerfectFit:
      host::ERROR(kMsgPerfectFit, 1, 2);
      status = kLrOk;
      break;
    default:
      break;
  }
  // Reached on every path; it does nothing if no term set was ever taken.
  est::GiveInts(wa, set.handle, set.size);
}

}  // namespace lgr
