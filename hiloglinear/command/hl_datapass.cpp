// One split group: its cases into the observed cells (and the CWEIGHT variable's cell means),
// the settings that start afresh per group, and the data reports.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "host/tokens.h"
#include "hiloglinear/command/hl_block.h"
#include "hiloglinear/command/hl_command.h"
#include "hiloglinear/fit/hl_cells.h"
#include "hiloglinear/report/hl_listing.h"
#include "hiloglinear/report/hl_report.h"

namespace hiloglinear {

namespace {

using Counts = HlCaseCounts;

HlCellRules cellRules() {
  const HlBlock& b = hlBlock();
  return {b.nfac, b.facvar.data(), b.lomin.data(), b.nlev.data(), b.include, host::CMNGLB.wgtvar,
          b.cwvar};
}

// A missing case weight (13862) or cell weight (13863) stops the command.
void reportStop(HlRowsStop stop) {
  if (stop == HlRowsStop::none) return;
  host::ERROR(stop == HlRowsStop::missingWeight ? 13862 : 13863, 1, 3);
  hlBlock().err = true;
}

// Reads the group's cases; false when the data ended before a group. The group's rows are
// counted on the worker threads when the pass hands them over, else case by case.
bool readCases(host::WorkArea& wa, Counts& n) {
  HlBlock& b = hlBlock();
  b.err = false;
  auto obs = HlObserved(wa), cw = HlCellWeights(wa);
  std::fill(obs.begin(), obs.end(), 0.0);
  // Every group starts from unit weights: a value list is read again with the subcommands,
  // the variable form is filled below, so no group inherits another's weights.
  std::fill(cw.begin(), cw.end(), 1.0);
  // Cases of a missing, zero or negative weight come to the rules of HlCountCase, not the
  // host's.
  host::setPassWeights(host::PassWeights::All);
  const HlCellRules rules = cellRules();
  for (bool first = true;; first = false) {
    host::OBSERV(wa);
    if (host::CMNGLB.eofflag) return false;
    if (host::CMNGLB.grpbreak) break;
    HlRowsStop stop = HlRowsStop::none;
    if (first && HlCountGroupRows(wa, rules, obs, cw, n, stop)) {
      reportStop(stop);
      if (b.err) return true;
      continue;  // the group's break comes next
    }
    const host::Cell8* row = &wa.cell(host::Idx8{host::CMNGLB.casepos});
    const double w = host::CMNGLB.wgtvar != 0 ? host::CMNGLB.casewt : 1.0;
    reportStop(HlCountCase(row, w, rules, obs, cw, n, wa));
    if (b.err) return true;
  }
  if (n.accepted == 0) {
    if (!b.err) host::ERROR(13867, 1, 3);
    b.err = true;
  }
  // A negative cell weight would start the fit from negative counts: such a cell is taken
  // as a structural zero, as a value list's negative weights are.
  if (b.cwvar != 0)
    for (double& c : cw) c = std::max(c, 0.0);
  return true;
}

// A count (a whole number, of cases or of weights) 10 wide; exponent form when it is longer.
void countLine(double n, std::string_view text) {
  HlStartLine();
  host::PSBX(1);
  HlPutReal(n, 10, 0);
  host::PSBH(text, int32_t(text.size()));
  HlPrintLine();
}

void resetGroupSettings(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  b.iterate = 20;
  b.maxsteps = 10;
  b.ndesign = 0;
  b.method = 0;
  b.maxorder = 0;
  b.pval = 0.05f;
  b.conv = -1.0;
  b.delta = 0.5;
  host::SSETPT(wa, b.stream, b.cmdpos - 1);
  host::SSNXT1(wa, b.stream);
  b.noest = b.cwgiven = b.prassoc = b.plany = b.plresid = b.plnorm = false;
  b.prfreq = b.prresid = true;
}

}  // namespace

bool HlSplitGroup(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  Counts n;
  const bool group = readCases(wa, n);
  if (host::CMNGLB.errflag || b.err || !group || host::CMNGLB.eofflag) return group;
  b.nused = std::floor(n.weighted + 0.5);
  host::DPHEAD(wa);
  host::DSPLCK(1, 1);
  host::PRTBLK(1);
  HlBanner();
  resetGroupSettings(wa);

  host::PRTBLK(1);
  HlPrintText("DATA   Information");
  host::PRTBLK(1);
  countLine(n.accepted, " unweighted cases accepted.");
  countLine(n.outOfRange, " cases rejected because of out-of-range factor values.");
  countLine(n.missing, " cases rejected because of missing data.");
  countLine(b.nused, " weighted cases will be used in the analysis.");

  host::PRTBLK(2);
  HlReserveLines(9);
  HlPrintText("FACTOR Information");
  host::PRTBLK(1);
  HlPrintText("   Factor  Level  Label");
  HlReserveLines(3);
  for (int32_t f = 1; f <= b.nfac; ++f) {
    HlStartLine();
    host::PSBX(3);
    host::PSBH(HlFactorName(wa, f), 8);
    HlPutInt(b.nlev[f - 1], 5);
    host::PSBX(2);
    host::DICGET(wa, b.facvar[f - 1]);
    char label[32];
    int32_t len = 0;
    std::memset(label, ' ', sizeof label);
    host::VARLAB(label, 32, len);
    host::PSBH({label, 32}, std::clamp(len, 0, 32));
    HlPrintLine();
    HlReserveLines(1);
  }
  HlSeparatorLine();
  return true;
}

}  // namespace hiloglinear
