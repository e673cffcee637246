// The model report after a fit: "-2 Log Likelihood", the overall score test, the changes from
// the previous block and step, then the coefficient tables.
#include <array>

#include "coxreg/command/cox_block.h"
#include "coxreg/fit/term_table.h"
#include "coxreg/report/model_report.h"
#include "coxreg/report/report_numbers.h"
#include "host/blocks.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/sets.h"

namespace cox {
namespace {

using velkreg::LineAppendFill;
using velkreg::LineAppendInteger;
using velkreg::LineAppendText;
using velkreg::LineEmit;
using velkreg::LineStart;

// One "Previous Block" or "Previous Step" line: chi-square, df and significance of the change,
// signs turned when the model lost parameters.
void changeLine(std::string_view label, double llcur, double llref, int32_t pcur, int32_t pref,
                double undefined) {
  // Likelihood-ratio statistic: log likelihoods of -100 now and -104.5 before give 9.
  double chi = 2.0 * (llcur - llref);
  int32_t df = pcur - pref;
  // After a removal both numbers come out reversed, for instance -9 on -2 df, and are turned into
  // 9 on 2 df.
  if (df < 0) {
    df = -df;
    chi = -chi;
  }
  std::array<char, 256> line;
  LineStart(line);
  LineAppendText(line, label);
  appendNumber(line, chi, 13, 3, 0.0);
  LineAppendInteger(line, df, 6);
  // With equal parameter counts there is no distribution to test against, so the undefined marker
  // goes to appendNumber instead.
  appendNumber(line, df != 0 ? chiSquareSig(chi, df) : undefined, 7, 4, 0.0);
  host::DSPLCK(1, 1);
  LineEmit(1, 1, line);
}

}  // namespace

void CxFitStatistics(double llblock, double llprev, double llcur, int32_t pblock,
                     int32_t pprev, int32_t pcur, double score0, bool blockFlag,
                     bool stepFlag) {
  double undefined = 0.0;
  host::PCINMS(undefined);
  if (host::DSPLRM(1) < 8) host::DSPLCK(1, -1);
  std::array<char, 256> line;
  LineStart(line);
  LineAppendText(line, "-2 Log Likelihood ");
  appendNumber(line, -2.0 * llcur, 11, 3, 0.0);
  host::DSPLCK(1, 2);
  LineEmit(1, 2, line);
  // The column titles are left out when no line would follow under them, as for an empty model
  // with neither change asked for.
  if (blockFlag || stepFlag || pcur != 0) {
    LineStart(line);
    LineAppendFill(line, 19, " ");
    LineAppendText(line, "Chi-Square    df    Sig");
    host::DSPLCK(1, 2);
    LineEmit(1, 2, line);
  }
  // A model without columns has no overall test, as its df would be 0.
  if (pcur != 0) {
    LineStart(line);
    LineAppendText(line, "Overall (score) ");
    appendNumber(line, score0, 13, 3, 0.0);
    LineAppendInteger(line, pcur, 6);
    appendNumber(line, chiSquareSig(score0, pcur), 7, 4, 0.0);
    host::DSPLCK(1, 1);
    LineEmit(1, 1, line);
  }
  if (blockFlag || stepFlag) {
    LineStart(line);
    LineAppendText(line, "Change (-2LL) from");
    host::DSPLCK(1, 1);
    LineEmit(1, 1, line);
  }
  // Both lines describe the same current model; only the reference log likelihood and parameter
  // count differ.
  if (blockFlag) changeLine(" Previous Block ", llcur, llblock, pcur, pblock, undefined);
  if (stepFlag) changeLine(" Previous Step  ", llcur, llprev, pcur, pprev, undefined);
}

void CxModelReport(host::WorkArea& wa, int32_t* trm, const double* stats, const double* score,
                   double score0, const double* beta, const double* infotri,
                   const double* momdiag, double llblock, double llprev, double llcur,
                   int32_t pblock, int32_t pprev, int32_t pcur, int32_t modterms,
                   int32_t accset, bool blockFlag, bool stepFlag, double* workvec,
                   double* worktri, int32_t colset, int32_t pivset) {
  const CoxBlock& b = CXBLK;
  CxFitStatistics(llblock, llprev, llcur, pblock, pprev, pcur, score0, blockFlag, stepFlag);
  const int32_t nterms = host::XSTSIZ(modterms);
  if (nterms > 0) {
    if (b.cilevel <= 0.0) {
      CxEquationTable(wa, trm, stats, beta, infotri, llblock, modterms, accset);
    } else if (b.trmwid + 80 <= host::CMNGLB.pagewidth) {
      // The table with intervals needs 80 columns beside the term labels: trmwid = 12 fits a page
      // of 92. On a narrower page the coefficients and the intervals are printed as two tables.
      CxEquationTableCI(wa, trm, stats, beta, infotri, llblock, modterms, accset);
    } else {
      CxCoefficientTable(wa, trm, stats, beta, infotri, llblock, modterms, accset);
      CxExpBIntervalTable(wa, trm, beta, infotri, modterms, accset);
    }
  }
  // All terms are in the model, so nothing remains for the second table.
  if (nterms == b.ntrm) return;
  for (int32_t t = 1; t <= b.ntrm; ++t) {
    // Looks for one term that is outside the model and not hidden. The first one found prints the
    // table, which is given the whole term set rather than t, and ends the search; if the terms
    // left out are all hidden, no table appears.
    if (host::XSTHAS(modterms, t) || termHidden(trm, t)) continue;
    CxNotInEquationTable(wa, trm, stats, score, infotri, momdiag, llblock, modterms, workvec,
                         worktri, colset, pivset);
    return;
  }
}

}  // namespace cox
