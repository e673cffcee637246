// The table of observed and expected frequencies with residuals, the goodness-of-fit block
// and, for a logit model, the analysis of dispersion and the measures of association.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "host/editing.h"
#include "host/errors.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_listing.h"
#include "loglinear/report/ll_print.h"
#include "loglinear/report/ll_reports.h"

namespace loglinear {

// Prints the table of observed and fitted counts with residuals, then the goodness of fit and,
// with several populations, how much of the response's dispersion the model accounts for. A pass
// over the cells writes counts, residuals or both; a narrow listing that wants both takes two
// passes, and a fit that did not converge ends after the table. The cells are read from the work
// area in table order, so cell k, from 0, belongs to population k % ncellby. The passes and blocks
// compose in the line buffers of the shared command block, so a line has to be printed before the
// next is begun.
LlDispersion LlDispersionOf(std::span<const double> obs, std::span<const double> cwt,
                            std::span<const double> fitted, std::span<const double> margx,
                            std::span<const double> margby, int32_t ncellby, double eps) {
  LlDispersion d;
  double n = 0.0, entropySum = 0.0, concentrationSum = 0.0;
  for (size_t k = 0; k < obs.size(); ++k) {
    const bool structural = !cwt.empty() && cwt[k] <= eps;
    n += structural ? 0.0 : obs[k];
    const double t = margby[k % static_cast<size_t>(ncellby)];
    const double p = t > 0.0 ? fitted[k] / t : 0.0;  // the uncapped share, not the printed one
    // A share of 0 adds nothing: p ln p tends to 0, but the logarithm itself would be infinite.
    if (p > 0.0) entropySum += fitted[k] * std::log(p);
    concentrationSum += fitted[k] * p;
  }
  double sumPlnP = 0.0, sumP2 = 0.0;
  for (const double m : margx) {
    const double p = n > 0.0 ? m / n : 0.0;
    if (p > 0.0) sumPlnP += p * std::log(p);
    sumP2 += p * p;
  }
  d.total = n;
  // Both totals come from the response shares alone, ignoring the populations. Two response cells
  // with fitted totals 5 and 5 and n = 10 give an entropy of 10 ln 2 = 6.931 and a concentration
  // of 10(1 - 0.5) = 5.
  d.entropy = -n * sumPlnP;
  d.concentration = n * (1.0 - sumP2);
  d.entropyResidual = -entropySum;
  d.concentrationResidual = n - concentrationSum;
  d.entropyModel = d.entropy - d.entropyResidual;
  d.concentrationModel = d.concentration - d.concentrationResidual;
  // Truncated as the listing shows it; clamped where the product leaves the integers.
  const double df = static_cast<double>(margx.size() - 1) * (n - 1.0);
  d.df = static_cast<int32_t>(std::clamp(df, -2147483647.0, 2147483647.0));
  return d;
}

namespace {

double shown(double x) {
  const LlBlock& b = llBlock();
  // The missing value passes through unchanged, so that it still prints as missing.
  return x != b.sysmis && std::abs(x) <= b.eps ? 0.0 : x;
}

void blankLine() {
  host::PRTBLK(1);
  LlReserveLines(1);
}

void residualTitles(bool secondPass) {
  host::PSBX(secondPass ? 15 : 4);
  LlText("Residual   ");
  LlText("Std. Resid.   ");
  LlText("Adj. Resid.");
}

// One pass over the cells: counts and percents (counts), the residual columns (residuals),
// or both; the second pass of a narrow table holds the residuals alone. A fit that did not
// converge has no adjusted residuals (nor the covariance they need): they print as missing.
void frequencyPass(host::WorkArea& wa, bool counts, bool residuals, bool secondPass,
                   bool converged) {
  LlBlock& b = llBlock();
  const int32_t ncell = b.ncell2;
  if (!secondPass) {
    LlSetTitle("Observed, Expected Frequencies and Residuals", 44);
    host::PSBSET(b.line2, b.line2len);
    LlText("       Factor");
    LlText("          Code");
    host::PSBX(13);
    if (counts) {
      LlText(" OBS. count & PCT.");
      host::PSBX(3);
      LlText("EXP. count & PCT.");
      host::PSBX(2);
    }
    if (residuals && !(b.narrow && counts)) residualTitles(false);
    host::PSBEND();
  } else {
    // The header keeps its factor and code titles; the residual titles follow them.
    host::PSBSET(b.line2, b.line2len);
    LlText("       Factor          Code");
    residualTitles(true);
    host::PSBEND();
  }
  // The header line is copied only once its titles are complete, and before any titles are
  // printed.
  std::copy_n(b.line2, kLlLineLength, b.lines[3]);
  b.linelens[3] = b.line2len;
  if (host::DSPLRM(1) < 11) LlReserveLines(0);
  else LlPrintTitles(true);

  const auto obs = wa.f64s(host::Idx8{b.ixobs}, ncell);
  const auto fitted = wa.f64s(host::Idx8{b.ixexp}, ncell);
  const auto adjres = wa.f64s(host::Idx8{b.ixadjres}, ncell);
  const auto margby = wa.f64s(host::Idx8{b.ixmargby}, b.ncellby);
  const auto cwt = b.cweight ? wa.f64s(host::Idx8{b.ixcwt}, ncell) : std::span<double>{};
  std::array<int32_t, kLlMaxFactors> levels{}, previous{};
  for (int32_t k = 1; k <= ncell; ++k) {
    host::ATNJMP(wa);
    const auto c = static_cast<size_t>(k - 1);
    LlCellLevels(k, levels, false);
    // Without cell weights the weight of 1 stands in, which is above any small eps, so no cell
    // counts as structural.
    const double w = cwt.empty() ? 1.0 : cwt[c];
    const bool structural = w <= b.eps;
    const double o = structural ? 0.0 : obs[c];
    const double e = fitted[c];
    // A structural zero is not part of the model: it has no residual of any kind.
    const double r = structural ? b.sysmis : o - e;
    // Observed 12 against fitted 9 gives 3 / sqrt(9) = 1; a fitted count of 0 gives 0 instead of a
    // division by zero.
    const double s = structural ? b.sysmis : e > 0.0 ? r / std::sqrt(e) : 0.0;
    const double a = structural || !converged ? b.sysmis : adjres[c];
    const double t = margby[c % static_cast<size_t>(b.ncellby)];
    // Both percentages are taken of the population's fitted total.
    const double po = t > 0.0 ? 100.0 * o / t : 0.0, pe = t > 0.0 ? 100.0 * e / t : 0.0;

    // Finds the first factor whose level differs from the cell before; only factors from there to
    // the last but one get heading lines. With three factors, going from levels 1 1 2 to 1 2 1
    // repeats factor 2 alone, while a change in factor 1 prints a blank line and factors 1 and 2.
    int32_t first = 1;
    if (k > 1)
      while (first < b.nfac && levels[static_cast<size_t>(first - 1)] ==
                                   previous[static_cast<size_t>(first - 1)])
        ++first;
    // A cell takes at most nfac + 1 lines: a blank, nfac - 1 headings and its own. The test comes
    // before the first of them so that headings stay with their cell.
    if (host::DSPLRM(1) <= b.nfac + 2) LlReserveLines(0);
    if (first < b.nfac) {
      if (first == 1) blankLine();
      for (int32_t j = first; j < b.nfac; ++j) {
        host::PSBSET(b.line, b.linelen);
        host::PSBX(j + 1);
        host::PSBH(LlFactorName(wa, j), 8);
        host::PSBX(8);
        host::PSBH(LlLevelLabel(wa, j, levels[static_cast<size_t>(j - 1)]), 8);
        LlPrintLine();
        LlReserveLines(1);
      }
    }
    host::PSBSET(b.line, b.linelen);
    host::PSBX(b.nfac + 1);
    host::PSBH(LlFactorName(wa, b.nfac), 8);
    host::PSBX(8);
    host::PSBH(LlLevelLabel(wa, b.nfac, levels[static_cast<size_t>(b.nfac - 1)]), 8);
    // Together with the indent of nfac + 1 this makes 14 columns, so the figures line up whatever
    // the number of factors.
    host::PSBX(13 - b.nfac);
    if (counts) {
      for (const auto [count, percent] : {std::array{o, po}, std::array{e, pe}}) {
        LlNumber(shown(count), 12, 2, b.eps);
        LlText(" (");
        // The cap keeps the percentage within its 5 columns, as 100.00 would need 6.
        LlNumber(std::min(percent, 99.99), 5, 2, b.eps);
        LlText(")");
      }
    }
    if (residuals && !(b.narrow && counts)) {
      // Aligns the figures with the second pass's titles: 38 - 2 + 1 + 13 = 50, the column where
      // the title Residual ends (27 + 15 + 8).
      if (secondPass) b.linelen -= 2;
      for (const double v : {r, s, a}) {
        LlText(" ");
        LlNumber(shown(v), 13, 4, b.eps);
      }
    }
    if (host::DSPLRM(1) <= 1) LlReserveLines(0);
    LlPrintLine();
    LlReserveLines(1);
    previous = levels;
  }
  // Cuts the header back to its factor and code titles, which take 27 columns.
  b.line2len = 27;
}

void dispersionBlock(const LlDispersion& d) {
  LlBlock& b = llBlock();
  // The block is 10 lines with its blank ones; this number and the one reserved at its end must
  // follow any change to the lines printed.
  LlPageBreakIfShort(10);
  host::PRTBLK(1);
  LlLineOf(" Analysis of Dispersion");
  host::PRTBLK(1);
  host::PSBSET(b.line, b.linelen);
  host::PSBX(35);
  LlText("Dispersion");
  LlPrintLine();
  LlLineOf("   Source of Variation       Entropy  Concentration      DF");
  host::PRTBLK(1);
  const std::array<std::string_view, 3> rows = {"      Due to Model    ", "      Due to Residual ",
                                                "      Total           "};
  const std::array<double, 3> h = {d.entropyModel, d.entropyResidual, d.entropy};
  const std::array<double, 3> c = {d.concentrationModel, d.concentrationResidual, d.concentration};
  for (size_t i = 0; i < 3; ++i) {
    host::PSBSET(b.line, b.linelen);
    LlText(rows[i]);
    LlNumber(h[i], 14, 3, b.eps);
    LlNumber(c[i], 15, 3, 0.0);
    if (i == 2) {
      // The column is noted before the 8 blanks extend the line, and the number is then written
      // over them.
      const int32_t at = b.linelen + 1;
      host::PSBX(8);
      host::ENCDIC(d.df, b.line, at, 8);
    }
    LlPrintLine();
  }
  host::PRTBLK(1);
  LlReserveLines(10);
  LlSeparatorLine();

  LlPageBreakIfShort(6);
  host::PRTBLK(1);
  LlLineOf(" Measures of Association");
  host::PRTBLK(1);
  // The model's share of the total: 10 out of 50 gives 0.2. A total of 0, as when every count
  // falls in one response cell, has no share and prints as missing.
  const auto ratio = [&](double num, double den) { return den > 0.0 ? num / den : b.sysmis; };
  host::PSBSET(b.line, b.linelen);
  LlText("          Entropy = ");
  LlNumber(ratio(d.entropyModel, d.entropy), 9, 6, 0.0);
  LlPrintLine();
  host::PSBSET(b.line, b.linelen);
  LlText("    Concentration = ");
  LlNumber(ratio(d.concentrationModel, d.concentration), 9, 6, 0.0);
  LlPrintLine();
  host::PRTBLK(1);
  LlReserveLines(6);
  LlSeparatorLine();
}

}  // namespace

void LlPrintFrequencyReport(host::WorkArea& wa, std::array<double, 2> chisq, int32_t df,
                            bool converged, bool zeros) {
  LlBlock& b = llBlock();
  const bool table = b.prfreq || b.prresid;
  if (!table && !converged) return;
  if (table) {
    frequencyPass(wa, b.prfreq, b.prresid, false, converged);
    // The first pass has left the residuals out under the same condition, so they appear exactly
    // once.
    if (b.narrow && b.prfreq && b.prresid) frequencyPass(wa, false, true, true, converged);
    // Everything below rests on a converged fit.
    if (!converged) return;
    LlSeparatorLine();
    LlSetTitle("", 0);
  }
  LlPrintGoodnessOfFit(chisq, df, converged, zeros);
  if (table && b.ncellby > 1) {
    const int32_t ncell = b.ncell2;
    dispersionBlock(LlDispersionOf(
        wa.f64s(host::Idx8{b.ixobs}, ncell),
        b.cweight ? wa.f64s(host::Idx8{b.ixcwt}, ncell) : std::span<double>{},
        wa.f64s(host::Idx8{b.ixexp}, ncell), wa.f64s(host::Idx8{b.ixmargx}, b.ncellx),
        wa.f64s(host::Idx8{b.ixmargby}, b.ncellby), b.ncellby, b.eps));
  }
}

}  // namespace loglinear
