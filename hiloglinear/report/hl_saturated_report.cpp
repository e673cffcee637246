// The saturated model's report: its fit with DELTA, the tests that K-way (and higher order)
// effects are zero, the partial associations and the parameter estimates.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "host/prob.h"
#include "hiloglinear/command/hl_block.h"
#include "hiloglinear/fit/hl_analysis.h"
#include "hiloglinear/fit/hl_model.h"
#include "hiloglinear/report/hl_listing.h"
#include "hiloglinear/report/hl_report.h"

namespace hiloglinear {

namespace {

// DELTA on the observed cells for a while; the cells are put back exactly as they were, so
// later designs see the same table whatever the weights' fractions.
class DeltaAdded {
 public:
  // Saves the cells, adds DELTA and sets deltaon. When DELTA is 0 or already on, it changes
  // nothing and leaves saved_ empty, which tells the destructor that there is nothing to undo.
  explicit DeltaAdded(host::WorkArea& wa) : cells_(HlObserved(wa)) {
    HlBlock& b = hlBlock();
    if (b.delta == 0 || b.deltaon) return;
    saved_.assign(cells_.begin(), cells_.end());
    for (double& x : cells_) x += b.delta;
    b.deltaon = true;
  }
  ~DeltaAdded() {
    if (saved_.empty()) return;
    std::copy(saved_.begin(), saved_.end(), cells_.begin());
    hlBlock().deltaon = false;
  }
  // A copy would restore the cells and clear deltaon a second time, possibly while another holder
  // still relies on them.
  DeltaAdded(const DeltaAdded&) = delete;
  DeltaAdded& operator=(const DeltaAdded&) = delete;

 private:
  std::span<double> cells_;
  std::vector<double> saved_;
};

void testHeading(bool higher) {
  HlBlock& b = hlBlock();
  // Asks for room for the heading together with the nfac rows that follow it.
  HlPageBreakIfShort(b.nfac + 6);
  host::PRTBLK(1);
  HlPrintText(higher ? "Tests that K-way and higher order effects are zero."
                     : "Tests that K-way effects are zero.");
  host::PRTBLK(1);
  HlPrintText(
      "         K     DF   L.R. Chisq    Prob  Pearson Chisq    Prob   Iteration");
  host::PRTBLK(1);
  HlReserveLines(5);
}

void testLine(int32_t k, HlChiPair chi, int32_t df, int32_t iter, bool converged) {
  HlBlock& b = hlBlock();
  HlStartLine();
  HlPutInt(k, 10);
  HlPutInt(df, 7);
  for (double c : {chi.lr, chi.pearson}) {
    // Tiny values, and slightly negative ones left by subtracting two fits, are shown and tested
    // as 0.
    if (c < b.eps) c = 0;
    HlPutReal(c, 13, 3, b.eps);
    host::PSBX(2);
    HlPutReal(host::SIGCHI(c, df), 6, 4);
    host::PSBX(2);
  }
  // Both branches fill ten columns; a fit that did not converge shows NA in place of its iteration
  // count.
  if (converged) HlPutInt(iter, 10);
  else HlPut("        NA");
  HlPrintLine();
  HlReserveLines(1);
}

// Prints one row per partial association, using the order fits already computed by the caller. The
// titles are registered first, so that page breaks within the list repeat them.
void partialAssociations(host::WorkArea& wa, const HlFitContext& c,
                         const std::vector<HlModelFit>& orders) {
  HlBlock& b = hlBlock();
  HlSetTitle("Tests of PARTIAL associations.", 30);
  HlSetTitleLine(4, "  Effect Name      " + std::string(30, ' ') +
                        "DF  Partial Chisq    Prob  Iter");
  // On a fresh page the titles go straight under the banner; otherwise a new page is started, and
  // its banner prints them.
  if (b.bannered) {
    HlPrintTitles(true);
  } else {
    HlReserveLines(0);
    host::PRTBLK(1);
    HlReserveLines(1);
  }
  for (const HlPartial& p : HlPartialAssociations(c, orders, b.eps)) {
    HlStartLine();
    HlPut("  ");
    HlAppendEffectName(wa, p.effect, b.nfac);
    host::PSBEND();
    // The name is composed in b.line only to capture it as a string, including its two leading
    // blanks. The row itself is then built in tline, where the name may take 44 columns before the
    // figures start.
    const std::string name(b.line, size_t(b.pos));
    host::PSBSET(b.tline, b.tpos);
    host::PSBH(name, std::min<int32_t>(44, int32_t(name.size())));
    host::PSBT(46);
    HlPutInt(p.df, 6);
    HlPutReal(p.chisq, 15, 3, b.eps);
    host::PSBX(2);
    HlPutReal(p.p, 6, 4);
    HlPutInt(p.cycles, 6);
    host::PSBEND();
    host::PRTSTR(b.tline, b.tpos);
    HlReserveLines(1);
    if (name.size() > 44) HlWrapText(name, 45, 4, 44);
  }
  HlSetTitle("", 0);
  HlSeparatorLine();
}

// The rows of one effect's estimates, numbered 1.., in panels of columns as wide as the page.
void printMatrix(const std::vector<HlEstimate>& rows, std::string_view effectName) {
  HlBlock& b = hlBlock();
  for (int32_t k = 1; k < 4; ++k) {
    std::memset(b.heads[k], ' ', kHlLineLength - 1);
    b.headlen[k] = 0;
    b.headcont[k] = false;
  }
  if (!effectName.empty()) HlSetTitleLine(2, " " + std::string(effectName));
  const int32_t cw = std::max(1, std::abs(b.estw)), lw = 10;
  const int32_t linew = std::min(b.width, 120);
  // One less than the number of estimate columns in a panel. With width 60 and column width 12, 50
  // / 12 = 4 columns fit, so c is 3 and the panels hold columns 1 to 4 and then 5.
  const int32_t c = (linew - lw) / cw - 1;
  static constexpr std::string_view kHeads[5] = {"      Coeff.", "   Std. Err.", "     Z-Value",
                                                 " Lower 95 CI", " Upper 95 CI"};
  const int32_t hw = std::min(cw, 12);
  if (host::CMNGLB.linesleft < 10) HlReserveLines(0);
  else HlPrintTitles(false);
  for (int32_t a = 1; a <= 5; a += c + 1) {
    const int32_t last = std::min(a + c, 5);
    std::string head = " Parameter";
    // Headings have at most 12 characters, so wider columns are padded on the left and narrower
    // ones cut the heading short.
    for (int32_t j = a; j <= last; ++j) head += std::string(cw - hw, ' ') + std::string(kHeads[j - 1].substr(0, hw));
    HlSetTitleLine(4, head);
    if (host::CMNGLB.linesleft > 5) {
      host::PRTBLK(1);
      host::PRTSTR(b.heads[3], b.headlen[3]);
      host::PRTBLK(1);
      HlReserveLines(3);
      b.bannered = false;
    } else {
      HlReserveLines(0);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      const HlEstimate& e = rows[i];
      // An effect estimate that is not defined still shows its coefficient, with the
      // system-missing value in the other four columns.
      const double cols[5] = {e.coef, e.defined ? e.se : b.sysmis, e.defined ? e.z : b.sysmis,
                              e.defined ? e.lower : b.sysmis, e.defined ? e.upper : b.sysmis};
      HlStartLine();
      host::PSBX(1);
      HlPutInt(int32_t(i + 1), 8);
      host::PSBX(2);
      for (int32_t j = a; j <= last; ++j) {
        double x = cols[j - 1];
        // The missing value is tested first, so it can never be turned into a 0.
        if (x != b.sysmis && std::abs(x) <= b.eps) x = 0;
        host::PSBX(1);
        // The first column of each panel gets 10 decimals and the others 5, whichever statistics
        // they hold.
        HlPutReal(x, cw - 1, j == a ? 10 : 5);
      }
      if (host::CMNGLB.linesleft <= 1) HlReserveLines(0);
      HlPrintLine();
      HlReserveLines(1);
      b.bannered = false;
    }
  }
  // Drops the effect name and panel heading, so they cannot reappear above the next effect or a
  // later report.
  b.headlen[1] = b.headlen[2] = b.headlen[3] = 0;
}

void deltaNote(double delta) {
  host::DSPLCK(1, 4);
  host::PRTBLK(1);
  HlStartLine();
  HlPut(" Note: For saturated models ");
  HlPutReal(delta, 6, 3);
  HlPut(" has been added to all observed cells.");
  HlPrintLine();
  HlPrintText(" This value may be changed by using the CRITERIA = DELTA subcommand.");
  HlPrintText(" ");
}

void saturatedEstimates(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  auto obs = HlObserved(wa), cw = HlCellWeights(wa);
  bool zero = false;
  // One cell with a zero count or zero weight is enough to suppress all estimates. The caller has
  // DELTA added at this point, so an empty cell still counts as zero only when DELTA is 0.
  for (int32_t k = 0; k < b.ncells; ++k) zero = zero || obs[k] == 0.0 || cw[k] == 0.0;
  if (b.satur && !zero) {
    if (host::CMNGLB.linesleft < 16) HlReserveLines(0);
    host::PRTBLK(1);
    HlPrintText(" ");
    deltaNote(b.delta);
    host::LINECT(6);
  }
  HlSetTitle("Estimates for Parameters.", 25);
  bool first = true;
  const std::span<const int32_t> nlev(b.nlev.data(), size_t(b.nfac));
  // Effects are listed from the highest order down: the nfac-way effect first, the single factors
  // last.
  for (int32_t r = b.nfac; r >= 1; --r) {
    int32_t n = 0;
    const std::vector<int32_t> effects = HlOrderClasses(b.nfac, r, n);
    if (n == 0) break;
    for (int32_t e = 0; e < n; ++e) {
      const std::span<const int32_t> effect(effects.data() + size_t(e) * b.nfac, size_t(b.nfac));
      HlStartLine();
      HlAppendEffectName(wa, effect, b.nfac);
      host::PSBEND();
      const std::string name(b.line, size_t(b.pos));
      if (zero) continue;
      const auto rows = HlEffectEstimates(nlev, b.nfac, effect, obs, static_cast<float>(b.delta));
      if (first) {
        // With fewer than 10 lines left, nothing is printed here, because printMatrix starts a new
        // page whose banner prints the title.
        if (host::CMNGLB.linesleft >= 10) HlPrintTitles(true);
        first = false;
      }
      printMatrix(rows, name);
    }
  }
  HlSetTitle("", 0);
  HlSeparatorLine();
  if (zero) {
    host::DSPLCK(1, 4);
    host::PRTBLK(1);
    HlPrintText(" Values of zero have been encountered in the cell table.");
    HlPrintText(" Printing of parameter estimates will be skipped.");
    HlPrintText(" ");
    host::LINECT(4);
  }
}

}  // namespace

// Runs the whole saturated report in a fixed order. DELTA is in the cells only within the two
// inner scopes, for the model report and for the estimates; the tests between them use the counts
// as they stood on entry.
void HlSaturatedTests(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  auto obs = HlObserved(wa), fit = HlFitted(wa);
  const std::span<int32_t> cls = HlClasses(wa);
  {
    DeltaAdded delta(wa);
    // A saturated model reproduces its table, so the fitted counts are copied from the observed
    // ones without any fitting.
    std::copy(obs.begin(), obs.end(), fit.begin());
    const std::vector<int32_t> classes(cls.begin(), cls.end());
    // The iteration count 1 makes the report name the DESIGN, and the final true asks for the note
    // on DELTA. The chi-squares and degrees of freedom are all 0.
    HlPrintFittedModel(wa, classes, b.nclass, {{}, 0, 1, 0.0, true, 0, true});
  }
  // Copied again now that the cells are restored, so that DELTA does not stay in the fitted
  // counts.
  std::copy(obs.begin(), obs.end(), fit.begin());
  if (host::CMNGLB.linesleft < 18) HlReserveLines(0);
  testHeading(true);
  const HlFitContext c = HlGroupFitContext(wa);
  const std::vector<HlModelFit> orders = HlOrderFits(c);
  int32_t zeros = 0;
  for (int32_t j = 1; j <= b.nfac; ++j) {
    const HlModelFit& m = orders[size_t(j - 1)];
    zeros = std::max(zeros, m.nzero);
    // The first fit belongs to the highest order: with three factors, j = 1, 2, 3 print as K = 3,
    // 2, 1.
    testLine(b.nfac - j + 1, m.chi, m.df, m.ipf.cycles, m.ipf.converged);
  }
  HlSeparatorLine();
  testHeading(false);
  const HlIpfResult& none = orders.back().ipf;
  for (int32_t k = 1; k <= b.nfac; ++k) {
    const int32_t j = b.nfac - k + 1;
    const HlModelFit& m = orders[size_t(j - 1)];
    HlChiPair chi = m.chi;
    int32_t df = m.df;
    if (j > 1) {
      const HlModelFit& p = orders[size_t(j - 2)];
      // The test for exactly K-way effects is the difference between neighbouring fits. With three
      // factors and K = 2, a chi-square of 10.5 on 4 degrees of freedom less 2.5 on 1 gives 8.0 on
      // 3. For the highest K there is no earlier fit, so its values stand unchanged.
      chi = {m.chi.lr - p.chi.lr, m.chi.pearson - p.chi.pearson};
      df -= p.df;
    }
    // Every row of this table shows the iteration count and convergence of the last order fit, not
    // those of the fits being subtracted.
    testLine(k, chi, df, none.cycles, none.converged);
  }
  if (zeros > 0) host::ERROR(13865, 1, 1);
  if (b.prassoc && b.nfac > 1) partialAssociations(wa, c, orders);
  // Replaces the class table with the single class of all factors, for example 1, 2, 3 followed by
  // zeros.
  std::fill(cls.begin(), cls.end(), 0);
  for (int32_t f = 0; f < b.nfac; ++f) cls[size_t(f)] = f + 1;
  {
    DeltaAdded delta(wa);
    if (!b.noest) saturatedEstimates(wa);
  }
  // The fitted counts equal the observed ones, so a request for residual plots is answered with a
  // message.
  if (b.plany) {
    host::PRTBLK(3);
    HlPrintText("For a saturated model all residuals are zero.");
    HlPrintText("Therefore all residuals plots are skipped.");
    HlReserveLines(5);
  }
}

}  // namespace hiloglinear
