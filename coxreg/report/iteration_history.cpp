// The iteration history printed after a failed fit: per iteration the log likelihood and the
// coefficients, in panels as wide as the page.
#include <algorithm>
#include <array>

#include "coxreg/fit/fit.h"
#include "coxreg/fit/term_table.h"
#include "coxreg/report/report_numbers.h"
#include "coxreg/report/term_labels.h"
#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/listing.h"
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

// Prints the last iterations of a fit as a table of the log likelihood followed by one coefficient
// per model column. Columns that do not fit the page are split into panels: first come all the
// title lines, then for each iteration one line per panel in the same order. Titles and values
// share a width of 12, which keeps them aligned.
constexpr int32_t kValueWidth = 12;

// The label of the j-th model column (1-based), fitted into 11 characters.
void modelColumnLabel(host::WorkArea& wa, const int32_t* trm, int32_t ntrm, int32_t modterms,
                      int32_t j, std::span<char> label) {
  int32_t seen = 0;
  for (int32_t t = 1; t <= ntrm; ++t) {
    if (!host::XSTHAS(modterms, t)) continue;
    const int32_t n = termLastColumn(trm, t) - termFirstColumn(trm, t) + 1;
    // Here j falls in this term: with model terms of 2 and 3 columns, j = 4 passes the first,
    // leaving seen = 2, and has offset 4 - 2 - 1 = 1, counted from 0, in the second.
    if (j <= seen + n) {
      CxCategoryTermLabel(wa, t, trm, 11, j - seen - 1, label, true);
      return;
    }
    seen += n;
  }
  LineStart(label);
}

}  // namespace

void CxPrintIterationHistory(host::WorkArea& wa, int32_t ntrm, const int32_t* trm,
                             int32_t ncovar, const double* history, int32_t niter,
                             int32_t modterms, int32_t mcols) {
  const int32_t m = mcols;
  const int32_t k = std::max(1, (host::CMNGLB.pagewidth - 4) / kValueWidth);
  // There are m + 1 entries, as entry 0 is the log likelihood, and this rounds (m + 1) / k up: m =
  // 6 and k = 6 give 2 panels.
  const int32_t panels = (m + k) / k;
  if (host::DSPLRM(1) < 2 * panels + 3) host::DSPLCK(1, -1);
  std::array<char, 255> line;
  LineStart(line);
  LineAppendText(line, "Iteration History");
  host::DSPLCK(1, 2);
  LineEmit(1, 2, line);
  std::array<char, 13> label;
  for (int32_t p = 0; p < panels; ++p) {
    LineStart(line);
    LineAppendFill(line, 5, " ");
    for (int32_t j = p * k; j <= std::min(p * k + k - 1, m); ++j) {
      if (j == 0) {
        LineStart(label);
        LineAppendText(label, "Log L'hood");
      } else {
        modelColumnLabel(wa, trm, ntrm, modterms, j, label);
      }
      LineAppendFill(line, kValueWidth - LineCount(label), " ");
      LineAppendLine(line, label);
    }
    host::DSPLCK(1, p == 0 ? 2 : 1);
    LineEmit(1, p == 0 ? 2 : 1, line);
  }
  for (int32_t r = std::max(1, niter - 9); r <= niter; ++r) {
    host::DSPLCK(1, panels);
    // The history is a ring of ten rows, so at most the last ten iterations can be shown: for
    // niter = 13, iterations 4 to 13, with 13 in row 3. The stride is ncovar + 1 even when the
    // model has fewer columns.
    const double* row = history + static_cast<int64_t>(r % 10) * (ncovar + 1);
    for (int32_t p = 0; p < panels; ++p) {
      LineStart(line);
      if (p == 0) {
        LineAppendInteger(line, r, 4);
        LineAppendText(line, " ");
      } else {
        LineAppendFill(line, 5, " ");
      }
      for (int32_t j = p * k; j <= std::min(p * k + k - 1, m); ++j) {
        LineAppendText(line, " ");
        appendNumber(line, row[j], 11, 11, 1.0E-5);
      }
      LineEmit(1, 1, line);
    }
  }
}

}  // namespace cox
