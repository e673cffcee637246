// "Variables not in the Equation" with the residual chi-square of every admissible column
// outside the model, and the lists of the terms entered or removed at a step.
#include <algorithm>
#include <array>
#include <string_view>

#include "coxreg/command/cox_block.h"
#include "coxreg/fit/fit.h"
#include "coxreg/fit/term_table.h"
#include "coxreg/report/model_report.h"
#include "coxreg/report/report_numbers.h"
#include "coxreg/report/term_labels.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/sets.h"
#include "host/workarea.h"

namespace cox {
namespace {

using velkreg::LineAppendFill;
using velkreg::LineAppendInteger;
using velkreg::LineAppendLine;
using velkreg::LineAppendName;
using velkreg::LineAppendText;
using velkreg::LineCount;
using velkreg::LineEmit;
using velkreg::LineFillToColumn;
using velkreg::LineStart;

using Line = std::array<char, 256>;
using Label = std::array<char, 35>;

// Prints the score tests of the terms outside the model under one joint chi-square, and the list
// of terms that moved at a step. The table counts its rows for the page check, has the joint test
// computed in the caller's scratch arrays, then prints term and column lines. The joint test
// includes the columns of hidden terms, while the table leaves those terms out. Scores,
// information and moments are only read, so the lines can still use them after the joint test.
bool visibleOutside(const int32_t* trm, int32_t modterms, int32_t t) {
  return !host::XSTHAS(modterms, t) && !termHidden(trm, t);
}

}  // namespace

// Gathers the columns of the outside terms, extracts their part of the information triangle,
// sweeps it column by column and combines the result with their scores. q counts the columns that
// pass the tolerance test: with 3 columns and one rejected, q is 2. The contents of workvec,
// worktri, colset and pivset are overwritten.
void CxResidualChiSquare(const int32_t* trm, int32_t modterms, const double* score,
                         const double* infotri, const double* momdiag, double* workvec,
                         double* worktri, int32_t colset, int32_t pivset, double& x,
                         int32_t& q) {
  const CoxBlock& b = CXBLK;
  host::XSTCLR(colset, b.ncovar);
  for (int32_t t = 1; t <= b.ntrm; ++t) {
    if (host::XSTHAS(modterms, t)) continue;
    for (int32_t c = termFirstColumn(trm, t); c <= termLastColumn(trm, t); ++c)
      host::XSTSET(colset, c, true);
  }
  int32_t m = 0;
  x = 0.0;
  q = 0;
  // x and q are already 0 at this point and at the return for m == 0, so q == 0 tells the caller
  // that there is no residual test to print.
  if (b.ncovar == 0) return;
  host::LTRXTR(infotri, setCells(colset), 1, b.ncovar, m, worktri);
  host::VCTXTR(momdiag, setCells(colset), 1, b.ncovar, m, workvec);
  if (m == 0) return;
  host::XSTCLR(pivset, m);
  for (int32_t j = 1; j <= m; ++j) {
    // Column j is tested after the sweep calls for the columns ahead of it and before its own, so
    // the order of these steps matters. A rejected column gets a zero diagonal and adds no degree
    // of freedom.
    if (CXTOL(worktri, workvec, pivset, j) > b.toler)
      ++q;
    else
      worktri[host::packedIndex(j, j)] = 0.0;
    host::LTRSWP(m, worktri, j, setCells(pivset));
  }
  // Until here workvec held the moment diagonal that the tolerance test reads, so the scores can
  // replace it only after the loop.
  host::VCTXTR(score, setCells(colset), 1, b.ncovar, m, workvec);
  x = host::LTRVSV(m, workvec, worktri);
}

void CxNotInEquationTable(host::WorkArea& wa, const int32_t* trm, const double* stats,
                          const double* score, const double* infotri, const double* momdiag,
                          double ll0, int32_t modterms, double* workvec, double* worktri,
                          int32_t colset, int32_t pivset) {
  const CoxBlock& b = CXBLK;
  const double missing = host::CMNGLB.sysmis;
  int32_t rows = 0;
  for (int32_t t = 1; t <= b.ntrm; ++t) {
    if (!visibleOutside(trm, modterms, t)) continue;
    ++rows;
    // A term with several columns takes a summary line and is counted with df further lines: 4
    // columns with df 3 count as 1 + 3 = 4 rows.
    if (termLastColumn(trm, t) > termFirstColumn(trm, t)) rows += termDf(trm, t);
  }
  // The cap of 30 keeps a long table from asking for more than a page may have: 10 rows ask for 16
  // lines, 40 rows for 30 instead of 46.
  if (host::DSPLRM(1) < std::min(30, rows + 6)) host::DSPLCK(1, -1);
  double x = 0.0;
  int32_t q = 0;
  CxResidualChiSquare(trm, modterms, score, infotri, momdiag, workvec, worktri, colset, pivset,
                      x, q);
  Line residual;
  LineStart(residual);
  if (q > 0) {
    LineAppendText(residual, "Residual Chi Square = ");
    appendNumber(residual, x, 0, 4, 0.0);
    LineAppendText(residual, " with ");
    LineAppendInteger(residual, q, 0);
    LineAppendText(residual, " df");
    LineAppendText(residual, "   Sig = ");
    appendNumber(residual, chiSquareSig(x, q), 5, 4, 0.0);
  }
  // The name column is at least as wide as the heading "Variable" and at most 35. The 29
  // characters kept free are the figures: widths 9, 3, 6 and 7 with a blank before each.
  const int32_t w = std::max(8, std::min({35, b.trmwidind + 1, host::CMNGLB.pagewidth - 29}));
  constexpr std::string_view text = " Variables not in the Equation ";
  // The title text is 31 characters long, and the dashes fill what is left of the wider of table
  // and residual line. With w = 35 and a shorter residual line, 64 - 31 = 33 dashes are split into
  // 16 and 17.
  const int32_t tlen = std::max(w + 29, LineCount(residual)) - 31;
  Line line;
  LineStart(line);
  LineAppendFill(line, tlen / 2, "-");
  LineAppendText(line, text);
  LineAppendFill(line, tlen - tlen / 2, "-");
  // The sum of the second spacing codes below: 2 + 1 + 2 + 1 with the residual line, 2 + 2 + 1
  // without it.
  host::DSPLCK(1, q > 0 ? 6 : 5);
  LineEmit(1, 2, line);
  if (q > 0) LineEmit(1, 1, residual);
  LineStart(line);
  LineAppendText(line, "Variable");
  // "Variable" and w - 3 blanks bring the count to w + 5, so "Score" ends at w + 10, where the
  // 9-wide score figure ends too.
  LineAppendFill(line, w - 3, " ");
  LineAppendText(line, "Score  df    Sig       R");
  LineEmit(1, 2, line);
  LineStart(line);
  LineEmit(1, 1, line);

  Label label;
  for (int32_t t = 1; t <= b.ntrm; ++t) {
    if (!visibleOutside(trm, modterms, t)) continue;
    const int32_t first = termFirstColumn(trm, t), last = termLastColumn(trm, t);
    const int32_t df = termDf(trm, t);
    // A single-column term with df 0 also gets this line, with missing figures, because the loop
    // over its columns is skipped below.
    if (last > first || df == 0) {
      LineStart(line);
      CxTermLabel(wa, t, trm, w, label, true);
      LineAppendLine(line, label);
      LineFillToColumn(line, w, " ");
      LineAppendText(line, " ");
      appendNumber(line, df != 0 ? termStat(stats, t, 1) : missing, 9, 4, 0.0);
      LineAppendText(line, " ");
      LineAppendInteger(line, df, 3);
      LineAppendText(line, " ");
      appendNumber(line, df != 0 ? termStat(stats, t, 3) : missing, 6, 4, 0.0);
      LineAppendText(line, " ");
      appendNumber(line, df != 0 ? CxRStatistic(termStat(stats, t, 1), df, ll0) : missing, 7, 4,
                   0.0);
      host::DSPLCK(1, 1);
      LineEmit(1, 1, line);
    }
    if (df == 0) continue;
    for (int32_t k = first; k <= last; ++k) {
      const double info = infotri[host::packedIndex(k, k)];
      // A column without enough information of its own gets no line. With a moment of 200 and a
      // tolerance of 0.0001, info must exceed 0.02. The negated form also skips a NaN.
      if (!(info > momdiag[k - 1] * b.toler)) continue;
      LineStart(line);
      if (last > first) {
        // The indented label must end by the name column, or the figures shift right.
        LineAppendText(line, "   ");
        CxCategoryTermLabel(wa, t, trm, w - 3, k - first, label, true);
      } else {
        CxTermLabel(wa, t, trm, w, label, true);
      }
      LineAppendLine(line, label);
      LineFillToColumn(line, w, " ");
      // The one-column score statistic: a score of 3 with information 4 gives 9 / 4 = 2.25.
      const double s = score[k - 1] * score[k - 1] / info;
      LineAppendText(line, " ");
      appendNumber(line, s, 9, 4, 0.0);
      // Five characters, the same as blank, 3-wide df and blank in the summary line, so both kinds
      // of line stay aligned.
      LineAppendText(line, "   1 ");
      appendNumber(line, chiSquareSig(s, 1), 6, 4, 0.0);
      LineAppendText(line, " ");
      appendNumber(line, CxRStatistic(s, 1, ll0), 7, 4, 0.0);
      host::DSPLCK(1, 1);
      LineEmit(1, 1, line);
    }
  }
}

void CxStepTermList(host::WorkArea& wa, const int32_t* trm, int32_t direction, int32_t termset,
                    int32_t stepNumber) {
  // The heading takes 2 lines and each term 1, so 3 terms ask for 5; the request is capped at 20.
  if (host::DSPLRM(1) < std::min(20, host::XSTSIZ(termset) + 2)) host::DSPLCK(1, -1);
  std::array<char, 255> line;
  LineStart(line);
  LineAppendText(line, direction > 0 ? "Variable(s) Entered at Step Number "
                                     : "Variable Removed at Step Number ");
  LineAppendInteger(line, stepNumber, 0);
  LineAppendText(line, "..");
  host::DSPLCK(1, 2);
  LineEmit(1, 2, line);
  std::array<char, 121> label;
  for (int32_t t = 1; t <= CXBLK.ntrm; ++t) {
    if (!host::XSTHAS(termset, t)) continue;
    LineStart(line);
    LineAppendText(line, "    ");
    if (termVariableCount(trm, t) == 1) {
      const int32_t var = wa.i32(host::Idx4{termVariableIndex(trm, t)});
      // This must precede the name and label below: CMADIC is read right after it, and VRLABG is
      // given no variable index.
      host::DICGET(var);
      LineAppendText(line, std::string_view(host::CMADIC.varname, 8));
      std::array<char, 120> text;
      int32_t length = 0;
      host::VRLABG(120, text, length);
      if (length > 0) {
        LineAppendText(line, "  ");
        LineAppendText(line, std::string_view(text.data(), static_cast<size_t>(length)));
      }
    } else {
      CxTermLabel(wa, t, trm, 118, label, true);
      LineAppendLine(line, label);
    }
    if (direction < 0 && termDf(trm, t) == 0) LineAppendText(line, " (linearly dependent)");
    host::DSPLCK(1, 1);
    LineEmit(1, 1, line);
  }
}

}  // namespace cox
