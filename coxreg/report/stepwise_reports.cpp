// The two reports of the stepwise methods: "Model if Term Removed" after a removal search by
// the likelihood-ratio or conditional criterion, and the PRINT SUMMARY line of each step.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "coxreg/command/cox_block.h"
#include "coxreg/fit/term_table.h"
#include "coxreg/report/model_report.h"
#include "coxreg/report/report_numbers.h"
#include "coxreg/report/term_labels.h"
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

using Line = std::array<char, 256>;

// The chi-square, df and significance of a change between nested models (width of the
// chi-square field given), or "N/A" when the models are not nested.
void changePart(std::span<char> line, bool isNested, double chi, int32_t df, int32_t chiWidth) {
  // The N/A text is exactly chiWidth characters long (9 or 10), and the 10 blanks stand in for the
  // df field of 4 and the significance field of 6. Whatever follows therefore keeps its column,
  // nested or not.
  if (!isNested) {
    LineAppendText(line, chiWidth == 9 ? "    N/A  " : "     N/A  ");
    LineAppendFill(line, 10, " ");
    return;
  }
  appendNumber(line, chi, chiWidth, 3, 0.0);
  LineAppendInteger(line, df, 4);
  // With df 0 there is no distribution to take a tail of, so the significance goes out as missing
  // and chiSquareSig is not called.
  appendNumber(line, df != 0 ? chiSquareSig(chi, df) : host::CMNGLB.sysmis, 6, 3, 0.0);
}

}  // namespace

// Prints one row for each term in the set termset, taking the loss chi-square from statistic 2 of
// stats and its significance from statistic 3. Criterion 3 only adds the subtitle; the rows are
// built the same way.
void CxModelIfTermRemoved(host::WorkArea& wa, const int32_t* trm, const double* stats,
                          int32_t termset, int32_t criterion) {
  const int32_t n = host::XSTSIZ(termset);
  if (host::DSPLRM(1) < std::min(30, n + 7)) host::DSPLCK(1, -1);
  // The figures of a row take 9+1+3+1+6 = 20 characters, hence pagewidth - 20, and 35 is the size
  // of the label array. On an 80-wide page with trmwid 12 this gives min(60, 35, 13) = 13. The
  // floor of 10 keeps the heading fills below positive.
  const int32_t w =
      std::max(10, std::min({host::CMNGLB.pagewidth - 20, 35, CXBLK.trmwid + 1}));
  host::DSPLCK(1, 3);
  const bool conditional = criterion == 3;
  constexpr std::string_view text = "Model if Term Removed";
  int32_t total = w + 20;
  if (conditional) total = std::max(total, 33);
  // The title is 21 characters long. For w = 14 the total is 34, so 6 dashes go before it and 7
  // after; an odd dash falls on the right.
  const int32_t before = (total - 21) / 2;
  Line line;
  LineStart(line);
  LineAppendFill(line, before, "-");
  LineAppendText(line, text);
  LineAppendFill(line, total - 21 - before, "-");
  LineEmit(1, 2, line);
  if (conditional) {
    LineStart(line);
    // The subtitle is 33 characters long, so half of (w + 20) - 33 centres it over the table.
    LineAppendFill(line, (w - 13) / 2, " ");
    LineAppendText(line, "Based on conditional coefficients");
    LineEmit(1, 1, line);
  }
  LineStart(line);
  LineAppendText(line, "Term");
  LineAppendFill(line, w - 5, " ");
  LineAppendText(line, "      Loss ");
  host::DSPLCK(1, 2);
  LineEmit(1, 2, line);
  LineStart(line);
  LineAppendText(line, "Removed");
  // "Chi-square" is one character wider than its 9-wide figures, so it starts one column early and
  // ends flush with them at w + 9.
  LineAppendFill(line, w - 8, " ");
  LineAppendText(line, "Chi-square  df    Sig");
  host::DSPLCK(1, 1);
  LineEmit(1, 1, line);
  LineStart(line);
  host::DSPLCK(1, 1);
  LineEmit(1, 1, line);
  std::array<char, 35> label;
  for (int32_t t = 1; t <= CXBLK.ntrm; ++t) {
    if (!host::XSTHAS(termset, t)) continue;
    const int32_t df = termDf(trm, t);
    LineStart(line);
    CxTermLabel(wa, t, trm, w, label, true);
    LineAppendLine(line, label);
    LineAppendFill(line, w - LineCount(line), " ");
    appendNumber(line, termStat(stats, t, 2), 9, 4, 0.0);
    LineAppendText(line, " ");
    LineAppendInteger(line, df, 3);
    LineAppendText(line, " ");
    appendNumber(line, df != 0 ? termStat(stats, t, 3) : host::CMNGLB.sysmis, 6, 4, 0.0);
    host::DSPLCK(1, 1);
    LineEmit(1, 1, line);
  }
}

// The sign of change gives the direction and its size the term number: 4 means term 4 entered, -4
// that it left. The caller holds headerPrinted between calls, so the heading comes out once until
// that flag is set back to 0.
void CxStepSummaryLine(host::WorkArea& wa, int32_t change, int32_t stepNumber,
                       int32_t& headerPrinted, const int32_t* trm, double llblock,
                       double llprev, double llcur, int32_t pblock, int32_t pprev,
                       int32_t pcur, bool nestedBlock, bool nestedStep) {
  Line line;
  if (headerPrinted == 0) {
    if (host::DSPLRM(1) < 7) host::DSPLCK(1, -1);
    LineStart(line);
    LineAppendText(line, "       Step Change          Block Change");
    host::DSPLCK(1, 3);
    LineEmit(1, 2, line);
    LineStart(line);
    LineAppendText(line, "Step   Chi-Sq.  df   Sig    Chi-Sq.  df   ");
    LineAppendText(line, "Sig       Variable");
    host::DSPLCK(1, 1);
    LineEmit(1, 1, line);
    headerPrinted = 1;
  }
  LineStart(line);
  LineAppendInteger(line, stepNumber, 4);
  LineAppendText(line, " ");
  // Twice the gain in log likelihood: from -100 to -97.5 gives 5.0. A removal lowers both the
  // likelihood and the parameter count, so both signs are turned to report a positive loss.
  double chi = 2.0 * (llcur - llprev);
  int32_t df = pcur - pprev;
  if (change <= 0) {
    chi = -chi;
    df = -df;
  }
  changePart(line, nestedStep, chi, df, 9);
  LineAppendText(line, " ");
  chi = 2.0 * (llcur - llblock);
  df = pcur - pblock;
  // The direction is read from the parameter counts here, not from change, because a step that
  // removes a term can still leave the model larger than it was at the start of the block.
  if (df < 0) {
    chi = -chi;
    df = -df;
  }
  changePart(line, nestedBlock, chi, df, 10);
  LineAppendText(line, change > 0 ? "   IN: " : "  OUT: ");
  std::array<char, 205> label;
  // The label gets whatever the page has left, so it must be built after the figures and the
  // IN/OUT text are in the line.
  CxTermLabel(wa, std::abs(change), trm, host::CMNGLB.pagewidth - LineCount(line), label, true);
  LineAppendLine(line, label);
  host::DSPLCK(1, 1);
  LineEmit(1, 1, line);
}

}  // namespace cox
