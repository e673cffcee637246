// Goodness of fit, parameter estimates and their covariance and correlation.
#include "loglinear/report/ll_reports.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "host/editing.h"
#include "host/errors.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "host/prob.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_listing.h"
#include "loglinear/report/ll_print.h"

namespace loglinear {

namespace {

// Edits the fit statistics, the estimates and their covariances into listing lines through the
// shared block. LlPrintEstimates fills a five-column table per effect and hands it to
// LlPrintMatrix, which cuts it into panels that fit the page width; LlPrintCovCorr pages its
// square matrix by itself. Both reports read the covariance as a packed lower triangle and watch
// the lines left on the page before each row. Tiny values are shown as 0, while sysmis passes
// through unchanged.
double shown(double x) {
  const LlBlock& b = llBlock();
  return x != b.sysmis && std::abs(x) <= b.eps ? 0.0 : x;
}

}  // namespace

void LlPrintGoodnessOfFit(std::array<double, 2> chisq, int32_t df, bool converged, bool zeros) {
  if (!converged) return;
  LlBlock& b = llBlock();
  std::array<double, 2> p{};
  for (size_t k = 0; k < 2; ++k) {
    // Also lifts a slightly negative statistic to 0 before SIGCHI gets it.
    if (chisq[k] < b.eps) chisq[k] = 0.0;
    p[k] = host::SIGCHI(chisq[k], df);
  }
  if (zeros) host::ERROR(12759, 1, 1);
  // Six lines: three blank ones, the heading and two statistics, the same count LlReserveLines
  // gets below.
  LlPageBreakIfShort(6);
  host::PRTBLK(1);
  LlLineOf(" Goodness-of-Fit test statistics");
  host::PRTBLK(1);
  for (size_t k = 0; k < 2; ++k) {
    host::PSBSET(b.line, b.linelen);
    LlText(k == 0 ? "    Likelihood Ratio Chi Square =" : "             Pearson Chi Square =");
    LlNumber(chisq[k], 12, 5, b.eps);
    LlText("    DF = ");
    host::PSBI(df);
    LlText("  P =");
    LlNumber(p[k], 6, 3, b.eps);
    LlPrintLine();
  }
  host::PRTBLK(1);
  LlReserveLines(6);
  LlSeparatorLine();
}

namespace {

// Rows 1..nrows of the column-major matrix m (leading dimension ld) in panels of columns,
// rows numbered i - rowbase - 1, under the registered title and the subtitle text.
void LlPrintMatrix(std::span<const double> m, int32_t ld, int32_t nrows, int32_t ncols,
                   int32_t rowbase, std::string_view colheads, int32_t headw,
                   std::string_view rowtitle, std::string_view subtitle, int32_t colwidth) {
  LlBlock& b = llBlock();
  // Heads left by an earlier report would otherwise remain; lines[0] is not touched.
  for (int32_t k = 1; k < 4; ++k) {
    b.linelens[static_cast<size_t>(k)] = 0;
    b.lineflag[static_cast<size_t>(k)] = false;
  }
  if (!subtitle.empty()) {
    host::PSBSET(b.lines[1], b.linelens[1]);
    LlText(" ");
    LlText(subtitle);
    host::PSBEND();
  }
  const int32_t cw = std::max(std::abs(colwidth), 1);
  const int32_t width = b.narrow ? 80 : 120;
  const int32_t lw = std::min(b.eight + 2, 20);
  // Columns per panel beyond the first: on an 80-character page with lw 10 and cw 12, 70 / 12 - 1
  // = 4, so a panel holds five.
  const int32_t c = (width - lw) / cw - 1;
  const int32_t hw = std::min(cw, headw);
  if (host::DSPLRM(1) < 10) LlReserveLines(0);
  else LlPrintTitles(false);
  for (int32_t a = 1; a <= ncols; a += c + 1) {
    const int32_t last = std::min(a + c, ncols);
    host::PSBSET(b.lines[3], b.linelens[3]);
    LlText(" ");
    LlText(rowtitle.substr(0, static_cast<size_t>(lw)));
    host::PSBX(lw - static_cast<int32_t>(std::min<size_t>(rowtitle.size(), static_cast<size_t>(lw))));
    for (int32_t j = a; j <= last; ++j) {
      // Blanks before the head right-justify it over its column. Head j starts at (j - 1) * headw,
      // so the third of width 12 starts at offset 24.
      host::PSBX(cw - hw);
      LlText(colheads.substr(static_cast<size_t>((j - 1) * headw), static_cast<size_t>(hw)));
    }
    host::PSBEND();
    if (host::DSPLRM(1) > 5) {
      host::PRTBLK(1);
      host::PRTSTR(b.lines[3], b.linelens[3]);
      host::PRTBLK(1);
      LlReserveLines(3);
      b.newpage = false;
    } else {
      LlReserveLines(0);
    }
    for (int32_t i = 1; i <= nrows; ++i) {
      host::PSBSET(b.line, b.linelen);
      LlText(" ");
      const int32_t at = b.linelen + 1;
      host::PSBX(b.eight);
      host::ENCDIC(i - rowbase - 1, b.line, at, b.eight);
      host::PSBX(2);
      for (int32_t j = a; j <= last; ++j) {
        LlText(" ");
        // One blank plus cw - 1 characters make up the column. Ten decimals go to the first column
        // of each panel, not just to column 1.
        LlNumber(shown(m[static_cast<size_t>(j - 1) * ld + (i - 1)]), cw - 1, j == a ? 10 : 5, 0.0);
      }
      if (host::DSPLRM(1) < 1) LlReserveLines(0);
      LlPrintLine();
      LlReserveLines(1);
    }
  }
  for (int32_t k = 1; k < 4; ++k) b.linelens[static_cast<size_t>(k)] = 0;
}

}  // namespace

void LlPrintEstimates(host::WorkArea& wa, std::span<const double> beta, std::span<const double> cov,
                      std::span<double> table, bool skip) {
  LlBlock& b = llBlock();
  LlSetTitle("Estimates for Parameters", 24);
  bool firstflag = true, warnflag = false;
  constexpr std::string_view heads =
      "     Coeff.    Std. Err.     Z-Value Lower 95 CI Upper 95 CI";
  // Widened from single precision, so it is slightly above 1.96 and the bounds carry that
  // difference.
  const double z95 = static_cast<double>(1.96f);
  const int32_t rows = std::max(b.maxest, 1);
  const std::span<double> t = table.first(static_cast<size_t>(5 * rows));
  const auto first = wa.vec1i(host::Idx4{b.ixefc}, std::max(b.neff, 1));
  const auto count = wa.vec1i(host::Idx4{b.ixefd}, std::max(b.neff, 1));
  for (int32_t e = 1; e <= b.neff; ++e) {
    const int32_t f = first(e);
    // A first parameter of 0 marks an effect that has no rows here.
    if (f == 0) continue;
    // Capped at the table's leading dimension, or a column would run into the next.
    const int32_t n = std::min(count(e), rows);
    for (int32_t k = 1; k <= n; ++k) {
      const int32_t i = f + k - 1;
      auto T = [&](int32_t col) -> double& { return t[static_cast<size_t>((col - 1) * rows + k - 1)]; };
      T(1) = beta[static_cast<size_t>(i - 1)];
      // Diagonal i of the packed triangle: i = 3 gives index 3 * 4 / 2 - 1 = 5.
      const double v = cov[static_cast<size_t>(i) * (i + 1) / 2 - 1];
      if (v > 0.0) {
        T(2) = std::sqrt(v);
        T(3) = T(1) / T(2);
        T(4) = T(1) - z95 * T(2);
        T(5) = T(1) + z95 * T(2);
      } else {
        T(2) = T(3) = T(4) = T(5) = b.sysmis;
        if (T(1) != 0.0) warnflag = true;
      }
    }
    // Comes after the table is filled so that the variance check runs even when nothing is
    // printed.
    if (skip) continue;
    LlEffectName(wa, e, false);
    // Copied because b.line is composed anew for the matrix rows.
    const std::string name(b.line, static_cast<size_t>(std::clamp(b.linelen, 0, kLlLineLength)));
    if (firstflag) {
      if (host::DSPLRM(1) >= 10) LlPrintTitles(true);
      firstflag = false;
    }
    // A row base of -f numbers the rows by parameter: with f = 4, row 1 shows 1 + 4 - 1 = 4.
    LlPrintMatrix(t, rows, n, 5, -f, heads, 12, " Parameter", name, b.colw2);
  }
  if (warnflag) host::ERROR(12758, 1, 2);
  if (!firstflag) LlSeparatorLine();
  LlSetTitle("", 0);
}

void LlPrintCovCorr(std::span<const double> cov, int32_t n) {
  LlBlock& b = llBlock();
  auto c = [&](int32_t i, int32_t j) {  // 1-based, any order
    // Only the lower triangle is stored, so (2, 3) is read as (3, 2), index 3 * 2 / 2 + 1 = 4.
    if (j > i) std::swap(i, j);
    return cov[static_cast<size_t>(i) * (i - 1) / 2 + (j - 1)];
  };
  LlSetTitle("Covariance(below) and Correlation(above) Matrices of Parameter Estimates", 72);
  host::PSBSET(b.lines[2], b.linelens[2]);
  LlText(" Parameter");
  host::PSBT(48);
  LlText("Parameter");
  host::PSBEND();
  if (host::DSPLRM(1) < 11) LlReserveLines(0);
  else LlPrintTitles(true);
  b.newpage = false;
  // One less than the columns per panel: six narrow, eleven wide. Ten label characters and ten per
  // column give lines of 70 or 120.
  const int32_t span = b.narrow ? 5 : 10;
  for (int32_t a = 1; a <= n; a += span + 1) {
    const int32_t last = std::min(a + span, n);
    host::PSBSET(b.lines[3], b.linelens[3]);
    host::PSBX(10);
    LlColumnNumbers(b.lines[3], b.linelens[3], a, last, 10);
    host::PSBEND();
    host::PRTBLK(1);
    host::PRTSTR(b.lines[3], b.linelens[3]);
    host::PRTBLK(1);
    LlReserveLines(3);
    b.newpage = false;
    for (int32_t r = 1; r <= n; ++r) {
      if (host::DSPLRM(1) <= 1) LlReserveLines(0);
      host::PSBSET(b.line, b.linelen);
      LlText(" ");
      const int32_t at = b.linelen + 1;
      host::PSBX(4);
      host::ENCDIC(r, b.line, at, 4);
      host::PSBX(5);
      for (int32_t j = a; j <= last; ++j) {
        double x;
        if (j <= r) {
          x = c(r, j);
        } else {
          const double vv = c(j, j) * c(r, r);
          // Variances 4 and 9 with covariance 3 give 3 / 6 = 0.5; a zero variance leaves the
          // correlation missing.
          x = vv != 0.0 ? c(j, r) / std::sqrt(vv) : b.sysmis;
        }
        if (x != b.sysmis && std::abs(x) < b.eps) x = 0.0;
        LlText(" ");
        LlNumber(x, 9, 5, b.eps);
      }
      LlPrintLine();
      LlReserveLines(1);
    }
  }
  LlSetTitle("", 0);
  LlSeparatorLine();
}

}  // namespace loglinear
