// LOGLINEAR's subcommands: a first pass checks the whole command and collects the sizes;
// each later call re-reads up to and including the next DESIGN.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "host/pool.h"
#include "host/tokens.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_command.h"
#include "loglinear/command/ll_listing.h"
#include "loglinear/shared/ll_shared.h"

namespace loglinear {

namespace {

// Dispatches each subcommand by its position in the name table below to a parser that leaves its
// result in the shared LlBlock. A parser starts on the subcommand's own name and reads on from
// there. With b.reread off, storage sizes are added up and the maxima over the designs are
// gathered; with it on, settings are taken again and control returns as soon as a design is ready
// to fit. fault() sets b.abort and moves to the next slash, so the checking pass can still examine
// the subcommands that follow.
constexpr char kSubcommands[] =
    "CONTRASTDESIGN  MODEL   CRITERIAPRINT   NOPRINT PLOT    CWEIGHT WIDTH   GRESID  "
    "MISSING NPRINT  ";
// Names are padded to eight characters. The position found here becomes the factor's ctype, so the
// order has to agree with the kLl contrast constants; SPECIAL, for instance, is compared as
// kLlSpecial.
constexpr char kContrasts[] =
    "DEVIATIOSPECIAL POLYNOMIDIFFERENHELMERT SIMPLE  REPEATED";
// Numbered from 1 in the order of kSubcommands, because the result of QABMCH is switched on
// directly and 0 stands for no match. A name inserted in one list but not the other would send the
// later names to the wrong parser.
enum Subcommand { kContrast = 1, kDesign, kModel, kCriteria, kPrint, kNoprint, kPlot,
                  kCweight, kWidth, kGresid, kMissing, kNprint };

// Reports a fault of a subcommand and passes over the rest of it.
void fault(host::WorkArea& wa, int32_t number) {
  llBlock().abort = true;
  host::ERROR(number, 3, 3);
  LlSkipSubcommand(wa);
}

// Parentheses, slash, star and equals sign arrive as word tokens with a code, so class and code
// must both match.
bool isCode(int32_t code) {
  return host::CMNSYM.tokclass == host::kTokWord && host::CMNSYM.tokcode == code;
}

// The equals sign is optional; the current token moves only when it is one.
void skipEquals(host::WorkArea& wa) {
  if (isCode(host::kCodeEQ)) LlNext(wa);
}

// A number token that is whole and within [lo, hi].
bool wholeIn(double lo, double hi) {
  const double x = host::CMNSYM.tokval;
  return host::CMNSYM.tokclass == host::kTokNumber && host::QDINT(x) && x >= lo && x <= hi;
}

// total64 keeps the running sum and total a copy held between 0 and kLlMaxSize, so the narrowing
// cannot wrap. The amount may be negative, as when a replaced contrast is taken off.
void addTotal(int64_t bytes) {
  LlBlock& b = llBlock();
  b.total64 += bytes;
  b.total = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(b.total64, 0), kLlMaxSize));
}

// Gives back a factor's typed matrix or metric, whatever count it was taken with.
void dropContrastBlock(int32_t f) {
  LlBlock& b = llBlock();
  int32_t& p = b.cparm[static_cast<size_t>(f - 1)];
  if (p > 0) LlGive(p);
  p = 0;
}

// Stores the contrast type in ctype and its parameter in cparm, where the sign tells the kind:
// positive is the pool index of a typed matrix or metric, negative is minus the reference level,
// zero is no parameter. The factor name in parentheses may be left out only when there is a single
// factor.
void parseContrast(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  LlNext(wa);
  int32_t f = 0;
  if (isCode(host::kCodeLParen)) {
    LlNext(wa);
    int32_t idx = 0;
    if (!host::QMTQI8(host::tokenText(), {wa.bytes(host::Idx4{b.ixvars}), 80}, b.nfac2, idx))
      return fault(wa, 12720);
    LlNext(wa);
    if (!isCode(host::kCodeRParen)) return fault(wa, 12720);
    LlNext(wa);
    f = idx;
  } else if (b.nfac == 1) {
    f = 1;
  } else {
    return fault(wa, 12720);
  }
  const auto i = static_cast<size_t>(f - 1);
  const int32_t nl = b.nlev[i];
  // A factor that still holds typed values is being given a new contrast. The count has to be read
  // before the block is given back, since the size to subtract comes from it.
  if (b.cparm[i] > 0) {
    addTotal(-int64_t{LlTakenCount(b.cparm[i])} * 8);
    dropContrastBlock(f);
  }
  skipEquals(wa);
  bool basis = false;
  if (host::QEQUAL("BAS")) {
    basis = true;
    LlNext(wa);
  }
  int32_t code = 0;
  host::QABMCH(host::tokenText(), kContrasts, 7, code);
  if (code == 0) return fault(wa, 12721);
  // BASIS changes the meaning of SPECIAL alone; before another contrast name the word is accepted
  // and has no effect.
  b.ctype[i] = (basis && code == kLlSpecial) ? kLlBasisSpecial : code;
  b.cparm[i] = 0;
  LlNext(wa);
  switch (b.ctype[i]) {
    case kLlDeviation:
    case kLlSimple:
      if (isCode(host::kCodeLParen)) {
        LlNext(wa);
        if (!wholeIn(1, nl)) return fault(wa, 12722);
        const auto n = static_cast<int32_t>(host::CMNSYM.tokval);
        LlNext(wa);
        if (!isCode(host::kCodeRParen)) return fault(wa, 12722);
        LlNext(wa);
        // DEVIATION(2) is kept as -2, which LlBuildCodings turns into a move of the reference row
        // to row 2.
        b.cparm[i] = -n;
      }
      break;
    case kLlSpecial:
    case kLlBasisSpecial: {
      if (!LlTake(b.cparm[i], 8, 8, int64_t{nl} * nl)) return fault(wa, 12701);
      addTotal(int64_t{nl} * nl * 8);
      int32_t count = 0, err = 0;
      LlReadValueList(wa, wa.f64s(host::Idx8{b.cparm[i]}, nl * nl), count, err);
      // A special matrix is square in the number of levels, so a three-level factor needs exactly
      // nine numbers; too many are already refused inside LlReadValueList.
      if (err == 0 && count != nl * nl) {
        err = 12731;
        host::ERROR(err, 3, 3);
      }
      if (err != 0) return fault(wa, 12724);
      break;
    }
    case kLlPolynomial: {
      if (!LlTake(b.cparm[i], 8, 8, nl)) return fault(wa, 12701);
      addTotal(int64_t{nl} * 8);
      auto metric = wa.f64s(host::Idx8{b.cparm[i]}, nl);
      int32_t count = 0, err = 0;
      if (isCode(host::kCodeLParen)) LlReadValueList(wa, metric, count, err);
      if (err != 0) return fault(wa, 12725);
      // Without a typed metric the levels are taken as equally spaced: four levels get 1, 2, 3, 4.
      // A metric that is begun must cover every level.
      if (count == 0)
        for (int32_t k = 0; k < nl; ++k) metric[static_cast<size_t>(k)] = k + 1;
      else if (count < nl)
        return fault(wa, 12732);
      // Equal metric values leave a polynomial column without variation: no coding exists.
      std::vector<double> sorted(metric.begin(), metric.end());
      std::sort(sorted.begin(), sorted.end());
      if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return fault(wa, 12725);
      break;
    }
    default:
      break;
  }
  if (!LlSubcommandEnded()) return fault(wa, 12723);
  if (!b.reread && (b.ctype[i] == kLlSpecial || b.ctype[i] == kLlPolynomial ||
                    b.ctype[i] == kLlBasisSpecial))
    dropContrastBlock(f);  // the size stays in total; re-reads take the block again
}

// Keywords take effect from left to right, so a DEFAULT placed last undoes the ones before it: an
// iteration limit of 50 followed by DEFAULT ends as 20.
void parseCriteria(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  LlNext(wa);
  skipEquals(wa);
  while (!LlSubcommandEnded()) {
    if (host::QEQUAL("DEF")) {
      b.converge = 0.001;
      b.iterate = 20;
      b.delta = 0.5;
      LlNext(wa);
      continue;
    }
    const int32_t which = host::QEQUAL("CON") ? 1 : host::QEQUAL("ITE") ? 2
                          : host::QEQUAL("DEL") ? 3 : 0;
    if (which == 0) return fault(wa, 12733);
    LlNext(wa);
    if (!isCode(host::kCodeLParen)) return fault(wa, 12733);
    LlNext(wa);
    if (LlSubcommandEnded()) return fault(wa, 12733);
    const double x = host::CMNSYM.tokval;
    const bool number = host::CMNSYM.tokclass == host::kTokNumber;
    if (which == 1) {
      // Written as a negated comparison so that a NaN is refused as well. Zero is not allowed
      // here, while DELTA below accepts it.
      if (!number || !(x > 0)) return fault(wa, 12760);
      b.converge = x;
    } else if (which == 2) {
      // The upper bound is the largest int32_t, which keeps the conversion on the next step within
      // range.
      if (!wholeIn(1, 2147483647.0)) return fault(wa, 12734);
      b.iterate = static_cast<int32_t>(x);
    } else {
      if (!number || !(x >= 0)) return fault(wa, 12761);
      b.delta = x;
    }
    LlNext(wa);
    if (!isCode(host::kCodeRParen)) return fault(wa, 12733);
    LlNext(wa);
  }
}

// Serves PRINT with v true and NOPRINT with v false. Estimates are held in the inverted flag
// noest, hence the !v beside the other settings. NONE reverses the sense, so it switches
// everything off under PRINT and on under NOPRINT. DEFAULT touches only frequencies and residuals.
void parsePrint(host::WorkArea& wa, bool v) {
  LlBlock& b = llBlock();
  LlNext(wa);
  skipEquals(wa);
  while (!LlSubcommandEnded()) {
    if (host::QEQUAL("DEF")) {
      b.prfreq = b.prresid = v;
    } else if (host::QEQUAL("FRE")) {
      b.prfreq = v;
    } else if (host::QEQUAL("DES")) {
      b.prdesign = v;
    } else if (host::QEQUAL("RES")) {
      b.prresid = v;
    } else if (host::QEQUAL("COV") || host::QEQUAL("COR")) {
      b.prcov = v;
    } else if (host::QEQUAL("EST")) {
      b.noest = !v;
    } else if (host::QEQUAL("ALL")) {
      b.prfreq = b.prresid = b.prdesign = b.prcov = v;
      b.noest = !v;
    } else if (host::QEQUAL("NON")) {
      b.prfreq = b.prresid = b.prdesign = b.prcov = !v;
      b.noest = v;
    } else {
      return fault(wa, 12751);
    }
    LlNext(wa);
  }
}

// Flags are added to whatever an earlier PLOT left, since nothing is cleared on entry. plotany has
// to be worked out on the faulty exit as well as the normal one, or it would disagree with the two
// flags.
void parsePlot(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  LlNext(wa);
  skipEquals(wa);
  while (!LlSubcommandEnded()) {
    if (host::QEQUAL("DEF") || host::QEQUAL("ALL")) {
      b.plotres = b.plotnorm = true;
    } else if (host::QEQUAL("RES")) {
      b.plotres = true;
    } else if (host::QEQUAL("NOR")) {
      b.plotnorm = true;
    } else if (host::QEQUAL("NON")) {
      b.plotres = b.plotnorm = false;
    } else {
      b.plotany = b.plotres || b.plotnorm;
      return fault(wa, 12750);
    }
    LlNext(wa);
  }
  b.plotany = b.plotres || b.plotnorm;
}

// Cell weights come either as a list of ncell numbers or from one variable. Several lists may be
// given, but a variable tolerates no other CWEIGHT: cwcount and cwvarflag belong to the caller and
// detect the clash in either order. They are left alone when re-reading, where the same
// subcommands would be counted twice.
void parseCweight(host::WorkArea& wa, int32_t& cwcount, bool& cwvarflag) {
  LlBlock& b = llBlock();
  if (!b.reread) {
    ++cwcount;
    if (cwcount > 1 && cwvarflag) return fault(wa, 12762);
    // One array serves every CWEIGHT list, so its size enters the total only once.
    if (b.ixcwt == 0) {
      if (!LlTake(b.ixcwt, 8, 8, b.ncell)) return fault(wa, 12701);
      addTotal(int64_t{b.ncell} * 8);
    }
    b.hascweight = true;
  }
  b.cweight = true;
  LlNext(wa);
  skipEquals(wa);
  if (LlSubcommandEnded()) return fault(wa, 12735);
  if (isCode(host::kCodeLParen)) {
    // Every reading stores the list, so that each design is fitted with the CWEIGHT given
    // before it, in every group.
    std::vector<double> values(static_cast<size_t>(b.ncell));
    int32_t count = 0, err = 0;
    LlReadValueList(wa, values, count, err);
    // The list is read into a temporary vector first, so one of the wrong length never overwrites
    // the stored weights.
    if (err != 0 || count != b.ncell) return fault(wa, 12735);
    if (b.ixcwt != 0)
      std::copy(values.begin(), values.end(), wa.f64s(host::Idx8{b.ixcwt}, b.ncell).begin());
    b.cweightlist = true;
    b.casevar[0] = 0;
    return;
  }
  static constexpr int32_t kEnd[] = {host::kCodeSlash};
  int32_t read = 0;
  bool failure = false;
  host::PRVRLT(wa, b.TokenStream, true, 1, kEnd, 1, &b.casevar[0], 1, read, failure, true);
  if (failure) {
    b.abort = true;
    return LlSkipSubcommand(wa);
  }
  if (!b.reread) {
    cwvarflag = true;
    if (cwcount > 1) return fault(wa, 12762);
  }
  b.cweightlist = false;
}

// A token that is not a number is reported without setting abort, and reading goes on. The sign
// and fraction are dropped before clamping: 300 becomes 255, 90.7 becomes 90 and 20 becomes 80.
// narrow and colw2 depend on the width and must be set again with it.
void parseWidth(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  LlNext(wa);
  skipEquals(wa);
  while (!LlSubcommandEnded()) {
    if (host::CMNSYM.tokclass != host::kTokNumber) {
      host::ERROR(12746, 3, 2);
    } else {
      // Clamped in double first: a huge value must not wrap when made whole.
      b.width = static_cast<int32_t>(std::clamp(std::trunc(std::fabs(host::CMNSYM.tokval)),
                                                80.0, 255.0));
      b.narrow = b.width < 116;
      b.colw2 = b.narrow ? -12 : -16;
    }
    LlNext(wa);
  }
}

// Works only in the checking pass; on a re-read the text is passed over, so lists are not written
// to the file again. The buffer, the name table and the file are set up by the first GRESID and
// shared by the later ones.
void parseGresid(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  if (b.reread) return LlSkipSubcommand(wa);
  if (!b.gresid) {
    if (!LlTake(b.ixgbuf, 4, 4, b.ncell) || !LlTake(b.ixgname, 4, 4, 20))
      return fault(wa, 12701);
    addTotal(int64_t{b.ncell} * 4 + 80);
    host::WOPEN2(host::CMNGLB.seqfcb);
    b.gresid = true;
  }
  LlNext(wa);
  if (host::CMNGLB.errflag) return LlSkipSubcommand(wa);
  skipEquals(wa);
  if (LlSubcommandEnded()) return;
  if (!isCode(host::kCodeLParen)) {
    if (b.gresroom <= 0) return fault(wa, 12736);
    static constexpr int32_t kEnd[] = {host::kCodeSlash};
    int32_t read = 0;
    bool failure = false;
    host::PRVRLT(wa, b.TokenStream, true, 1, kEnd, 1,
                 &b.casevar[static_cast<size_t>(b.gresnext)], b.gresroom, read, failure, true);
    if (failure) {
      b.abort = true;
      return LlSkipSubcommand(wa);
    }
    // Names go behind those of earlier GRESID variables. Each takes eight bytes, or two 4-byte
    // units, so with ngresv at 3 the next name starts 6 units in.
    host::DIVNML(read, &b.casevar[static_cast<size_t>(b.gresnext)],
                 {wa.bytes(host::Idx4{b.ixgname + 2 * b.ngresv}),
                  static_cast<size_t>(8 * read)}, wa);
    b.gresnext += read;
    b.gresroom -= read;
    b.ngresv += read;
    return;
  }
  ++b.ngresc;
  std::vector<double> values(static_cast<size_t>(b.ncell));
  int32_t count = 0, err = 0;
  LlReadValueList(wa, values, count, err);
  if (err != 0 || count != b.ncell) return fault(wa, 12736);
  auto buf = wa.vec1f(host::Idx4{b.ixgbuf}, b.ncell);
  for (int32_t k = 1; k <= b.ncell; ++k) buf(k) = static_cast<float>(values[static_cast<size_t>(k - 1)]);
  // Each list becomes one record of ncell single-precision values, in the order the GRESID
  // subcommands were given.
  host::FBWRIT(host::CMNGLB.seqfcb, buf.data(), b.ncell, 4, false);
}

// One DESIGN (or MODEL); true when it is to be fitted now (re-read mode).
bool design(host::WorkArea& wa, bool implicit) {
  LlBlock& b = llBlock();
  ++b.designno;
  b.effects = !implicit;
  if (!implicit) {
    LlNext(wa);
    skipEquals(wa);
    if (LlSubcommandEnded()) b.effects = false;
  }
  b.dsnseen = true;
  bool skip = false;  // set afresh for every design
  if (!b.reread) {
    if (!b.effects) {
      // Every subset of the factors is an effect, the empty one included, so three factors give 8.
      b.neff = 1 << b.nfac;
      b.nposs = b.neff;
      b.maxest = std::max(b.maxest, b.nparsat);
      // The constant is not among these columns, and maxpar below adds it back: a 2 by 3 table has
      // 6 cells, ncol 5 and 6 parameters.
      b.ncol = b.ncell - 1;
    } else {
      LlParseDesignEffects(wa, skip);
    }
  } else {
    LlDefaultDesign(wa);
    if (b.effects) LlParseDesignEffects(wa, skip);
    if (b.abort) return false;
  }
  // A design without effects cannot be taken as the saturated one when there are covariates, so it
  // is skipped.
  if (!b.effects && b.ncov >= 1) skip = true;
  // A skipped design is announced by number and returns false, which lets the caller read on to
  // the next DESIGN instead of ending the run.
  if (b.reread && skip) {
    host::PRTBLK(1);
    host::PSBSET(b.line, b.linelen);
    host::PSBH("Design/Model ", 13);
    host::PSBI(b.designno);
    host::PSBH(".", 1);
    host::PSBEND();
    host::PRTSTR(b.line, b.linelen);
    LlReserveLines(2);
    host::ERROR(b.effects ? 12718 : 12719, 2, 2);
    return false;
  }
  if (b.reread) {
    b.designready = true;
    return true;
  }
  b.maxeff = std::max(b.maxeff, b.neff);
  b.maxpar = std::max(b.maxpar, b.ncol + 1);
  // The first design sets maxcol outright, whatever it held before; the later ones can only raise
  // it.
  b.maxcol = b.commanddesigns == 0 ? b.ncol : std::max(b.maxcol, b.ncol);
  ++b.commanddesigns;
  return false;
}

}  // namespace

// Reads numbers and repeats of the form n*value, so 2*0 1 gives 0, 0, 1. count tells how many were
// stored, and comparing it with the wanted length is left to the caller. On a fault the error is
// issued, abort is set and the token stays where it was; the caller skips the rest.
void LlReadValueList(host::WorkArea& wa, std::span<double> values, int32_t& count,
                     int32_t& err) {
  count = 0;
  err = 0;
  const auto max = static_cast<int32_t>(values.size());
  if (!isCode(host::kCodeLParen)) LlNext(wa);
  const bool opened = isCode(host::kCodeLParen);
  if (opened) LlNext(wa);
  auto report = [&](int32_t n) {
    err = n;
    llBlock().abort = true;
    host::ERROR(n, 3, 3);
  };
  while (!LlSubcommandEnded() && !isCode(host::kCodeRParen)) {
    if (host::CMNSYM.tokclass != host::kTokNumber) return report(12728);
    const double x = host::CMNSYM.tokval;
    LlNext(wa);
    if (isCode(host::kCodeStar)) {
      if (!(host::QDINT(x) && x >= 1 && x <= 2147483647.0)) return report(12729);
      LlNext(wa);
      if (host::CMNSYM.tokclass != host::kTokNumber) return report(12728);
      // The sum is formed in double, so a repeat count near the int32_t limit cannot wrap past the
      // test.
      if (count + x > max) return report(12727);
      for (int32_t r = 0; r < static_cast<int32_t>(x); ++r)
        values[static_cast<size_t>(count++)] = host::CMNSYM.tokval;
      LlNext(wa);
      continue;
    }
    if (count + 1 > max) return report(12727);
    values[static_cast<size_t>(count++)] = x;
  }
  const bool closed = isCode(host::kCodeRParen);
  // Either both parentheses are present or neither is.
  if (opened != closed) return report(12730);
  if (closed) LlNext(wa);
}

// Returns early with designready set when a design is to be fitted, leaving the tokens placed for
// the next call. In the checking pass it runs to the end of the command.
void LlParseSubcommands(host::WorkArea& wa, int32_t& cwcount, bool& cwvarflag) {
  LlBlock& b = llBlock();
  bool missingSeen = false;
  bool lastWasDesign = false;
  b.designready = false;
  for (;;) {
    while (isCode(host::kCodeSlash)) LlNext(wa);
    if (host::CMNSYM.tokclass == host::kTokEnd) break;
    int32_t sub = 0;
    if (host::CMNSYM.tokclass == host::kTokWord)
      host::QABMCH(host::tokenText(), kSubcommands, 12, sub);
    b.subcmd = sub;
    lastWasDesign = false;
    if (sub == 0) {
      fault(wa, 12715);
      continue;
    }
    // MISSING is allowed once per call; the flag is local, so each re-read starts afresh.
    if (sub == kMissing && missingSeen) {
      fault(wa, 12752);
      continue;
    }
    switch (sub) {
      case kContrast: parseContrast(wa); break;
      case kCriteria: parseCriteria(wa); break;
      case kPrint: parsePrint(wa, true); break;
      case kNoprint:
      case kNprint: parsePrint(wa, false); break;
      case kPlot: parsePlot(wa); break;
      case kCweight: parseCweight(wa, cwcount, cwvarflag); break;
      case kWidth: parseWidth(wa); break;
      case kGresid: parseGresid(wa); break;
      case kMissing:
        missingSeen = true;
        llshared::LlParseMissing(wa, {b.TokenStream, b.include, host::CMNGLB.usermis,
                                      b.abort, 12753, 12754});
        break;
      case kDesign:
      case kModel:
        lastWasDesign = true;
        if (design(wa, false)) return;
        // A faulty design ends a re-read at once, whereas the checking pass goes on to find
        // further errors.
        if (b.abort && b.reread) return;
        break;
      default: break;
    }
  }
  // Subcommands after the last DESIGN, or a command with no DESIGN, still need a model, so a
  // saturated design is added. The notice is issued in the checking pass only.
  if (!(lastWasDesign && b.dsnseen)) {
    b.plotany = false;
    if (!b.reread) host::ERROR(12717, 1, 1);
    if (design(wa, true)) return;
  }
  // With no CWEIGHT given, a single element is taken so that ixcwt is an index in the pool all the
  // same.
  if (!b.abort && b.ixcwt == 0 && !LlTake(b.ixcwt, 8, 8, 1)) {
    b.abort = true;
    host::ERROR(12714, 1, 3);
  }
}

}  // namespace loglinear
