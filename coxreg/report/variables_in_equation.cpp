// "Variables in the Equation": per model term and design column B, S.E., Wald, df, Sig, R and
// Exp(B), with the interval for Exp(B) in one wide table or in a second narrow one.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "coxreg/command/cox_block.h"
#include "coxreg/fit/term_table.h"
#include "coxreg/report/model_report.h"
#include "coxreg/report/report_numbers.h"
#include "coxreg/report/term_labels.h"
#include "host/blocks.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/prob.h"
#include "host/sets.h"

namespace cox {
namespace {

using velkreg::LineAppendFill;
using velkreg::LineAppendInteger;
using velkreg::LineAppendLine;
using velkreg::LineAppendText;
using velkreg::LineCount;
using velkreg::LineEmit;
using velkreg::LineStart;

using Line = std::array<char, 256>;
using Label = std::array<char, 35>;

// What a layout prints after R.
struct Layout {
  int32_t width;  // the name column
  bool expB;
  bool interval;
};

// reserve is the number of characters the figures of a row take. With 80 on the page, 60 reserved
// and widest 25, the result is min(20, 35, 25) = 20. 35 is the size of Label, and the floor of 8,
// the length of the heading "Variable", wins even on a page too narrow for it.
int32_t nameWidth(int32_t reserve, int32_t widest) {
  return std::max(8, std::min({host::CMNGLB.pagewidth - reserve, 35, widest}));
}

double variance(const double* infotri, int32_t k) { return infotri[host::packedIndex(k, k)]; }

// The limits of the interval for exp(B) at the requested level.
void intervalLimits(double b, double v, double& lower, double& upper) {
  // The point is taken in the lower tail, so z is negative and -z makes d positive. At level 0.95
  // z is about -1.96; b = 0.5 and v = 0.04 give d = 0.392 and limits of about 1.114 and 2.440.
  const double z = host::widen4(host::CNPER((1.0 - CXBLK.cilevel) * 0.5));
  const double d = -z * std::sqrt(v);
  // Each limit is checked for overflow separately, so the upper one can be missing while the lower
  // one is a number.
  lower = expOrMissing(b - d);
  upper = expOrMissing(b + d);
}

void padTo(std::span<char> line, int32_t column) {
  LineAppendFill(line, column - LineCount(line), " ");
}

// Prints the joint test of a term. marked is only ever switched on here, so one reduced term is
// enough for the note under the table.
void termRow(host::WorkArea& wa, const int32_t* trm, const double* stats, int32_t t,
             int32_t width, double ll0, bool& marked) {
  const int32_t df = termDf(trm, t);
  const int32_t ncols = termLastColumn(trm, t) - termFirstColumn(trm, t) + 1;
  const double missing = host::CMNGLB.sysmis;
  Line line;
  Label label;
  CxTermLabel(wa, t, trm, width, label, true);
  LineStart(line);
  LineAppendLine(line, label);
  padTo(line, width);
  // Covers the B and S.E. fields with the blanks around them in columnRow, 1+9+1+9+1 = 21, so that
  // both kinds of row put Wald in the same place.
  LineAppendFill(line, 21, " ");
  appendNumber(line, termStat(stats, t, 1), 9, 4, 0.0);
  LineAppendText(line, " ");
  LineAppendInteger(line, df, 3);
  // Fewer degrees of freedom than design columns means some columns dropped out: a term with three
  // columns and df 2 gets the star.
  const bool reduced = df < ncols;
  marked = marked || reduced;
  LineAppendText(line, reduced ? "*" : " ");
  LineAppendText(line, " ");
  appendNumber(line, df != 0 ? termStat(stats, t, 3) : missing, 6, 4, 0.0);
  LineAppendText(line, " ");
  // Without degrees of freedom, both the significance and R are shown as missing, not as figures
  // worked out from df 0.
  appendNumber(line, df != 0 ? CxRStatistic(termStat(stats, t, 1), df, ll0) : missing, 7, 4, 0.0);
  host::DSPLCK(1, 1);
  LineEmit(1, 1, line);
}

// Prints the figures of design column k, a 1-based number, while beta starts at 0. infotri must
// hold the variances of the estimates on its diagonal.
void columnRow(host::WorkArea& wa, const int32_t* trm, const double* beta,
               const double* infotri, int32_t t, int32_t k, const Layout& layout, double ll0) {
  const int32_t first = termFirstColumn(trm, t), last = termLastColumn(trm, t);
  Line line;
  Label label;
  LineStart(line);
  if (last > first) {
    // The indented label must end by the name column, or the figures shift right.
    LineAppendText(line, "   ");
    CxCategoryTermLabel(wa, t, trm, layout.width - 3, k - first, label, true);
  } else {
    CxTermLabel(wa, t, trm, layout.width, label, true);
  }
  LineAppendLine(line, label);
  padTo(line, layout.width);
  const double b = beta[k - 1], v = variance(infotri, k);
  // The squared ratio of B to its standard error, tested on one degree of freedom: 0.5 with
  // variance 0.04 gives 0.25 / 0.04 = 6.25.
  const double wald = b * b / v;
  LineAppendText(line, " ");
  appendNumber(line, b, 9, 4, 0.001);
  LineAppendText(line, " ");
  appendNumber(line, std::sqrt(v), 9, 4, 0.001);
  LineAppendText(line, " ");
  appendNumber(line, wald, 9, 4, 0.0);
  LineAppendText(line, "   1  ");
  appendNumber(line, chiSquareSig(wald, 1), 6, 4, 0.0);
  LineAppendText(line, " ");
  const double r = CxRStatistic(wald, 1, ll0);
  // CxRStatistic returns a size without direction, so R takes the sign of B here.
  appendNumber(line, b < 0.0 ? -r : r, 7, 4, 0.0);
  if (layout.expB) {
    LineAppendText(line, " ");
    appendNumber(line, expOrMissing(b), 9, 4, 0.001);
  }
  if (layout.interval) {
    double lower = 0.0, upper = 0.0;
    intervalLimits(b, v, lower, upper);
    LineAppendText(line, " ");
    appendNumber(line, lower, 9, 4, 0.001);
    LineAppendText(line, " ");
    appendNumber(line, upper, 9, 4, 0.001);
  }
  host::DSPLCK(1, 1);
  LineEmit(1, 1, line);
}

// Estimates the table's length for the page check. A term with several columns counts its own row
// plus its df, the number of columns expected to have rows: four columns with df 3 make 4 rows.
int32_t tableRows(const int32_t* trm, int32_t modterms) {
  int32_t rows = 0;
  for (int32_t t = 1; t <= CXBLK.ntrm; ++t) {
    if (!host::XSTHAS(modterms, t)) continue;
    ++rows;
    if (termLastColumn(trm, t) > termFirstColumn(trm, t)) rows += termDf(trm, t);
  }
  return rows;
}

// The title text is 27 characters long and the dashes fill the rest of total. The callers pass
// half of total - 27: with w = 20 and total 80, 26 dashes go before and 27 after.
void title(int32_t dashesBefore, int32_t total) {
  constexpr std::string_view text = " Variables in the Equation ";
  Line line;
  LineStart(line);
  LineAppendFill(line, dashesBefore, "-");
  LineAppendText(line, text);
  LineAppendFill(line, total - dashesBefore - static_cast<int32_t>(text.size()), "-");
  LineEmit(1, 2, line);
}

void intervalLine(int32_t blanks) {
  Line line;
  LineStart(line);
  LineAppendFill(line, blanks, " ");
  appendNumber(line, CXBLK.cilevel * 100.0, 2, 0, 0.0);
  LineAppendText(line, "% CI for Exp(B)");
  host::DSPLCK(1, 3);
  LineEmit(1, 2, line);
}

// The fill assumes width is at least 8, which nameWidth guarantees. a and b are simply joined, so
// their blanks must match the field widths in columnRow.
void heading(int32_t width, std::string_view a, std::string_view b, int32_t spacing) {
  Line line;
  LineStart(line);
  LineAppendText(line, "Variable");
  LineAppendFill(line, width - 8, " ");
  LineAppendText(line, a);
  LineAppendText(line, b);
  LineEmit(1, spacing, line);
}

void emptyLine(bool keep) {
  Line line;
  LineStart(line);
  if (keep) host::DSPLCK(1, 1);
  LineEmit(1, 1, line);
}

// The rows of the three layouts with term rows, and the note on reduced degrees of freedom.
void rowsAndNote(host::WorkArea& wa, const int32_t* trm, const double* stats,
                 const double* beta, const double* infotri, double ll0, int32_t modterms,
                 int32_t modcols, const Layout& layout) {
  bool marked = false;
  for (int32_t t = 1; t <= CXBLK.ntrm; ++t) {
    if (!host::XSTHAS(modterms, t)) continue;
    const int32_t first = termFirstColumn(trm, t), last = termLastColumn(trm, t);
    // A term with one column needs no joint test, since its column row says the same. With df 0
    // that column is out of the model and has no row, so the term row is printed to keep the term
    // visible.
    if (last > first || termDf(trm, t) == 0)
      termRow(wa, trm, stats, t, layout.width, ll0, marked);
    for (int32_t k = first; k <= last; ++k)
      if (host::XSTHAS(modcols, k)) columnRow(wa, trm, beta, infotri, t, k, layout, ll0);
  }
  if (marked) {
    Line line;
    LineStart(line);
    LineAppendText(line, "* Df reduced because of constant or linearly dependent covariates.");
    host::DSPLCK(1, 1);
    LineEmit(1, 1, line);
  }
}

}  // namespace

// Takes 2 per degree of freedom off the Wald statistic and scales by -2 times the log likelihood:
// w = 6.25, df 1 and ll = -100 give sqrt(4.25 / 200), about 0.146. A Wald of 2*df or less gives 0.
double CxRStatistic(double w, int32_t df, double ll) {
  const double x = std::max(w - 2.0 * df, 0.0);
  // A log likelihood of 0 (every risk set its event alone) leaves R undefined; show 0.
  if (!(x > 0.0) || !(ll < 0.0)) return 0.0;
  return std::sqrt(x / (-2.0 * ll));
}

void CxEquationTable(host::WorkArea& wa, const int32_t* trm, const double* stats,
                     const double* beta, const double* infotri, double ll0, int32_t modterms,
                     int32_t modcols) {
  // 60 is what columnRow prints after the name: 50 characters up to R and 10 for Exp(B). A change
  // to the fields there must be carried into this reserve, the title's total and the heading.
  const Layout layout{nameWidth(60, CXBLK.trmwidind + 1), true, false};
  const int32_t w = layout.width;
  if (host::DSPLRM(1) < std::min(30, tableRows(trm, modterms) + 6)) host::DSPLCK(1, -1);
  host::DSPLCK(1, 5);
  title((w + 33) / 2, w + 60);
  heading(w, "         B      S.E.      Wald", "  df     Sig       R    Exp(B)", 2);
  emptyLine(false);
  rowsAndNote(wa, trm, stats, beta, infotri, ll0, modterms, modcols, layout);
}

void CxEquationTableCI(host::WorkArea& wa, const int32_t* trm, const double* stats,
                       const double* beta, const double* infotri, double ll0, int32_t modterms,
                       int32_t modcols) {
  // The two limits add 10 characters each to the 60 of the table without them, hence 80.
  const Layout layout{nameWidth(80, CXBLK.trmwidind + 1), true, true};
  const int32_t w = layout.width;
  if (host::DSPLRM(1) < std::min(30, tableRows(trm, modterms) + 7)) host::DSPLCK(1, -1);
  host::DSPLCK(1, 3);
  title((w + 53) / 2, w + 80);
  // The limits fill columns w + 60 to w + 80, and 62 places the interval heading above those two
  // fields.
  intervalLine(w + 62);
  heading(w, "         B      S.E.      Wald  df     ",
          "Sig       R    Exp(B)     Lower     Upper", 1);
  emptyLine(true);
  rowsAndNote(wa, trm, stats, beta, infotri, ll0, modterms, modcols, layout);
}

void CxCoefficientTable(host::WorkArea& wa, const int32_t* trm, const double* stats,
                        const double* beta, const double* infotri, double ll0,
                        int32_t modterms, int32_t modcols) {
  // With Exp(B) and the interval both left out, the figures end after R and take 50 characters.
  // CxExpBIntervalTable can supply the omitted columns.
  const Layout layout{nameWidth(50, CXBLK.trmwidind + 1), false, false};
  const int32_t w = layout.width;
  if (host::DSPLRM(1) < std::min(30, tableRows(trm, modterms) + 7)) host::DSPLCK(1, -1);
  host::DSPLCK(1, 3);
  title((w + 23) / 2, w + 50);
  host::DSPLCK(1, 2);
  heading(w, "         B      S.E.      Wald  df     ", "Sig       R", 2);
  emptyLine(true);
  rowsAndNote(wa, trm, stats, beta, infotri, ll0, modterms, modcols, layout);
}

// Prints Exp(B) and its limits for each model column, without term rows. Its labels are not
// indented, so the width is taken from trmwid where the other tables use trmwidind.
void CxExpBIntervalTable(host::WorkArea& wa, const int32_t* trm, const double* beta,
                         const double* infotri, int32_t modterms, int32_t modcols) {
  const int32_t w = nameWidth(49, CXBLK.trmwid);
  if (host::DSPLRM(1) < std::min(30, host::XSTSIZ(modcols) + 4)) host::DSPLCK(1, -1);
  // The limits start at w + 20 - 10 = w + 10 only after Exp(B), so 13 sets the 17-character
  // interval heading to end flush with the upper limit at w + 30.
  intervalLine(w + 13);
  heading(w, "    Exp(B)     Lower     Upper", "", 1);
  emptyLine(true);
  for (int32_t t = 1; t <= CXBLK.ntrm; ++t) {
    if (!host::XSTHAS(modterms, t)) continue;
    const int32_t first = termFirstColumn(trm, t), last = termLastColumn(trm, t);
    for (int32_t k = first; k <= last; ++k) {
      if (!host::XSTHAS(modcols, k)) continue;
      Line line;
      Label label;
      LineStart(line);
      // A term with a single column is labelled at position 0 and gets no category number when its
      // counts are 1.
      CxCategoryTermLabel(wa, t, trm, w, k - first, label, true);
      LineAppendLine(line, label);
      padTo(line, w);
      const double b = beta[k - 1];
      double lower = 0.0, upper = 0.0;
      intervalLimits(b, variance(infotri, k), lower, upper);
      // The order must match the heading: Exp(B), lower, upper. Each value goes through the same
      // overflow limit, so any of them can be missing by itself.
      for (double v : {expOrMissing(b), lower, upper}) {
        LineAppendText(line, " ");
        appendNumber(line, v, 9, 4, 0.001);
      }
      host::DSPLCK(1, 1);
      LineEmit(1, 1, line);
    }
  }
}

}  // namespace cox
