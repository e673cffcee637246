// The subcommands of HILOGLINEAR, read once whole to check them and then up to each DESIGN.
#include <algorithm>
#include <cmath>
#include <string>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/tokens.h"
#include "hiloglinear/command/hl_block.h"
#include "hiloglinear/command/hl_command.h"
#include "hiloglinear/fit/hl_model.h"
#include "loglinear/shared/ll_shared.h"

namespace hiloglinear {

namespace {

using host::CMNSYM;

// Each name fills a field of 8 characters, and its position is the case number in
// HlParseSubcommands: MODEL is 1, MISSING is 12. Adding or moving a name means changing the switch
// too.
constexpr std::string_view kSubcommands =
    "MODEL   DESIGN  CRITERIAPRINT   NOPRINT PLOT    CWEIGHT METHOD  WIDTH   GRESID  "
    "MAXORDERMISSING ";

bool atEnd() { return CMNSYM.tokclass == host::kTokEnd || CMNSYM.tokcode == host::kCodeSlash; }

void next(host::WorkArea& wa) { host::SSNXT1(wa, hlBlock().stream); }

// Stops on the slash itself, which the loop in HlParseSubcommands then steps over.
void skipToSlash(host::WorkArea& wa) {
  while (!atEnd()) next(wa);
}

// An error of the subcommand: reported, err set, the rest of the subcommand skipped.
void refuse(host::WorkArea& wa, int32_t number) {
  // Setting err does not stop the check-only pass: it goes on with the next subcommand, so one run
  // can report several errors.
  hlBlock().err = true;
  host::ERROR(number, 3, 3);
  skipToSlash(wa);
}

// Past the keyword and an optional "=".
void enter(host::WorkArea& wa) {
  next(wa);
  if (CMNSYM.tokcode == host::kCodeEQ && CMNSYM.tokclass == host::kTokWord) next(wa);
}

// Classes count from 1. A row holds up to nfac factor numbers, also from 1, and a shorter class
// ends at its first zero.
int32_t* classRow(host::WorkArea& wa, int32_t c) {
  HlBlock& b = hlBlock();
  return &wa.i32(host::Idx4{b.classx + (c - 1) * b.nfac});
}

// The whole table is cleared because a row is read up to its first zero: a factor left from an
// earlier, longer design would otherwise join a new class.
void clearClasses(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  std::fill_n(&wa.i32(host::Idx4{b.classx}), b.nfac * b.maxeff, 0);
}

// In a hierarchical model the one class of all factors brings in every lower effect, so a single
// row is enough.
void saturatedDesign(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  clearClasses(wa);
  for (int32_t f = 0; f < b.nfac; ++f) classRow(wa, 1)[f] = f + 1;
  b.nclass = 1;
  b.satur = true;
}

// Class checks of the check-only pass: a factor twice in a class, or a class inside another.
bool classesSound(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  // True when every factor of a is also in c, whatever their order. A class inside another adds
  // nothing to a hierarchical model, and A*B beside B*A is caught as well, each lying inside the
  // other.
  auto inside = [&](const int32_t* a, const int32_t* c) {
    for (int32_t j = 0; j < b.nfac && a[j]; ++j)
      if (std::find(c, c + b.nfac, a[j]) == c + b.nfac) return false;
    return true;
  };
  for (int32_t i = 1; i <= b.nclass; ++i) {
    const int32_t* a = classRow(wa, i);
    const int32_t n = HlClassOrder({a, size_t(b.nfac)}, b.nfac);
    wa.i32(host::Idx4{b.maskx + i - 1}) = n;
    for (int32_t j = 0; j < n; ++j)
      if (std::find(a, a + j, a[j]) != a + j) return false;
    for (int32_t k = 1; k <= b.nclass; ++k)
      if (k != i && inside(a, classRow(wa, k))) return false;
  }
  return true;
}

// Names joined by BY or * build one class, and a name without a join starts the next: A*B C gives
// the rows 1 2 and 3. The check-only pass tests the classes; the run pass, relying on that, only
// decides whether the design is saturated.
void parseDesign(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  // The check-only pass counts here too, but resetGroupSettings sets the number back to 0, so
  // designs are numbered from 1 in each group.
  b.ndesign += 1;
  enter(wa);
  if (atEnd()) {
    if (b.runpass) saturatedDesign(wa);
  } else {
    clearClasses(wa);
    b.nclass = 0;
    b.satur = false;
    int32_t inClass = 0;
    const std::string_view names(wa.bytes(host::Idx4{b.namex}), 80);
    while (!atEnd()) {
      int32_t f = 0;
      if (!host::QMTQI8(host::tokenText(), names, b.nfac, f)) return refuse(wa, 13838);
      if (inClass == 0) {
        // Both limits are tested before anything is stored, as classesSound looks at the rows only
        // when the list is complete: with two factors, A*A*A would already overrun its row.
        if (b.nclass >= b.maxeff) return refuse(wa, 13841);
        ++b.nclass;
      }
      if (inClass >= b.nfac) return refuse(wa, 13841);
      classRow(wa, b.nclass)[inClass++] = f;
      next(wa);
      const bool join = CMNSYM.tokclass == host::kTokWord &&
                        (CMNSYM.tokcode == host::kCodeBY || CMNSYM.tokcode == host::kCodeStar ||
                         CMNSYM.tokcode == 32);
      if (join) {
        next(wa);
        // A join must be followed by another name; A* before a slash is an error.
        if (atEnd()) return refuse(wa, 13840);
      } else {
        inClass = 0;
      }
    }
    if (b.runpass) {
      // A class that names every factor is the saturated model, in whatever order they are
      // written.
      if (b.nclass == 1 && HlClassOrder({classRow(wa, 1), size_t(b.nfac)}, b.nfac) == b.nfac)
        b.satur = true;
    } else if (!classesSound(wa)) {
      return refuse(wa, 13841);
    }
  }
  // MAXORDER cuts down only a saturated design; one with classes of its own is left as written.
  // With three factors and order 2 the last argument is 3 - 2 - 1 = 0, and the classes become the
  // three pairs. As the run pass stops at each DESIGN, a MAXORDER has to come before the design it
  // is meant for.
  if (b.runpass && b.maxorder > 0 && b.satur) {
    clearClasses(wa);
    std::vector<int32_t> list(b.nfac);
    for (int32_t f = 0; f < b.nfac; ++f) list[f] = f + 1;
    b.nclass = HlEnumerateEffects(b.nfac, 0, {}, {classRow(wa, 1), size_t(b.nfac * b.maxeff)},
                                  list, b.nfac - b.maxorder - 1);
    b.satur = false;
  }
}

// One CRITERIA value "(v)"; false when the keyword or the value cannot be used.
bool criterionValue(host::WorkArea& wa, double& v) {
  HlBlock& b = hlBlock();
  next(wa);
  if (CMNSYM.tokcode == host::kCodeLParen && CMNSYM.tokclass == host::kTokWord) {
    next(wa);
    if (atEnd()) return refuse(wa, 13833), false;
  } else if (b.checkpass) {
    // A missing parenthesis only warns, and only in the check-only pass, so the message is not
    // repeated for every split group.
    host::ERROR(13828, 3, 2);
  }
  if (CMNSYM.tokclass != host::kTokNumber) return refuse(wa, 13836), false;
  v = CMNSYM.tokval;
  next(wa);
  if (CMNSYM.tokcode == host::kCodeRParen && CMNSYM.tokclass == host::kTokWord) next(wa);
  else if (b.checkpass) host::ERROR(13829, 3, 2);
  return true;
}

// An unknown keyword or a value that is not a number is an error. A number out of range only warns
// and leaves the setting as it was.
void parseCriteria(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  enter(wa);
  auto warn = [&](int32_t n) {
    if (b.checkpass) host::ERROR(n, 3, 2);
  };
  while (!atEnd()) {
    double v = 0;
    if (host::QEQUAL("DEF")) {
      // The same values as resetGroupSettings; conv -1 makes setDefaultCriterion work out the
      // criterion from the table.
      b.conv = -1.0, b.pval = 0.05f, b.iterate = 20, b.maxsteps = 10, b.delta = 0.5;
      next(wa);
      continue;
    }
    const bool isCon = host::QEQUAL("CON"), isIte = host::QEQUAL("ITE"),
               isDel = host::QEQUAL("DEL"), isMax = host::QEQUAL("MAX"),
               isP = host::QABEQL("P");
    if (!(isCon || isIte || isDel || isMax || isP)) return refuse(wa, 13833);
    if (!criterionValue(wa, v)) return;
    // Whole counts are range-checked before conversion so that a huge value cannot wrap.
    const bool whole = v == std::trunc(v) && v > 0 && v <= 1.0e6;
    // Both arms of each conditional are made void so that one expression either stores or warns.
    // ITERATE(2.5) fails the whole-number test, warns and keeps the present count. The bounds
    // differ: DELTA may be 0 or 1, P may not.
    if (isCon) v > 0 ? void(b.conv = v) : warn(13830);
    else if (isIte) whole ? void(b.iterate = int32_t(v)) : warn(13831);
    else if (isDel) (v >= 0 && v <= 1) ? void(b.delta = v) : warn(13832);
    else if (isP) (v > 0 && v < 1) ? void(b.pval = float(v)) : warn(13834);
    else whole ? void(b.maxsteps = int32_t(v)) : warn(13837);
  }
}

void parsePrint(host::WorkArea& wa, bool noprint) {
  HlBlock& b = hlBlock();
  enter(wa);
  // PRINT without keywords changes nothing. With keywords everything is first switched off, so
  // PRINT=FREQ alone drops the residuals and the estimates, and NONE leaves it all off.
  if (atEnd()) return;
  b.prfreq = b.prresid = b.prassoc = false;
  b.noest = true;
  if (noprint) return refuse(wa, 13861);
  while (!atEnd()) {
    if (host::QEQUAL("NON")) {
      skipToSlash(wa);
      return;
    }
    if (host::QEQUAL("DEF")) b.prfreq = b.prresid = true, b.noest = false;
    else if (host::QEQUAL("FRE")) b.prfreq = true;
    else if (host::QEQUAL("RES")) b.prresid = true;
    else if (host::QEQUAL("EST")) b.noest = false;
    else if (host::QEQUAL("ALL")) b.prfreq = b.prresid = b.prassoc = true, b.noest = false;
    else if (host::QEQUAL("ASS")) b.prassoc = true;
    else if (!(host::QEQUAL("DES") || host::QEQUAL("STE") || host::QEQUAL("COV") ||
               host::QEQUAL("COR")))
      return refuse(wa, 13851);
    next(wa);
  }
}

void parsePlot(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  enter(wa);
  // Unlike PRINT, a bare PLOT asks for both plots. A keyword list starts from none and adds what
  // it names.
  b.plresid = b.plnorm = true;
  if (!atEnd()) b.plresid = b.plnorm = false;
  while (!atEnd()) {
    if (host::QEQUAL("NON")) {
      b.plresid = b.plnorm = false;
      skipToSlash(wa);
      break;
    }
    if (host::QEQUAL("DEF") || host::QEQUAL("ALL")) b.plresid = b.plnorm = true;
    else if (host::QEQUAL("RES")) b.plresid = true;
    else if (host::QEQUAL("NOR")) b.plnorm = true;
    else return refuse(wa, 13850);
    next(wa);
  }
  b.plany = b.plresid || b.plnorm;
}

void parseMethod(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  enter(wa);
  if (atEnd() || !host::QEQUAL("BAC")) {
    refuse(wa, 13852);
  } else {
    b.method = 2;
    next(wa);
    if (!atEnd()) refuse(wa, 13853);
  }
  // Once set, backreq stays set, while method is cleared after each design. The check-only pass
  // thus tells takeRunArrays whether any METHOD was given.
  b.backreq = b.backreq || b.method != 0;
}

void parseMaxorder(host::WorkArea& wa) {
  HlBlock& b = hlBlock();
  enter(wa);
  if (CMNSYM.tokclass != host::kTokNumber) return refuse(wa, 13857);
  const double v = std::fabs(CMNSYM.tokval);
  // Order nfac or above is no limit and is stored as 0. With three factors, 2 and -2 both give 2,
  // while 3 gives 0. The comparison is made on the double, so a huge number is not converted.
  b.maxorder = v >= b.nfac ? 0 : static_cast<int32_t>(v);
  next(wa);
  if (!atEnd()) refuse(wa, 13853);
}

// "(" w1 n*w ... ")" into the cell weights in cell order.
bool readCellWeights(host::WorkArea& wa) {
  // A repeat count is first stored like a weight and replaced once the star is seen. For four
  // cells, (1 3*0) stores 1 and 3, then the star takes the 3 back as a count and writes 0 to cells
  // 2 to 4. The caller reports 13835 on every false result, also after one of the numbered errors
  // here.
  HlBlock& b = hlBlock();
  double* cw = &wa.f64(host::Idx8{b.cwx});
  int64_t n = 0;
  next(wa);  // past "("
  auto cellError = [&](int32_t number) {
    b.err = true;
    host::ERROR(number, 3, 3);
    return false;
  };
  while (!(CMNSYM.tokclass == host::kTokWord && CMNSYM.tokcode == host::kCodeRParen)) {
    if (atEnd()) return cellError(12730);
    if (CMNSYM.tokclass == host::kTokWord && CMNSYM.tokcode == host::kCodeStar) {
      if (n == 0) return cellError(12729);
      const double count = std::trunc(cw[n - 1]);
      if (count < 1) return cellError(12729);
      next(wa);
      if (CMNSYM.tokclass != host::kTokNumber) return cellError(12728);
      // The count is still a double here, so a huge one is refused before it is converted or any
      // cell is written.
      if (n - 1 + count > b.ncells) return cellError(12727);
      for (int64_t i = 0; i < int64_t(count); ++i) cw[n - 1 + i] = CMNSYM.tokval;
      // The count itself already took up one cell, so n grows by one less.
      n += int64_t(count) - 1;
    } else if (CMNSYM.tokclass != host::kTokNumber) {
      return cellError(12728);
    } else {
      if (n >= b.ncells) return cellError(12727);
      cw[n++] = CMNSYM.tokval;
    }
    next(wa);
  }
  next(wa);
  // The list must cover every cell. Weights are then brought into 0 to 1, so 2.5 counts as 1 and
  // -1 as 0, and a list that leaves no cell above zero is refused.
  if (n < b.ncells) return false;
  bool any = false;
  for (int64_t i = 0; i < b.ncells; ++i) {
    cw[i] = std::clamp(cw[i], 0.0, 1.0);
    any = any || cw[i] > 0;
  }
  return any;
}

void parseCweight(host::WorkArea& wa, int32_t& count, bool& varform) {
  HlBlock& b = hlBlock();
  b.cwgiven = true;
  // Counted in the check-only pass alone; the rereading for each group would otherwise make one
  // CWEIGHT look like several.
  if (b.checkpass) ++count;
  enter(wa);
  if (atEnd()) return refuse(wa, 13835);
  if (!(CMNSYM.tokclass == host::kTokWord && CMNSYM.tokcode == host::kCodeLParen)) {
    const int32_t delims[] = {host::kCodeSlash};
    int32_t read = 0;
    bool failure = false;
    // The variable is known from the check-only pass on, which the data pass needs: cellRules
    // hands cwvar to the counting of the cases before the subcommands are read again.
    host::PRVRLT(wa, b.stream, true, 1, delims, 1, &b.cwvar, 1, read, failure, true);
    if (failure) return refuse(wa, 13835);
    if (b.checkpass) varform = true;
  } else {
    b.cwlist = true;
    if (!readCellWeights(wa)) return refuse(wa, 13835);
  }
  // Several value lists may be given, but the variable form must stand alone. Since varform stays
  // set, the clash is found in either order.
  if (b.checkpass && count > 1 && varform) refuse(wa, 13866);
  skipToSlash(wa);
}

}  // namespace

// The check-only pass runs through to the end of the command. The run pass returns after each good
// DESIGN, and the next call goes on from the token where this one stopped.
void HlParseSubcommands(host::WorkArea& wa, int32_t& cwcount, bool& cwvarform) {
  HlBlock& b = hlBlock();
  bool missingSeen = false;
  int32_t last = 0;
  for (;;) {
    while (CMNSYM.tokcode == host::kCodeSlash && CMNSYM.tokclass == host::kTokWord) next(wa);
    if (CMNSYM.tokclass == host::kTokEnd) break;
    int32_t index = 0;
    host::QABMCH(host::tokenText(), kSubcommands, 12, index);
    b.subcmd = index;
    if (index == 0) {
      refuse(wa, 13815);
      continue;
    }
    // Only a recognised subcommand counts as the last one, which decides below whether a saturated
    // design is added.
    last = index;
    switch (index) {
      case 1:
      case 2:
        parseDesign(wa);
        if (b.runpass && !b.err) {
          // Steps over the slashes now, so that runGroups sees the end token when this was the
          // last design.
          while (CMNSYM.tokcode == host::kCodeSlash && CMNSYM.tokclass == host::kTokWord)
            next(wa);
          return;
        }
        break;
      case 3: parseCriteria(wa); break;
      case 4: parsePrint(wa, false); break;
      case 5: parsePrint(wa, true); break;
      case 6: parsePlot(wa); break;
      case 7: parseCweight(wa, cwcount, cwvarform); break;
      case 8: parseMethod(wa); break;
      case 9:
      case 10:
        // WIDTH and GRESID are passed over with a message and do not set err.
        host::ERROR(index == 9 ? 13854 : 13855, 3, 2);
        skipToSlash(wa);
        break;
      case 11: parseMaxorder(wa); break;
      case 12: {
        if (missingSeen) {
          refuse(wa, 13859);
          break;
        }
        missingSeen = true;
        llshared::LlMissingContext m{b.stream, b.include, host::CMNGLB.usermis, b.err, 13860,
                                     13853};
        llshared::LlParseMissing(wa, m);
        break;
      }
    }
  }
  // A command without any subcommand leaves last at 0 and so also gets the saturated design.
  if (last == 1 || last == 2) return;
  // The command does not end with a DESIGN: the saturated design is added.
  if (b.checkpass) host::ERROR(12717, 1, 1);
  b.ndesign += 1;
  if (b.runpass) {
    saturatedDesign(wa);
    // The added design obeys MAXORDER just as a written one does: four factors and order 1 give 4
    // - 1 - 1 = 2 as the last argument, and the classes are the single factors.
    if (b.maxorder > 0) {
      clearClasses(wa);
      std::vector<int32_t> list(b.nfac);
      for (int32_t f = 0; f < b.nfac; ++f) list[f] = f + 1;
      b.nclass = HlEnumerateEffects(b.nfac, 0, {}, {classRow(wa, 1), size_t(b.nfac * b.maxeff)},
                                    list, b.nfac - b.maxorder - 1);
      b.satur = false;
    }
  }
}

}  // namespace hiloglinear
