// The HILOGLINEAR command from start to end: set-up, a check-only pass over the subcommands,
// the workspace, then per split group the data pass and one analysis per DESIGN. Every way
// out closes the chart context and gives back every array.
#include <algorithm>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/charts.h"
#include "host/errors.h"
#include "host/pool.h"
#include "host/tokens.h"
#include "hiloglinear/command/hl_block.h"
#include "hiloglinear/command/hl_command.h"
#include "hiloglinear/fit/hl_ipf.h"
#include "hiloglinear/report/hl_report.h"
#include "loglinear/shared/ll_shared.h"

namespace hiloglinear {

namespace {

constexpr int32_t kNoRoom = 13801;

// The case pass is ended only when it was opened.
bool gPassOpen = false;

// Two flags are tested because this command sets err in its own block while the host raises
// errflag; either one ends the work.
bool failed() { return hlBlock().err || host::CMNGLB.errflag; }

int64_t classCells() { return int64_t{hlBlock().maxeff} * hlBlock().nfac; }

// Bytes of the run arrays, in 64 bits so that large tables cannot wrap.
int64_t runArrayBytes() {
  // The sum has to match what takeRunArrays asks for, array by array. A 2 by 3 table has 6 cells,
  // maxeff 2, maxlev 3 and margsz 6: 144 + 48 + 16 + 8 + 48 = 264 bytes, or 296 when backward
  // elimination adds its two class tables.
  const HlBlock& b = hlBlock();
  const int64_t cells = b.ncells;
  return 3 * cells * 8 + int64_t{b.margsz} * 8 + classCells() * 4 +
         (b.backreq ? 2 * classCells() * 4 : 0) + int64_t{b.maxeff} * 4 +
         int64_t{b.maxlev} * b.nfac * 8;
}

// After the first failure err makes the later calls return at once, so takeRunArrays can ask for
// its arrays in a row and test err once. A failed index is set to 0, which give reads as not held.
// The size is compared in 64 bits before it is narrowed, and an empty array still takes one unit.
bool take(host::WorkArea& wa, int32_t& index, int32_t unit, int64_t count) {
  HlBlock& b = hlBlock();
  if (b.err) return false;
  if (count > kHlMaxSize || host::QNOMEM(wa, index, unit, unit, int32_t(std::max<int64_t>(count, 1)))) {
    index = 0;
    b.err = true;
    host::ERROR(kNoRoom, 1, 3);
    return false;
  }
  return true;
}

// Unit and count must be those used when the array was taken, including the minimum of one unit.
// Clearing the index makes a second call do nothing.
void give(host::WorkArea& wa, int32_t& index, int32_t unit, int64_t count) {
  if (index != 0) host::FREMEM(index, unit, unit, int32_t(std::max<int64_t>(count, 1)), wa);
  index = 0;
}

// Workspace: the announced total, then a probe for the run arrays.
bool reserveWorkspace(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  const int64_t run = runArrayBytes();
  // These terms cover what HlInitialise has already taken: names, cell weights, class orders,
  // class table and set array. They go into the announced total but not into the probe below.
  const int64_t setup = 20 * 4 + int64_t{b.ncells} * 8 +
                        (b.plany && b.cwgiven ? int64_t{b.ncells} * 8 : 0) + b.maxeff * 4 +
                        classCells() * 4 + ((int64_t{1} << b.nfac) - 1) * 4;
  b.memtot = int32_t(std::min<int64_t>(run, kHlMaxSize));
  host::MEMPSB(b.line, "HILOGLINEAR", 11, int32_t(std::min<int64_t>(run + setup, kHlMaxSize)));
  // With norun the command stops here without err, and HlRun then skips the data pass.
  if (host::CMNGLB.norun) return false;
  int32_t probe = 0;
  // Bytes are rounded up to 4-byte units, so 264 bytes ask for 66. The block is given back at
  // once; it shows a shortage before the arrays are taken one by one.
  const int64_t units = (run + 3) / 4;
  if (run >= kHlMaxSize || host::QNOMEM(wa, probe, 4, 4, int32_t(units))) {
    b.err = true;
    host::ERROR(kNoRoom, 1, 3);
    return false;
  }
  host::FREMEM(probe, 4, 4, int32_t(units), wa);
  return true;
}

void takeRunArrays(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  take(wa, b.margx, 8, b.margsz);
  take(wa, b.elimx, 4, classCells());
  // The check-only pass has read every METHOD by now, so backreq already tells whether any design
  // of the command needs these two tables.
  if (b.backreq) {
    take(wa, b.elim2x, 4, classCells());
    take(wa, b.elim3x, 4, classCells());
  }
  take(wa, b.fitx, 8, b.ncells);
  take(wa, b.obsx, 8, b.ncells);
  take(wa, b.workx, 8, b.ncells);
  take(wa, b.effx, 4, b.maxeff);
  take(wa, b.labx, 8, int64_t{b.maxlev} * b.nfac);
  if (b.err) return;
  // The check-only pass may have read a CWEIGHT value list into this array, so it is set back to
  // unit weights.
  auto cw = HlCellWeights(wa);
  std::fill(cw.begin(), cw.end(), 1.0);
  llshared::LlFactorLevelLabels(
      wa, {reinterpret_cast<char*>(&wa.f64(host::Idx8{b.labx})), size_t(b.maxlev) * b.nfac * 8},
      {{b.facvar.data(), size_t(b.nfac)}, {b.lomin.data(), size_t(b.nfac)},
       {b.nlev.data(), size_t(b.nfac)}, b.nfac, b.maxlev});
}

// Serves both the normal and the exceptional way out, at whatever stage the command stopped. The
// counts are worked out again from the block, so the table sizes must not change between taking an
// array and this call.
void cleanUp(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  if (gPassOpen) host::OBPEND(wa);
  gPassOpen = false;
  host::SSDELS(wa, b.stream);
  give(wa, b.namex, 4, 20);
  give(wa, b.maskx, 4, b.maxeff);
  give(wa, b.classx, 4, classCells());
  give(wa, b.setx, 4, (int64_t{1} << b.nfac) - 1);
  give(wa, b.margx, 8, b.margsz);
  give(wa, b.elimx, 4, classCells());
  give(wa, b.elim2x, 4, classCells());
  give(wa, b.elim3x, 4, classCells());
  give(wa, b.cwx, 8, b.ncells);
  give(wa, b.obsx, 8, b.ncells);
  give(wa, b.fitx, 8, b.ncells);
  give(wa, b.workx, 8, b.ncells);
  give(wa, b.effx, 4, b.maxeff);
  give(wa, b.labx, 8, int64_t{b.maxlev} * b.nfac);
}

// A negative conv means that no criterion was given, or that CRITERIA DEFAULT asked for the
// standard one. The value is worked out from the current group's table, so it has to wait until
// the cases are read; resetGroupSettings puts -1 back for the next group.
void setDefaultCriterion(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  if (b.conv >= 0 || b.ncells <= 0) return;
  b.conv = HlDefaultCriterion(HlObserved(wa), HlCellWeights(wa));
}

// HlSplitGroup reads one group and moves the token stream back to the first subcommand. The inner
// loop then analyses one design for each return of HlParseSubcommands, so every group goes through
// the same subcommands.
void runGroups(host::WorkArea& wa, int32_t& cwcount, bool& cwvarform) {
  HlBlock& b = hlBlock();
  int32_t groups = 0;
  for (;;) {
    const bool read = HlSplitGroup(wa);
    // A group read only in part (a host error while reading) is never analysed.
    if (failed()) return;
    if (host::CMNGLB.eofflag) {
      // An active file without a single group is reported, not passed as a success.
      if (groups == 0 && !read) {
        b.err = true;
        host::ERROR(13867, 1, 3);
      }
      return;
    }
    ++groups;
    for (;;) {
      HlParseSubcommands(wa, cwcount, cwvarform);
      if (failed()) return;
      setDefaultCriterion(wa);
      if (b.satur) HlSaturatedTests(wa);
      if (!failed()) HlAnalyzeDesign(wa);
      // METHOD and MAXORDER hold for one design only, so they are cleared after its analysis;
      // settings such as CRITERIA and PRINT carry over to the group's next design.
      b.method = 0;
      b.maxorder = 0;
      if (failed() || host::CMNGLB.eofflag) return;
      // The parser has stepped over the slashes after a DESIGN, so an end token here means nothing
      // follows. Another call would find no DESIGN and add a saturated one.
      if (host::CMNSYM.tokclass == host::kTokEnd) break;
    }
  }
}

}  // namespace

void HlRun(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  gPassOpen = false;
  int32_t cwcount = 0;
  bool cwvarform = false;
  try {
    HlInitialise(wa);
    if (!failed()) {
      // With runpass still false the parser does not stop at a DESIGN but reads the whole command.
      // What it finds, such as backreq and cwvar, is needed for the workspace and the data pass
      // that follow.
      b.checkpass = true;
      HlParseSubcommands(wa, cwcount, cwvarform);
      b.checkpass = false;
    }
    if (!failed()) {
      b.runpass = true;
      if (reserveWorkspace(wa)) takeRunArrays(wa);
    }
    if (!failed() && !host::CMNGLB.norun) {
      host::CMNGLB.passflag = false;
      host::OBINIT(wa);
      if (!host::CMNGLB.errflag) {
        host::OBPINI(wa);
        gPassOpen = !host::CMNGLB.errflag;
      }
      if (gPassOpen) {
        int32_t out = 0;
        host::XYBEG(wa, 2, out);
        runGroups(wa, cwcount, cwvarform);
      }
    }
  } catch (...) {
    host::XYENDF(wa);
    cleanUp(wa);
    throw;
  }
  host::XYENDF(wa);
  cleanUp(wa);
}

}  // namespace hiloglinear
