// LOGLINEAR's defaults and its variable specification: factor lists with ranges, BY, WITH.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "host/pool.h"
#include "host/session.h"
#include "host/tokens.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_command.h"
#include "loglinear/command/ll_listing.h"

namespace loglinear {

namespace {

// Sets the LlBlock defaults and turns the variable specification into factor ranges, table sizes
// and pool arrays. LlInitialise resets the block, fills the defaults and calls LlParseVariables,
// which reads the factors, those after BY and then the covariates. Table sizes must be known and
// within kLlMaxSize before the arrays that depend on them are taken. A fault sets b.abort and
// returns at once, leaving the later fields unset. The small token helpers work on the block's
// TokenStream and are used by the subcommand parsers too.
constexpr int32_t kNoRoom = 12714;
// Duplicate or clashing names: the printed lines say what, this makes the host see an error.
constexpr int32_t kNameClash = 12702;

// Unlike fault() in the subcommands, this does not move the token, because a bad variable list
// ends the parsing.
void fail(int32_t number, int32_t context) {
  llBlock().abort = true;
  host::ERROR(number, context, 3);
}

// A name is eight bytes, or two 4-byte units, so the third begins 4 units after idx4.
std::string_view name8(host::WorkArea& wa, int32_t idx4, int32_t i) {
  return {wa.bytes(host::Idx4{idx4 + 2 * (i - 1)}), 8};
}

// Reads groups "vars (min, max)" into facvar from position count + 1; false on a fault.
bool parseFactorList(host::WorkArea& wa, int32_t room, std::span<const int32_t> delims,
                     int32_t& count) {
  LlBlock& b = llBlock();
  // room counts from here, not from the start of facvar, so the list after BY gets only the places
  // left over.
  const int32_t first = count;
  for (;;) {
    int32_t read = 0;
    bool failure = false;
    const int32_t left = room - (count - first);
    if (left <= 0) {
      fail(12716, 1);
      return false;
    }
    host::PRVRLT(wa, b.TokenStream, true, 1, delims.data(), static_cast<int32_t>(delims.size()),
                 &b.facvar[static_cast<size_t>(count)], left, read, failure, true);
    if (failure) {
      b.abort = true;
      return false;
    }
    // Every group of variables must be followed by its range.
    if (host::CMNSYM.tokcode != host::kCodeLParen) {
      fail(12703, 3);
      return false;
    }
    double lo = 0, hi = 0;
    int32_t status = 0;
    host::UTRNGE(wa, lo, hi, status);
    // A nonzero status from UTRNGE selects the message by offset, so status 1 becomes 12704.
    int32_t msg = status != 0 ? 12703 + status : 0;
    if (msg == 0) {
      // The machine extremes are tested ahead of the million limits to get messages of their own.
      // After these tests both ends are whole and small enough for the int32_t conversions that
      // follow.
      if (lo == host::CMNMCH.mchlow) msg = 12706;
      else if (hi == host::CMNMCH.mchhigh) msg = 12707;
      else if (lo < -1.0e6) msg = 12708;
      else if (hi > 1.0e6) msg = 12709;
      else if (lo != std::trunc(lo)) msg = 12710;
      else if (hi != std::trunc(hi)) msg = 12711;
      else if (lo >= hi) msg = 12712;  // a reversed range cannot make a table either
      if (msg != 0) {
        fail(msg, 2);
        return false;
      }
    } else {
      fail(msg, 3);
      return false;
    }
    for (int32_t i = count; i < count + read; ++i) {
      // nlev holds the upper end for now; LlParseVariables later subtracts loff. A range (2, 5)
      // gives loff 1 and nlev 5, then 4 levels, with the value 2 as level 1.
      b.loff[static_cast<size_t>(i)] = static_cast<int32_t>(lo) - 1;
      b.nlev[static_cast<size_t>(i)] = static_cast<int32_t>(hi);
    }
    count += read;
    // Anything else after a range begins another group with a range of its own.
    const auto& s = host::CMNSYM;
    if (s.tokclass == host::kTokEnd || s.tokcode == host::kCodeSlash ||
        s.tokcode == host::kCodeWITH || s.tokcode == host::kCodeBY)
      return true;
  }
}

// Reports every repeated name; false when one repeats.
bool checkDuplicates(host::WorkArea& wa, int32_t idx4, int32_t count, bool covariates) {
  std::vector<bool> gone(static_cast<size_t>(count) + 1, false);
  int32_t left = count;
  for (int32_t i = 1; i <= count; ++i) {
    // A name already reported as a repeat is not compared again. For A, B, A, A the first A
    // reports positions 3 and 4, and nothing is printed twice.
    if (gone[static_cast<size_t>(i)]) continue;
    for (int32_t j = i + 1; j <= count; ++j) {
      if (gone[static_cast<size_t>(j)] || name8(wa, idx4, i) != name8(wa, idx4, j)) continue;
      LlBlock& b = llBlock();
      host::PSBSET(b.line, b.linelen);
      host::PSBH(" *** ERROR *** ", 15);
      const std::string_view what =
          covariates ? "Duplicate COVARIATE name .. " : "Duplicate FACTOR name .. ";
      host::PSBH(what, static_cast<int32_t>(what.size()));
      host::PSBA(name8(wa, idx4, i));
      host::PSBEND();
      host::PRTSTR(b.line, b.linelen);
      LlReserveLines(1);
      gone[static_cast<size_t>(j)] = true;
      --left;
    }
  }
  return left == count;
}

// Prints a line for each clash instead of stopping at the first, so the user sees them all in one
// run.
bool checkFactorCovariate(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  bool clash = false;
  for (int32_t f = 1; f <= b.nfac; ++f)
    for (int32_t c = 1; c <= b.ncov; ++c) {
      if (name8(wa, b.ixvars, f) != name8(wa, b.ixcvar, c)) continue;
      host::PSBSET(b.line, b.linelen);
      host::PSBH(" *** ERROR ***  ", 16);
      host::PSBA(name8(wa, b.ixvars, f));
      host::PSBH(" appears as both FACTOR and COVARIATE.", 38);
      host::PSBEND();
      host::PRTSTR(b.line, b.linelen);
      LlReserveLines(1);
      clash = true;
    }
  return !clash;
}

void addTotal(int64_t bytes) {
  LlBlock& b = llBlock();
  b.total64 += bytes;
  b.total = static_cast<int32_t>(std::min<int64_t>(b.total64, kLlMaxSize));
}

bool take(int32_t& index, int32_t unit, int32_t size, int64_t count) {
  if (LlTake(index, unit, size, count)) return true;
  fail(kNoRoom, 1);
  return false;
}

}  // namespace

void LlNext(host::WorkArea& wa) { host::SSNXT1(wa, llBlock().TokenStream); }

bool LlSubcommandEnded() {
  return host::CMNSYM.tokclass == host::kTokEnd || host::CMNSYM.tokcode == host::kCodeSlash;
}

void LlSkipSubcommand(host::WorkArea& wa) {
  while (!LlSubcommandEnded()) LlNext(wa);
}

// The block must be reset first, because the parsing below adds to fields such as total64 and ncov
// and does not set them.
void LlInitialise(host::WorkArea& wa) {
  LlResetBlock();
  LlBlock& b = llBlock();
  b.sysmis = host::CMNGLB.sysmis;
  b.width = host::CMNGLB.pagewidth;
  b.narrow = b.width < 116;
  b.colw2 = b.narrow ? -12 : -16;
  b.include = host::CMNGLB.usermis;
  int32_t status = 0;
  host::SSTACK(wa, b.TokenStream, true, status);
  host::STATOP(wa, "        ", "        ", 0, 0);
  if (status == 1) {
    fail(12701, 2);
    return;
  }
  host::SHOMEM(wa);
  LlParseVariables(wa);
}

// Fills column f of two tables, first column and number of columns, with a row for each way to
// select from the factor. Row 1 is the whole factor, row v the single column v - 1, and rows past
// its levels are zero. Three levels give (1, 2), (1, 1), (2, 1), then (0, 0).
void LlLevelSelections(host::WorkArea& wa, int32_t f) {
  LlBlock& b = llBlock();
  const int32_t rows = b.maxlev + 1;
  for (int32_t v = 1; v <= rows; ++v) {
    int32_t& firstcol = wa.i32(host::Idx4{b.ixlvl + (v - 1) * kLlMaxFactors + f - 1});
    int32_t& ncols = wa.i32(host::Idx4{b.lvl2 + (v - 1) * kLlMaxFactors + f - 1});
    const int32_t nl = b.nlev[static_cast<size_t>(f - 1)];
    if (v == 1) {
      firstcol = 1;
      ncols = nl - 1;
    } else if (v <= nl) {
      firstcol = v - 1;
      ncols = 1;
    } else {
      firstcol = ncols = 0;
    }
  }
}

// Order matters throughout: names are needed for the duplicate checks, and the level counts for
// maxlev, the cell counts and the array sizes.
void LlParseVariables(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  addTotal(host::MEMALU(20, 4));
  if (!take(b.ixvars, 4, 4, 20)) return;

  LlNext(wa);  // the command name
  LlNext(wa);  // the first variable
  static constexpr int32_t kBeforeBy[] = {host::kCodeBY, host::kCodeLParen, host::kCodeWITH,
                                          host::kCodeSlash};
  static constexpr int32_t kAfterBy[] = {host::kCodeLParen, host::kCodeWITH, host::kCodeSlash};
  int32_t count = 0;
  if (!parseFactorList(wa, b.maxfac, kBeforeBy, count)) return;
  b.nfacx = count;
  if (host::CMNSYM.tokcode == host::kCodeBY) {
    LlNext(wa);
    if (LlSubcommandEnded()) return fail(12713, 3);
    // The limit covers both lists together, so the second may use only what the first left.
    b.maxfac -= b.nfacx;
    if (b.maxfac <= 0) return fail(12716, 1);
    if (!parseFactorList(wa, b.maxfac, kAfterBy, count)) return;
    b.nfacby = count - b.nfacx;
  }
  b.nfac = b.nfacx + b.nfacby;

  host::DIVNML(b.nfac, b.facvar.data(), {wa.bytes(host::Idx4{b.ixvars}), 80}, wa);
  if (!checkDuplicates(wa, b.ixvars, b.nfac, false)) return fail(kNameClash, 1);

  b.maxlev = -1;
  for (int32_t f = 0; f < b.nfac; ++f) {
    b.nlev[static_cast<size_t>(f)] -= b.loff[static_cast<size_t>(f)];
    b.maxlev = std::max(b.maxlev, b.nlev[static_cast<size_t>(f)]);
  }
  b.nfac2 = b.nfac;
  // Table sizes in 64 bits: ranges of a million values each would wrap 32-bit products.
  int64_t cx = 1, cby = 1, sat = 1;
  // Factors before BY multiply into cx and those after it into cby. A(1,3) B(1,2) BY C(1,4) gives
  // 6 and 4, hence 24 cells, and sat is 2 * 1 * 3 = 6. Testing after each factor refuses a large
  // table before the products can outgrow 64 bits.
  for (int32_t f = 0; f < b.nfac; ++f) {
    const int64_t n = b.nlev[static_cast<size_t>(f)];
    (f < b.nfacx ? cx : cby) *= n;
    sat *= n - 1;
    if (cx * cby > kLlMaxSize || sat > kLlMaxSize) return fail(kNoRoom, 1);
  }
  b.ncellx = static_cast<int32_t>(cx);
  b.ncellby = static_cast<int32_t>(cby);
  b.ncell = static_cast<int32_t>(cx * cby);
  b.nparsat = static_cast<int32_t>(std::max<int64_t>(sat, 1));
  b.ncell2 = b.ncol = b.maxpar = b.ncell;
  b.maxest = b.nparsat;

  std::vector<int32_t> covs;
  if (!LlSubcommandEnded()) {
    LlNext(wa);  // WITH
    static constexpr int32_t kCovEnd[] = {host::kCodeSlash};
    covs.resize(static_cast<size_t>(b.maxcov));
    bool failure = false;
    int32_t read = 0;
    host::PRVRLT(wa, b.TokenStream, true, 1, kCovEnd, 1, covs.data(), b.maxcov, read, failure,
                 true);
    if (failure) {
      b.abort = true;
      return;
    }
    b.nlist = read;
    b.ncov += read;
  }

  const int64_t ncov = b.ncov;
  addTotal(host::MEMALU(static_cast<int32_t>(2 * ncov), 4));
  addTotal(host::MEMALU(20 * (b.maxlev + 1), 4));
  addTotal(host::MEMALU(static_cast<int32_t>(2 * ncov + 1), 4));
  addTotal(host::MEMALU(static_cast<int32_t>(2 * ncov), 4));
  addTotal(int64_t{b.nfac + 1} * b.ncell * 4);

  // Each covariate name takes two 4-byte units, hence twice ncov.
  if (!take(b.ixcvar, 4, 4, 2 * ncov)) return;
  if (b.ncov > 0) {
    host::DIVNML(b.ncov, covs.data(),
                 {wa.bytes(host::Idx4{b.ixcvar}), static_cast<size_t>(8 * b.ncov)}, wa);
    if (!checkFactorCovariate(wa)) return fail(kNameClash, 1);
    if (!checkDuplicates(wa, b.ixcvar, b.ncov, true)) return fail(kNameClash, 1);
  }
  if (!take(b.ixlvl, 4, 4, int64_t{2} * kLlMaxFactors * (b.maxlev + 1))) return;
  // The two selection tables share one pool block, the second starting right after the maxlev + 1
  // rows of the first.
  b.lvl2 = b.ixlvl + kLlMaxFactors * (b.maxlev + 1);
  for (int32_t f = 1; f <= b.nfac; ++f) LlLevelSelections(wa, f);

  if (!take(b.ixcvpos, 4, 4, 2 * ncov + 1)) return;
  // The block holds ncov positions for ixcvpos, followed by ncov + 1 entries for covpos.
  b.covpos = b.ixcvpos + b.ncov;
  if (!take(b.ixcvaux, 4, 4, 2 * ncov)) return;
  if (!take(b.ixfmask, 4, 4, int64_t{b.nfac + 1} * b.ncell)) return;
  for (int32_t i = 1; i <= b.ncov; ++i) {
    wa.i32(host::Idx4{b.ixcvpos + i - 1}) = covs[static_cast<size_t>(i - 1)];
    std::memcpy(wa.bytes(host::Idx4{b.ixcvaux + 2 * (i - 1)}),
                wa.bytes(host::Idx4{b.ixcvar + 2 * (i - 1)}), 8);
  }
  // Reached only when the whole variable part has been accepted.
  b.restart = host::CMNSYM.tokpos;
}

}  // namespace loglinear
