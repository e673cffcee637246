// Reports read off the swept information matrix: the correlation matrix of the estimates and
// the columns left out of the model as constant or linearly dependent, each written as an
// equation in the model's columns.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "coxreg/command/cox_block.h"
#include "coxreg/fit/fit.h"
#include "coxreg/report/model_report.h"
#include "coxreg/report/report_numbers.h"
#include "coxreg/report/term_labels.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/sets.h"
#include "host/workarea.h"

namespace cox {
namespace {

using velkreg::LineAppendFill;
using velkreg::LineAppendLine;
using velkreg::LineAppendText;
using velkreg::LineCount;
using velkreg::LineEmit;
using velkreg::LineStart;

using Line = std::array<char, 256>;

// The label of design column c, fitted into maxWidth.
void columnLabel(host::WorkArea& wa, const int32_t* trm, int32_t c, int32_t maxWidth,
                 std::span<char> label) {
  // Turns the column number into its term and the 0-based offset within that term, which is the
  // position CxCategoryTermLabel expects.
  int32_t term = 0, offset = 0;
  CxFindColumnTerm(c, trm, term, offset);
  CxCategoryTermLabel(wa, term, trm, maxWidth, offset, label, true);
}

// Only one triangle is stored, and the callers pass the larger index first.
double element(const double* tri, int32_t i, int32_t j) { return tri[host::packedIndex(i, j)]; }

// f and l are 1-based places in cols, not column numbers. The first 10 characters stay blank above
// the row labels; each label of up to 9 is then right-aligned in 10, which keeps a blank between
// neighbours.
void panelHeading(host::WorkArea& wa, const int32_t* trm, const int32_t* cols, int32_t f,
                  int32_t l) {
  Line line;
  std::array<char, 35> label;
  LineStart(line);
  LineAppendFill(line, 10, " ");
  for (int32_t j = f; j <= l; ++j) {
    columnLabel(wa, trm, cols[j - 1], 9, label);
    LineAppendFill(line, 10 - LineCount(label), " ");
    LineAppendLine(line, label);
  }
  host::DSPLCK(1, 3);
  LineEmit(1, 2, line);
}

// Appends a piece to the equation, first emitting the line and starting a continuation when
// the piece would run past the page.
void placePiece(Line& line, std::span<const char> piece, int32_t indent) {
  // A piece is moved to the next line whole, so a coefficient is never parted from its label.
  if (LineCount(line) + LineCount(piece) > host::CMNGLB.pagewidth) {
    host::DSPLCK(1, 1);
    LineEmit(1, 1, line);
    LineStart(line);
    LineAppendFill(line, indent, " ");
  }
  LineAppendLine(line, piece);
}

// A number of an equation in its shortest form.
void appendEquationNumber(std::span<char> line, double v) { appendNumber(line, v, 0, 4, 0.0001); }

}  // namespace

// Fills the caller's worklist with the model's columns, which must come out in ascending order,
// and prints the correlations below the diagonal in panels as wide as the page allows. worklist
// needs room for every column in modcols.
void cxpcor(host::WorkArea& wa, const int32_t* trm, const double* infotri, int32_t modcols,
            int32_t* worklist) {
  host::XST2VL(modcols, worklist);
  const int32_t n = host::XSTSIZ(modcols);
  if (host::DSPLRM(1) < std::min(n + 4, 30)) host::DSPLCK(1, -1);
  // Each figure takes 10 characters and so does the row label: an 80-wide page holds 80/10 - 1 = 7
  // columns. At least 1 is kept, or the panel loop would not advance.
  const int32_t perPanel = std::max(1, host::CMNGLB.pagewidth / 10 - 1);
  Line line;
  LineStart(line);
  LineAppendText(line, "Correlation Matrix of ");
  LineAppendText(line, "Regression Coefficients (B)");
  host::DSPLCK(1, 2);
  LineEmit(1, 2, line);
  std::array<char, 35> label;
  // The last column has no rows below it, so the panels stop at n - 1; with a single column in the
  // model only the title is printed.
  for (int32_t f = 1; f <= n - 1; f += perPanel) {
    const int32_t l = std::min(n - 1, f + perPanel - 1);
    int32_t previous = -1;
    for (int32_t r = f + 1; r <= n; ++r) {
      const int32_t cr = worklist[r - 1];
      LineStart(line);
      columnLabel(wa, trm, cr, 9, label);
      LineAppendLine(line, label);
      LineAppendFill(line, 10 - LineCount(line), " ");
      for (int32_t j = f; j <= std::min(l, r - 1); ++j) {
        const int32_t cj = worklist[j - 1];
        if (!(cj < cr)) host::ASSERT("col .lt. row", "cxpcor");
        // Covariance over the product of the standard errors: 0.02 with variances 0.04 and 0.25
        // gives 0.02 / 0.1 = 0.2.
        const double v = element(infotri, cr, cj) /
                         std::sqrt(element(infotri, cr, cr) * element(infotri, cj, cj));
        LineAppendText(line, " ");
        appendNumber(line, v, 9, 5, 0.0);
      }
      host::DSPLCK(1, 1);
      const int32_t remaining = host::DSPLRM(1);
      // The lines left shrink from row to row, so a larger number means a new page has begun and
      // the panel heading is needed again. Starting previous at -1 brings the heading out for the
      // first row of each panel. DSPLCK has to run before DSPLRM is read, and the row is emitted
      // only after the heading, which uses a line of its own.
      if (remaining > previous) {
        panelHeading(wa, trm, worklist, f, l);
        LineEmit(1, 2, line);
      } else {
        LineEmit(1, 1, line);
      }
      previous = remaining;
    }
  }
}

bool CxIsTimeDependentColumn(int32_t k, host::WorkArea& wa) {
  const CoxBlock& b = CXBLK;
  // With no time-dependent columns or no list, the work area is not touched.
  if (b.ntdc <= 0 || b.tdclist == 0) return false;
  return host::QSTIIN(k, &wa.i32(host::Idx4{b.tdclist}), b.ntdc) != 0;
}

// Goes through the visible columns outside the model and prints those whose tolerance is below
// b.toler as a constant plus multiples of the model's columns. infotri must be swept on exactly
// the columns in modcols, since the coefficients are read straight from it.
void CxDependentCovariates(host::WorkArea& wa, const double* infotri, const double* momdiag,
                           const double* xmean, int32_t modcols, const int32_t* trm) {
  const CoxBlock& b = CXBLK;
  if (host::DSPLRM(1) < 15) host::DSPLCK(1, -1);
  Line line;
  LineStart(line);
  LineAppendText(line, "Constant or Linearly Dependent Covariates");
  if (b.stratvar != 0) LineAppendText(line, "  S = Stratum effect.");
  if (b.tvar != 0) LineAppendText(line, "  R = Risk set effect.");
  host::DSPLCK(1, 3);
  LineEmit(1, 2, line);
  LineStart(line);
  LineEmit(1, 1, line);

  // Indexed by the 1-based column number, hence the extra element. Only entries of model columns
  // are set and read.
  std::vector<double> coef(static_cast<size_t>(b.ncovar) + 1, 0.0);
  std::array<char, 35> label;
  std::array<char, 70> piece;
  for (int32_t k = b.nhidcol + 1; k <= b.ncovar; ++k) {
    if (host::XSTHAS(modcols, k)) continue;
    if (!(CXTOL(infotri, momdiag, modcols, k) < b.toler)) continue;
    LineStart(line);
    columnLabel(wa, trm, k, 35, label);
    LineAppendLine(line, label);
    LineAppendText(line, " = ");
    // One less than the start of the right-hand side: continuation pieces begin with a blank, so
    // their sign lands right under the first character after "= ".
    const int32_t indent = LineCount(line) - 1;
    bool empty = true, atStart = true;
    double constant = xmean[k - 1];
    for (int32_t j = 1; j <= b.ncovar; ++j) {
      if (!host::XSTHAS(modcols, j)) continue;
      // The sweep leaves the coefficient with opposite signs on the two sides of the diagonal. It
      // is negated when the model column j is the smaller index, and read as it stands when j is
      // the larger and supplies the row.
      coef[j] = j < k ? -element(infotri, k, j) : element(infotri, j, k);
      // The constant makes the equation hold at the means: with mean 10 for k, coefficient 2 and
      // mean 3 for j, it is 10 - 6 = 4.
      constant -= coef[j] * xmean[j - 1];
    }
    if (std::fabs(constant) > b.toler) {
      double num = 0.0, den = 1.0;
      // RATAPP returns a numerator and a denominator, so 0.5 can be shown as 1/2; a denominator of
      // 1 is left out.
      host::RATAPP(constant, 1.0E-8, 99.0, num, den);
      appendEquationNumber(line, num);
      if (den > 1.0) {
        LineAppendText(line, "/");
        appendEquationNumber(line, den);
      }
      empty = atStart = false;
    }
    for (int32_t j = 1; j <= b.ncovar; ++j) {
      if (!host::XSTHAS(modcols, j)) continue;
      const double bj = coef[j];
      // Drops terms that add next to nothing, measured on the scale of column k. With momdiag 4
      // for j and 100 for k the bar is 0.000001: a coefficient of 0.0001 gives 0.00000004 and is
      // skipped, while 0.001 gives 0.000004 and stays.
      if (!(momdiag[j - 1] * bj * bj > momdiag[k - 1] * 1.0E-8)) continue;
      LineStart(piece);
      // The sign is written here, which is why RATAPP gets the absolute value below. A plus is
      // left out at the start of the equation.
      if (bj < 0.0)
        LineAppendText(piece, atStart ? "-" : " - ");
      else if (!atStart)
        LineAppendText(piece, " + ");
      double num = 0.0, den = 1.0;
      host::RATAPP(std::fabs(bj), 1.0E-8, 99.0, num, den);
      // A numerator of 1 is not written: -1/2 of a later column prints as " - " then the label and
      // "/2", while 2/3 prints as "2*", the label and "/3".
      if (std::fabs(num - 1.0) >= 0.0001) {
        appendEquationNumber(piece, num);
        LineAppendText(piece, "*");
      }
      columnLabel(wa, trm, j, 35, label);
      LineAppendLine(piece, label);
      if (den > 1.0) {
        LineAppendText(piece, "/");
        appendEquationNumber(piece, den);
      }
      placePiece(line, piece, indent);
      empty = atStart = false;
    }
    // Neither a constant nor a term was printed, as for a column that is 0 throughout.
    if (empty) LineAppendText(line, "0");
    if (b.stratvar != 0 || b.tvar != 0) {
      LineStart(piece);
      if (b.stratvar != 0) LineAppendText(piece, " + S");
      if (b.tvar != 0 && CxIsTimeDependentColumn(k, wa)) LineAppendText(piece, " + R");
      // The piece stays empty when there are no strata and column k is not time-dependent.
      if (LineCount(piece) > 0) placePiece(line, piece, indent);
    }
    host::DSPLCK(1, 1);
    LineEmit(1, 1, line);
  }
}

}  // namespace cox
