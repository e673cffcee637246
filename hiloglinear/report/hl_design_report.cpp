// One DESIGN: the cell-weight check, the fit of its hierarchical model, backward elimination
// with its step table, the fitted-model report and the residual plots.
#include <algorithm>
#include <vector>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "host/prob.h"
#include "hiloglinear/command/hl_block.h"
#include "hiloglinear/fit/hl_analysis.h"
#include "hiloglinear/report/hl_listing.h"
#include "hiloglinear/report/hl_report.h"

namespace hiloglinear {

namespace {

// False, with the note, when no observed count lies in a cell of positive weight.
bool cellWeightsLeaveData(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  auto obs = HlObserved(wa), cw = HlCellWeights(wa);
  double sum = 0;
  // Counts in cells of weight 0 are passed over because a fit started from the weights keeps those
  // cells at 0, so they can't support a model.
  for (int32_t k = 0; k < b.ncells; ++k)
    if (cw[k] > 0) sum += obs[k];
  if (sum != 0.0) return true;
  if (!b.bannered) HlReserveLines(0);
  host::PRTBLK(1);
  HlStartLine();
  HlPut("DESIGN ");
  host::PSBI(b.ndesign);
  HlPrintLine();
  host::PRTBLK(1);
  HlPrintText("*** No cases accepted after CWEIGHT applied. Processing skipped.");
  host::PRTBLK(1);
  HlPrintText("    Check that you specified the CWEIGHT matrix properly.");
  return false;
}

// Shared by the initial model and the step summaries. P comes from the likelihood-ratio
// chi-square, not from Pearson's.
void chiLine(std::string_view lead, double lr, int32_t df) {
  HlStartLine();
  HlPut(lead);
  HlPutReal(lr, 12, 5);
  HlPut("    DF = ");
  host::PSBI(df);
  HlPut("  P =");
  HlPutReal(host::SIGCHI(lr, df), 6, 3);
  HlPrintLine();
}

// A title line 4 printed now when the page has room for a few lines under it, else by the
// banner of a new page.
void showTitleLine4(std::string_view text) {
  HlBlock& b = hlBlock();
  HlSetTitleLine(4, text);
  b.headlen[1] = b.headlen[2] = 0;
  if (host::CMNGLB.linesleft >= 7) HlPrintTitles(false);
  else HlReserveLines(0);
}

void initialModel(host::WorkArea& wa, std::span<const int32_t> classes, int32_t nclass,
                  HlChiPair chi, int32_t df) {
  HlBlock& b = hlBlock();
  if (!b.bannered) HlReserveLines(0);
  host::PRTBLK(1);
  HlStartLine();
  HlPut("Backward Elimination (p = ");
  HlPutReal(b.pval, 4, 3);
  HlPut(") for DESIGN ");
  host::PSBI(b.ndesign);
  // With no classes left the model is the constant alone, so there is no effect list to print and
  // less room is reserved.
  if (nclass > 0) {
    HlPut(" with generating class ");
    HlPrintLine();
    host::PRTBLK(1);
    HlReserveLines(3);
    HlPrintEffectList(wa, classes, b.nfac, nclass, 2);
  } else {
    HlPut(" has no factors (constant only model)");
    HlPrintLine();
    HlReserveLines(2);
  }
  host::PRTBLK(1);
  chiLine(" Likelihood ratio chi square =", chi.lr, df);
  HlReserveLines(2);
  HlSeparatorLine();
}

void candidateLine(host::WorkArea& wa, const HlCandidate& c, bool first) {
  HlBlock& b = hlBlock();
  // h is the width of the name column and follows the page: 40 for a width of 80, 66 for a width
  // of 132.
  const int32_t h = (b.width - 80) / 2 + 40;
  if (first) {
    char head[kHlLineLength];
    int32_t len = 0;
    host::PSBSET(head, len);
    HlPut("If Deleted Simple Effect is");
    host::PSBX(h - 24);
    HlPut(" DF   L.R. Chisq Change");
    HlPut("    Prob");
    HlPut("  Iter");
    host::PSBEND();
    showTitleLine4({head, size_t(len)});
  }
  HlStartLine();
  host::PSBX(1);
  HlAppendEffectName(wa, c.effect, b.nfac);
  host::PSBEND();
  // The name is composed first and kept as a string, because its length decides how much fits
  // beside the figures and whether the rest must be wrapped.
  const std::string name(b.line, size_t(b.pos));
  host::PSBSET(b.tline, b.tpos);
  // At most h - 1 characters go on the line with the figures, 39 at a width of 80. The wrap after
  // the line is printed takes care of a longer name.
  host::PSBH(name, std::min<int32_t>(h - 1, int32_t(name.size())));
  host::PSBT(h + 1);
  HlPutInt(c.ddf, 6);
  host::PSBX(5);
  HlPutReal(c.dlr, 15, 3, b.eps);
  host::PSBX(2);
  HlPutReal(c.pdlr, 6, 4);
  HlPutInt(c.cycles, 6);
  host::PSBEND();
  host::PRTSTR(b.tline, b.tpos);
  HlReserveLines(1);
  if (int32_t(name.size()) > h - 1) HlWrapText(name, h, 4, h - 1);
}

void stepSummary(host::WorkArea& wa, int32_t s, const HlStep& step) {
  HlSetTitle("", 0);
  char head[16];
  int32_t len = 0;
  host::PSBSET(head, len);
  HlPut("Step ");
  host::PSBI(s);
  host::PSBEND();
  showTitleLine4({head, size_t(len)});
  HlStartLine();
  HlPut("  The best model has ");
  if (step.nbest > 0) {
    HlPut("generating class");
    HlPrintLine();
    host::PRTBLK(1);
    HlReserveLines(2);
    HlPrintEffectList(wa, step.best, hlBlock().nfac, step.nbest, 6);
  } else {
    HlPut("no factors (constant only model)");
    HlPrintLine();
    HlReserveLines(1);
  }
  host::PRTBLK(1);
  HlReserveLines(1);
  chiLine("  Likelihood ratio chi square =", step.chi.lr, step.df);
  HlReserveLines(1);
  HlSeparatorLine();
  HlSetTitle("", 0);
}

// classes, chi and df must be those from before the elimination, since they are printed as the
// starting model; the passes then follow from e.steps. The column heading goes out with the first
// candidate of a pass, so a pass without candidates prints its summary alone.
void printElimination(host::WorkArea& wa, std::span<const int32_t> classes, int32_t nclass,
                      HlChiPair chi, int32_t df, const HlElimination& e) {
  HlSetTitle("", 0);
  initialModel(wa, classes, nclass, chi, df);
  for (size_t s = 0; s < e.steps.size(); ++s) {
    const HlStep& step = e.steps[s];
    for (size_t k = 0; k < step.candidates.size(); ++k)
      candidateLine(wa, step.candidates[k], k == 0);
    stepSummary(wa, int32_t(s + 1), step);
  }
}

// The fit starts from the cell weights. Proportional fitting only multiplies cells, so a cell of
// weight 0 stays 0 in the result. The fitted table is also copied to the work area, where the
// residual plots read it.
void fitInto(host::WorkArea& wa, const HlFitContext& c, std::span<const int32_t> classes,
             int32_t nclass, HlModelFit& out) {
  out = HlFitModel(c, classes, nclass, HlCellWeights(wa));
  std::copy(out.fitted.begin(), out.fitted.end(), HlFitted(wa).begin());
}

void skipNote() {
  HlBlock& b = hlBlock();
  host::PRTBLK(1);
  HlPrintText(" Probability of Chi-square for the initial model is less than the criterion");
  HlStartLine();
  HlPut(" value of ");
  HlPutReal(b.pval, 5, 4);
  HlPut(" .   Backwards elimination will be skipped.");
  HlPrintLine();
  host::PRTBLK(1);
  HlReserveLines(4);
  HlSeparatorLine();
}

}  // namespace

void HlAnalyzeDesign(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  // A saturated model has work to do here only when backward elimination (method 2) is asked for.
  if (b.satur && b.method != 2) return;
  if (!cellWeightsLeaveData(wa)) return;
  const HlFitContext c = HlGroupFitContext(wa);
  auto cls = HlClasses(wa);
  // A separate copy is needed because cls views the work area, which later receives the final
  // model.
  std::vector<int32_t> classes(cls.begin(), cls.end());
  // For a saturated start no fit is run before the elimination, and the zero chi-squares and df
  // set here by default are that model's own statistics.
  HlModelFit fit;
  bool skipped = false;
  if (!b.satur) {
    fitInto(wa, c, classes, b.nclass, fit);
    // An initial model that already fits worse than the criterion is not reduced further: with
    // pval 0.05 and a probability of 0.03 the elimination is skipped. Setting the method to 0 also
    // makes the report below show the fit's own cycle count.
    if (b.method == 2 && b.pval > host::SIGCHI(fit.chi.lr, fit.df)) {
      b.method = 0;
      skipped = true;
    }
  }
  if (b.method == 2) {
    const std::vector<double> ones(size_t(b.ncells), 1.0);
    // A saturated model's candidates start from a table of ones, any other model's from the cell
    // weights. ones must outlive the call, since start only views it.
    std::span<const double> start = b.satur ? std::span<const double>(ones) : HlCellWeights(wa);
    const HlElimination e = HlBackwardEliminate(c, classes, b.nclass, fit.chi, fit.df, b.pval,
                                                b.maxsteps, start);
    // Print before the next lines replace the class list and b.nclass, or the starting model would
    // be shown as the final one.
    printElimination(wa, classes, b.nclass, fit.chi, fit.df, e);
    std::copy(e.classes.begin(), e.classes.end(), cls.begin());
    b.nclass = e.nclass;
    classes.assign(cls.begin(), cls.end());
    // A saturated start has had no fit yet, so its final model is fitted here whatever e.refit
    // says. Otherwise, without a refit, the earlier fit and its table stand.
    if (e.refit || b.satur) fitInto(wa, c, classes, b.nclass, fit);
  }
  HlFitReport r{fit.chi, fit.df, b.method != 0 ? 0 : fit.ipf.cycles, fit.ipf.maxdiff,
                fit.ipf.converged, fit.nzero, false};
  HlPrintFittedModel(wa, classes, b.nclass, r);
  if (fit.nzero > 0 && !b.satur) host::ERROR(13864, 1, 1);
  // The note waits until the fitted model has been printed, so it follows the results it explains.
  if (skipped) skipNote();
  if (!b.plany) return;
  // The test is on the final model's df rather than b.satur, because elimination may have left a
  // saturated start with a smaller model that does have residuals.
  if (fit.df == 0) {
    host::PRTBLK(3);
    HlPrintText("For a saturated model all residuals are zero.");
    HlPrintText("Therefore all residuals plots are skipped.");
    HlReserveLines(5);
    return;
  }
  auto obs = HlObserved(wa), fitted = HlFitted(wa);
  if (!b.cwgiven) return HlResidualPlots(wa, obs, fitted);
  // Structural zeros (fitted exactly 0) are left out of every plot.
  std::vector<double> o, f;
  // Both vectors grow together, so entry i of each belongs to the same cell: observed 5, 0, 3 with
  // fitted 4, 0, 4 gives o = 5, 3 and f = 4, 4.
  for (int32_t k = 0; k < b.ncells; ++k)
    if (fitted[k] != 0.0) {
      o.push_back(obs[k]);
      f.push_back(fitted[k]);
    }
  HlResidualPlots(wa, o, f);
}

}  // namespace hiloglinear
