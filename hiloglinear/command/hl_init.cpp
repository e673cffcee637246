// Defaults of every command, the factor list and the table sizes derived from it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/pool.h"
#include "host/tokens.h"
#include "hiloglinear/command/hl_block.h"
#include "hiloglinear/command/hl_command.h"
#include "hiloglinear/fit/hl_model.h"
#include "hiloglinear/report/hl_listing.h"

namespace hiloglinear {

namespace {

// The constant false result lets readFactorList report and leave in one statement.
bool fail(int32_t number, int32_t context) {
  hlBlock().err = true;
  host::ERROR(number, context, 3);
  return false;
}

// Reads runs of names that share one range, as in A B (1,3) C (0,1), until a slash or the end.
// Until HlInitialise subtracts lomin, nlev holds the upper bound and not the number of levels.
bool readFactorList(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  const int32_t delims[] = {host::kCodeLParen, host::kCodeSlash};
  for (;;) {
    int32_t read = 0;
    bool failure = false;
    // Tested before the read, so that PRVRLT is not handed a position past the end of facvar.
    if (b.nfac >= kHlMaxFactors) return fail(13803, 3);
    host::PRVRLT(wa, b.stream, true, 1, delims, 2, &b.facvar[b.nfac], kHlMaxFactors - b.nfac,
                 read, failure, true);
    if (failure) {
      b.err = true;
      return false;
    }
    if (host::CMNSYM.tokcode != host::kCodeLParen) return fail(13803, 3);
    double lo = 0, hi = 0;
    int32_t status = 0;
    host::UTRNGE(wa, lo, hi, status);
    // The status is added to the base number, so a status of 1 reports 13804.
    if (status != 0) return fail(13803 + status, 3);
    int32_t msg = 0;
    // The machine limits are tested first to get messages of their own. Bounds that pass the whole
    // chain are whole numbers within a million either way, which makes the casts below exact.
    if (lo == host::CMNMCH.mchlow) msg = 13806;
    else if (hi == host::CMNMCH.mchhigh) msg = 13807;
    else if (lo < -1.0e6) msg = 13808;
    else if (hi > 1.0e6) msg = 13809;
    else if (lo != std::trunc(lo)) msg = 13810;
    else if (hi != std::trunc(hi)) msg = 13811;
    else if (lo >= hi) msg = 13812;  // fewer than two levels cannot make a table
    if (msg) return fail(msg, 2);
    for (int32_t i = b.nfac; i < b.nfac + read; ++i) {
      b.lomin[i] = static_cast<int32_t>(lo) - 1;
      b.nlev[i] = static_cast<int32_t>(hi);
    }
    b.nfac += read;
    if (host::CMNSYM.tokclass == host::kTokEnd || host::CMNSYM.tokcode == host::kCodeSlash) break;
  }
  return true;
}

}  // namespace

// Each stage runs only while err is clear, since it builds on the one before: factors, names,
// table sizes, then arrays. Arrays already taken when a later stage fails stay recorded in the
// block, and cleanUp gives them back.
void HlInitialise(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  b = HlBlock{};
  b.sysmis = host::CMNGLB.sysmis;
  b.width = host::CMNGLB.pagewidth;
  b.nlev.fill(1);
  host::CMNGLB.casepos = 0;
  int32_t status = 0;
  host::SSTACK(wa, b.stream, true, status);
  host::STATOP(wa, "        ", "        ", 0, 0);
  if (status > 0) {
    fail(13801, 1);
    b.cmdpos = host::CMNSYM.tokpos;
    return;
  }
  b.include = host::CMNGLB.usermis;
  b.estw = b.width <= 92 ? -12 : -16;
  host::SHOMEM(wa);
  host::SSNXT1(wa, b.stream);
  host::SSNXT1(wa, b.stream);
  if (readFactorList(wa)) {
    // Twenty 4-byte units make the 80 bytes of ten 8-character names, the length also used where
    // the names are filled in and looked up.
    if (host::QNOMEM(wa, b.namex, 4, 4, 20)) fail(13801, 1);
  }
  if (!b.err) {
    host::DIVNML(b.nfac, b.facvar.data(), {wa.bytes(host::Idx4{b.namex}), 80}, wa);
    // A factor named twice: one line for each repeat, and the command stops. The line is
    // the command's error (logged as such, so the run ends with an error status).
    std::vector<bool> repeat(static_cast<size_t>(b.nfac), false);
    const char* names = wa.bytes(host::Idx4{b.namex});
    for (int32_t i = 0; i < b.nfac; ++i)
      for (int32_t j = i + 1; j < b.nfac; ++j) {
        // Skipping marked entries keeps a repeat from being reported again: A A A gives two lines,
        // not three.
        if (repeat[size_t(i)] || repeat[size_t(j)] ||
            std::memcmp(names + 8 * i, names + 8 * j, 8) != 0)
          continue;
        repeat[size_t(j)] = true;
        std::string name(names + 8 * j, 8);
        name.erase(name.find_last_not_of(' ') + 1);
        host::logMessageLine(" *** ERROR *** Duplicate FACTOR name .. " + name, 3);
        HlReserveLines(1);
        host::CMNGLB.errflag = true;
        b.err = true;
      }
  }
  if (!b.err) {
    b.maxlev = -1;
    // Held just above the limit as it grows, so that the product cannot wrap: four factors
    // of 65,536 levels make 2^64 cells.
    int64_t cells = 1;
    for (int32_t i = 0; i < b.nfac; ++i) {
      // Turns the upper bound into a count of levels: the range (0,2) was stored as lomin -1 and
      // nlev 2, and becomes 2 + 1 = 3. Each count is at least two, so a product that has reached
      // the cap below stays there.
      b.nlev[i] -= b.lomin[i];
      b.maxlev = std::max(b.maxlev, b.nlev[i]);
      cells = std::min(cells * b.nlev[i], kHlMaxSize + 1);
    }
    // A table this size cannot be held: refused as no room rather than wrapped.
    if (cells > kHlMaxSize) fail(13801, 1);
    b.ncells = static_cast<int32_t>(std::min<int64_t>(cells, kHlMaxSize));
    // The most effects of a single order, and also the most classes possible when none lies inside
    // another: 6 for four factors, 10 for five. It sets the number of rows in the class table.
    b.maxeff = HlBinomial(b.nfac, b.nfac / 2);
  }
  if (!b.err) {
    // These arrays are taken before the subcommands are read because the check-only pass already
    // writes classes, orders and a CWEIGHT list into them. The set array has one entry per
    // non-empty set of factors, 7 for three factors.
    if (host::QNOMEM(wa, b.maskx, 4, 4, b.maxeff) ||
        host::QNOMEM(wa, b.classx, 4, 4, b.maxeff * b.nfac) ||
        host::QNOMEM(wa, b.setx, 4, 4, (1 << b.nfac) - 1) ||
        host::QNOMEM(wa, b.cwx, 8, 8, b.ncells))
      fail(13801, 1);
  }
  if (!b.err) {
    // Room for the margins of the largest model of one order. A 2 by 3 by 4 table has 24 cells,
    // but its two-way margins need 6 + 8 + 12 = 26. With two factors the one-way margins cannot
    // outgrow the table, so the loop is skipped.
    int64_t margsz = b.ncells;
    for (int32_t r = b.nfac - 1; b.nfac > 2 && r >= 1; --r) {
      std::vector<int32_t> list(b.nfac), out(size_t(b.nfac) * b.maxeff);
      for (int32_t f = 0; f < b.nfac; ++f) list[f] = f + 1;
      const int32_t n = HlEnumerateEffects(b.nfac, 0, {}, out, list, b.nfac - r - 1);
      margsz = std::max(margsz, HlMarginalSizeSum(b.nfac, n, b.nlev, out));
    }
    b.margsz = static_cast<int32_t>(std::min<int64_t>(margsz, kHlMaxSize));
  }
  // Marks where the subcommands begin; resetGroupSettings returns to this token for every split
  // group.
  b.cmdpos = host::CMNSYM.tokpos;
}

}  // namespace hiloglinear
