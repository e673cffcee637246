// The report of one fitted hierarchical model: its classes, the fit's outcome, the table of
// observed and expected counts with residuals, and the goodness-of-fit statistics.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/blocks.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "host/prob.h"
#include "hiloglinear/command/hl_block.h"
#include "hiloglinear/fit/hl_model.h"
#include "hiloglinear/report/hl_listing.h"
#include "hiloglinear/report/hl_report.h"

namespace hiloglinear {

// Prints the report of one fitted model, working from counts and options already placed in the
// shared block and the work area. The span accessors turn the block's stored indexes into views of
// the current group's arrays, so writes through them change the group's data. HlPrintFittedModel
// drives the page: model heading, fit outcome, then the optional cell table and the chi-square
// tests. The cell table registers its headings as title lines, which page breaks reprint until the
// titles are cleared after the table.
std::span<double> HlObserved(host::WorkArea& wa) {
  return wa.f64s(host::Idx8{hlBlock().obsx}, hlBlock().ncells);
}
std::span<double> HlFitted(host::WorkArea& wa) {
  return wa.f64s(host::Idx8{hlBlock().fitx}, hlBlock().ncells);
}
std::span<double> HlCellWeights(host::WorkArea& wa) {
  return wa.f64s(host::Idx8{hlBlock().cwx}, hlBlock().ncells);
}
// Holds up to maxeff classes, each a row of nfac entries listing 1-based factor numbers, with 0
// ending a shorter class.
std::span<int32_t> HlClasses(host::WorkArea& wa) {
  return wa.i32s(host::Idx4{hlBlock().classx}, hlBlock().nfac * hlBlock().maxeff);
}

HlFitContext HlGroupFitContext(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  return {b.nfac, {b.nlev.data(), size_t(b.nfac)}, HlObserved(wa), static_cast<float>(b.conv),
          b.iterate, &wa};
}

namespace {

void frequencyHeader(bool narrow, bool pct) {
  HlBlock& b = hlBlock();
  HlSetTitle("Observed, Expected Frequencies and Residuals.", 45);
  host::PSBSET(b.tline, b.tpos);
  host::PSBX(6);
  HlPut(" Factor");
  host::PSBX(10);
  HlPut("Code");
  host::PSBX(12);
  if (!narrow) {
    if (b.prfreq) {
      HlPut(pct ? "OBS. count  & PCT." : "OBS. count");
      host::PSBX(3);
      HlPut(pct ? "EXP. count  & PCT." : "EXP. count");
      host::PSBX(3);
    }
    if (b.prresid) {
      host::PSBX(2);
      HlPut("Residual");
      host::PSBX(3);
      HlPut("Std. Resid.");
    }
  } else {
    if (b.prfreq) {
      HlPut("OBS count");
      host::PSBX(2);
      HlPut("EXP count");
    }
    if (b.prresid) {
      host::PSBX(2);
      HlPut("Residual ");
      HlPut(" Std Resid");
    }
  }
  host::PSBEND();
  HlSetTitleLine(4, {b.tline, size_t(b.tpos)});
  // A new page's banner prints the titles itself, so they are printed directly only when the table
  // starts on the current page.
  if (host::CMNGLB.linesleft < 11) HlReserveLines(0);
  else HlPrintTitles(true);
}

void percent(double value, double base) {
  host::PSBH(" (", 2);
  // Without a positive base there is no percentage to show.
  if (base > 0) {
    float p = static_cast<float>(100.0 * value / base);
    // The field is five columns wide with two decimals, so 100.00 would not fit; 40 out of 40 is
    // shown as 99.99.
    if (p >= 100.0f) p = 99.99f;
    HlPutReal(p, 5, 2);
  } else {
    HlPutReal(hlBlock().sysmis, 5, 2);
  }
  host::PSBH(")", 1);
}

void frequencyTable(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  // Widths below 89 get the narrow columns, 89 to 104 the wide ones without percentages, and 105
  // or more the wide ones with percentages.
  const bool narrow = b.width < 89, pct = b.width >= 105;
  frequencyHeader(narrow, pct);
  auto obs = HlObserved(wa), fit = HlFitted(wa), cw = HlCellWeights(wa);
  double base = b.nused;
  // Cells without a positive weight are listed below with an observed count of 0, so their counts
  // leave the percentage base too. With nused 200 and 20 cases in such cells, percentages are
  // taken of 180.
  if (pct && !b.satur && b.cwgiven && b.prfreq)
    for (int32_t k = 0; k < b.ncells; ++k)
      if (cw[k] <= 0) base -= obs[k];
  std::vector<int32_t> lv(b.nfac), prev(b.nfac, 0);
  const std::span<const int32_t> nlev(b.nlev.data(), size_t(b.nfac));
  for (int32_t k = 1; k <= b.ncells; ++k) {
    HlCellLevels(k, lv, b.nfac, nlev, false);
    // A saturated model ignores the cell weights, so each cell shows its stored count.
    const double w = b.satur ? 1.0 : cw[k - 1];
    const double o = w > 0 ? obs[k - 1] : 0.0, e = fit[k - 1];
    // The standardized residual is the raw one over the root of the expected count: 12 observed
    // and 9 expected give 3 and 1. A cell without a positive expected count gets 0, which avoids
    // dividing by zero.
    double r = o - e, s = e > 0 ? r / std::sqrt(e) : 0.0;
    if (std::fabs(r) <= b.eps) r = 0;
    if (std::fabs(s) <= b.eps) s = 0;
    // Finds the first factor whose level differs from the previous cell's, stopping at the last
    // factor. With three factors, going from levels 1,2,1 to 1,2,2 gives 3 and no outer rows;
    // going from 1,2,2 to 2,1,1 gives 1, hence a blank line and rows for factors 1 and 2.
    int32_t change = 1;
    if (k > 1)
      while (change < b.nfac && lv[change - 1] == prev[change - 1]) ++change;
    // Keeps a cell's rows on one page: at most a blank line, nfac - 1 outer rows and the row with
    // the figures.
    if (host::CMNGLB.linesleft <= b.nfac + 2) HlReserveLines(0);
    if (change == 1) host::PRTBLK(1);
    for (int32_t j = change; j <= b.nfac - 1; ++j) {
      HlStartLine();
      host::PSBX(j + 1);
      host::PSBH(HlFactorName(wa, j), 8);
      host::PSBX(8);
      host::PSBH(HlLevelLabel(wa, j, lv[j - 1]), 8);
      HlPrintLine();
    }
    HlStartLine();
    host::PSBX(b.nfac + 1);
    host::PSBH(HlFactorName(wa, b.nfac), 8);
    host::PSBX(8);
    host::PSBH(HlLevelLabel(wa, b.nfac, lv[b.nfac - 1]), 8);
    // Offsets the indent of nfac + 1, so the figures start after 38 columns whatever the number of
    // factors.
    host::PSBX(13 - b.nfac);
    if (b.prfreq) {
      HlPutReal(o, narrow ? 10 : 11, narrow ? 1 : 2);
      if (pct) percent(o, base);
      host::PSBX(narrow ? 1 : 2);
      HlPutReal(e, narrow ? 10 : 11, narrow ? 1 : 2);
      if (pct) percent(e, base);
      if (!narrow) host::PSBX(2);
    }
    if (b.prresid) {
      for (double v : {r, s}) {
        HlPutReal(v, narrow ? 10 : 11, narrow ? 2 : 3, b.eps);
        host::PSBX(narrow ? 1 : 3);
      }
    }
    if (host::CMNGLB.linesleft <= 1) HlReserveLines(0);
    HlPrintLine();
    HlReserveLines(1);
    // The page now holds table rows, so it no longer counts as fresh; HlSeparatorLine prints
    // nothing while this flag is set.
    b.bannered = false;
    prev = lv;
  }
}

void goodnessOfFit(HlChiPair chi, int32_t df, int32_t nzero) {
  HlBlock& b = hlBlock();
  double c[2] = {chi.lr, chi.pearson};
  // Each zero cell counted in nzero costs one degree of freedom, but never below 0: df 4 with
  // nzero 6 gives 0.
  const int32_t dfa = std::max(df - nzero, 0);
  HlPageBreakIfShort(5);
  host::PRTBLK(1);
  HlPrintText(" Goodness-of-fit test statistics");
  host::PRTBLK(1);
  for (int32_t m = 0; m < 2; ++m) {
    if (c[m] < b.eps) c[m] = 0;
    const float p = host::SIGCHI(c[m], df);
    HlStartLine();
    HlPut(m == 0 ? "    Likelihood ratio chi square =" : "             Pearson chi square =");
    HlPutReal(c[m], 12, 5);
    const bool adjusted = !b.satur && nzero != 0;
    HlPut(adjusted ? "  DF (UNADJUSTED) = " : "    DF = ");
    host::PSBI(df);
    HlPut("  P =");
    HlPutReal(p, 6, 3);
    HlPrintLine();
    if (adjusted) {
      HlStartLine();
      host::PSBX(45);
      HlPut("  DF (ADJUSTED)   = ");
      host::PSBI(dfa);
      HlPut("  P =");
      HlPutReal(host::SIGCHI(c[m], dfa), 6, 3);
      HlPrintLine();
    }
  }
  HlReserveLines(5);
  HlSeparatorLine();
}

}  // namespace

void HlPrintFittedModel(host::WorkArea& wa, std::span<const int32_t> classes, int32_t nclass,
                        HlFitReport r) {
  HlBlock& b = hlBlock();
  if (!b.bannered) HlReserveLines(0);
  host::PRTBLK(1);
  HlStartLine();
  // An iteration count of 0 selects the wording for a final model, so a caller reporting a DESIGN
  // must pass a nonzero count.
  if (r.iter != 0) {
    HlPut("DESIGN ");
    host::PSBI(b.ndesign);
  } else {
    HlPut("The final model");
  }
  if (nclass > 0) {
    HlPut(" has generating class");
    HlPrintLine();
    host::PRTBLK(1);
    HlReserveLines(3);
    HlPrintEffectList(wa, classes, b.nfac, nclass, 4);
  } else {
    HlPut(" has no factors (constant only model)");
    HlPrintLine();
    HlReserveLines(2);
    HlReserveLines(0);
  }
  if (b.satur && r.deltanote) {
    host::DSPLCK(1, 4);
    host::PRTBLK(1);
    HlStartLine();
    HlPut(" Note: For saturated models ");
    HlPutReal(b.delta, 6, 3);
    HlPut(" has been added to all observed cells.");
    HlPrintLine();
    HlPrintText(" This value may be changed by using the CRITERIA = DELTA subcommand.");
    HlPrintText(" ");
    HlReserveLines(4);
  }
  host::PRTBLK(1);
  HlStartLine();
  HlPut("The Iterative Proportional Fit algorithm");
  if (r.converged) {
    HlPut(" converged at iteration ");
    host::PSBI(r.iter);
  } else {
    HlPut(" did not converge in ");
    host::PSBI(r.iter);
    HlPut(" iterations");
  }
  HlPut(".");
  HlPrintLine();
  HlStartLine();
  HlPut("The maximum difference between observed and fitted marginal totals is ");
  HlPutReal(r.maxdiff, 8, 3);
  HlPrintLine();
  HlStartLine();
  HlPut("and the convergence criterion is ");
  HlPutReal(b.conv, 8, 3);
  HlPrintLine();
  HlReserveLines(4);
  HlSeparatorLine();
  if (b.prfreq || b.prresid) {
    frequencyTable(wa);
    HlSeparatorLine();
    // Empties all title lines, so later page breaks do not repeat the table's headings.
    HlSetTitle("", 0);
  }
  goodnessOfFit(r.chi, r.df, r.nzero);
}

}  // namespace hiloglinear
