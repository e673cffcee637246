// The LOGLINEAR command from start to end: parse, size, allocate, then per split group the
// data pass and the designs; every way out closes the output context and releases all.
#include <algorithm>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/charts.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/pool.h"
#include "host/tokens.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_command.h"
#include "loglinear/fit/ll_design.h"
#include "loglinear/fit/ll_fit.h"
#include "loglinear/shared/ll_shared.h"

namespace loglinear {

namespace {

constexpr int32_t kNoRoom = 12714;

// A phase can report trouble in two ways, through the block's own abort flag or through the host's
// errflag, so both are tested wherever the run decides whether to go on.
bool failed() { return llBlock().abort || host::CMNGLB.errflag; }

// Workspace estimate of the arrays the driver takes, in 64 bits.
int64_t arrayBytes() {
  const LlBlock& b = llBlock();
  const int64_t d = 8, i = 4, ml = b.maxlev, nc = b.ncell, mc = b.maxcol;
  // The 64-bit ml, nc, d and i lead the products so that none of them is formed in 32 bits. The
  // terms mirror the take calls of LlAllocateArrays (3 * nc covers ixadjres, ixobs and ixexp), so
  // an array added there needs its term here.
  int64_t t = (b.nfac + 1) * ml * ml * d + 3 * nc * d + (int64_t{b.ncellx} + b.ncellby) * d +
              ml * b.nfac * d + 3 * int64_t{b.maxeff} * i + (b.maxeff + 1) * i +
              nc * b.ncov * d + nc * b.ngresv * i + (int64_t{b.veclen} + 2) * d + b.ncov * d;
  const int64_t a = b.veclen * mc * d;
  // A packed triangle, two vectors and a per-population table: with mc = 3 the triangle is 3 * 4 /
  // 2 = 6 doubles, 48 bytes.
  const int64_t bb = mc * (mc + 1) / 2 * d + 2 * mc * d + int64_t{b.ncellby} * mc * d;
  const int64_t c = b.veclen * d;
  // Only the larger of bb and c is added, so the two are counted as sharing the same room.
  return t + a + std::max(bb, c);
}

// The element size serves as the index unit too. A refusal sets abort and reports the error here,
// so callers only have to stop.
bool take(int32_t& index, int32_t size, int64_t count) {
  if (LlTake(index, size, size, count)) return true;
  llBlock().abort = true;
  host::ERROR(kNoRoom, 1, 3);
  return false;
}

}  // namespace

// The && chain stops at the first refusal, which gives a single message. Blocks taken before it
// stay recorded and are given back by LlCleanUp.
void LlAllocateArrays(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  const int64_t ml = b.maxlev, nc = b.ncell;
  bool ok = take(b.ixcon, 8, (b.nfac + 1) * ml * ml) && take(b.ixadjres, 8, nc) &&
            take(b.ixobs, 8, nc) && take(b.ixexp, 8, nc) && take(b.ixmargby, 8, b.ncellby) &&
            take(b.ixmargx, 8, b.ncellx) && take(b.ixlabel, 8, ml * b.nfac) &&
            take(b.ixefd, 4, b.maxeff) && take(b.ixefc, 4, int64_t{b.maxeff} + 1) &&
            take(b.ixefa, 4, b.maxeff) && take(b.ixefb, 4, b.maxeff) &&
            take(b.ixcov, 8, nc * b.ncov) && take(b.ixgres, 4, nc * b.ngresv);
  if (ok) {
    // This must precede the taking of ixvec, whose length it sets: ncov = 2, maxpar = 7 and ncell
    // = 12 give 12, hence 14 doubles.
    b.veclen = std::max({b.ncov + 1, b.maxpar, b.ncell});
    ok = take(b.ixvec, 8, int64_t{b.veclen} + 2) && take(b.ixcovsum, 8, b.ncov);
  }
  ++b.maxest;
  if (!ok || b.abort) return;
  // The labels are characters stored in a block of doubles, eight bytes a slot and maxlev slots
  // per factor, the layout LlLevelLabel reads.
  llshared::LlFactorLevelLabels(
      wa, {reinterpret_cast<char*>(&wa.f64(host::Idx8{b.ixlabel})), static_cast<size_t>(ml * b.nfac * 8)},
      {b.facvar, b.loff, b.nlev, b.nfac, b.maxlev});
}

// The flags and the block records are cleared once acted upon, so no pass is ended twice and no
// block is freed twice.
void LlCleanUp(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  // The case pass is ended exactly when it was opened, whatever happened since.
  if (b.passopen) host::OBPEND(wa);
  b.passopen = false;
  host::SSDELS(wa, b.TokenStream);
  LlGiveAll();
  if (b.gresid) host::WCLOS2(host::CMNGLB.seqfcb);
  b.gresid = false;
}

void LlRun(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  int32_t cwcount = 0;
  bool cwvarflag = false;
  LlInitialise(wa);
  if (!failed()) LlParseSubcommands(wa, cwcount, cwvarflag);
  if (!failed()) {
    b.reread = true;
    // arrayBytes reads veclen, so it has to be set first.
    b.veclen = std::max(b.ncov + 1, b.ncell);
    b.total64 += arrayBytes();
    // The 32-bit total is capped, not wrapped: 3000000000 bytes become 2147483647, while total64
    // keeps the true figure for the test below.
    b.total = static_cast<int32_t>(std::min(b.total64, kLlMaxSize));
    host::MEMPSB(b.line, "LOGLINEAR", 9, b.total);
    bool go = !host::CMNGLB.norun;
    if (go) {
      int32_t probe = 0;
      // The whole estimate is taken as one block and freed at once, to learn whether there is room
      // before any array is taken. Bytes are rounded up to 4-byte units, so 1001 bytes ask for
      // 251. The size test comes first and keeps the cast in range.
      if (b.total64 >= kLlMaxSize ||
          host::QNOMEM(wa, probe, 4, 4, static_cast<int32_t>((b.total64 + 3) / 4))) {
        b.abort = true;
        host::ERROR(kNoRoom, 1, 3);
        go = false;
      } else {
        host::FREMEM(probe, 4, 4, static_cast<int32_t>((b.total64 + 3) / 4), wa);
      }
    }
    if (go) LlAllocateArrays(wa);
    if (go && !failed()) {
      host::OBINIT(wa);
      if (!host::CMNGLB.errflag) {
        host::CMNGLB.passflag = false;
        host::CMNGLB.passopt = true;
        host::OBPINI(wa);
        b.passopen = !host::CMNGLB.errflag;
      }
      if (b.passopen) {
        int32_t out = 0;
        host::XYBEG(wa, 2, out);
        for (;;) {
          LlDataPass(wa);
          // An error while the cases were read (a missing weight) ends the command.
          if (host::CMNGLB.eofflag || host::CMNGLB.errflag) break;
          if (b.abort) continue;
          b.veclen = std::max(b.ncell2, b.ncov + 1);
          bool stop = false;
          for (;;) {
            LlParseSubcommands(wa, cwcount, cwvarflag);
            if (failed()) {
              stop = true;
              break;
            }
            if (!b.designready) break;  // the group's last design was skipped
            // Setting up and fitting may move the token stream, so the place where the parser
            // stopped is kept. SSETPT to pos - 1 followed by LlNext makes token pos current again.
            const int32_t pos = host::CMNSYM.tokpos;
            b.veclen = std::max(b.ncell2, b.ncov + 1);
            LlSetUpDesign(wa);
            if (!failed()) LlFitDesign(wa);
            if (failed()) {
              stop = true;
              break;
            }
            host::SSETPT(wa, b.TokenStream, pos - 1);
            LlNext(wa);
            if (host::CMNGLB.eofflag) {
              stop = true;
              break;
            }
            b.abort = false;
            // At the end of the command the inner loop ends without stop, so the outer loop goes
            // on to the next split group.
            if (host::CMNSYM.tokclass == host::kTokEnd) break;
          }
          if (stop) break;
        }
      }
    }
  }
  host::XYENDF(wa);
  LlCleanUp(wa);
}

}  // namespace loglinear
