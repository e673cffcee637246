// The KM subcommands COMPARE, STRATA, PRINT, ID, TEST, TREND, PERCENTILES and PLOT.
#include <algorithm>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/tokens.h"
#include "options.h"
#include "parse_util.h"
#include "parser.h"

namespace km {

using host::CMNGLB;
using host::CMNSYM;
using host::ERROR;

namespace {
// Reads the body of one subcommand at a time and leaves its choices in the options block for the
// rest of the command. A keyword is known by its place in the tables below, so the order of the
// words there must agree with the case numbers in the readers. After a wrong token a reader either
// reports it and reads on or skips to the slash, because the command loop goes on from there with
// the next subcommand.
constexpr std::string_view kCompareWords = "OVERALL POOLED  PAIRWISESTRATA  ";
constexpr std::string_view kPrintWords = "TABLE   MEAN    NONE    ";
constexpr std::string_view kTestWords = "LOGRANK BRESLOW TARONE  ";
constexpr std::string_view kPlotWords = "SURVIVALLOGSURV HAZARD  ALL     ";
// Each word takes exactly 8 characters, so four words need 32; a missing blank would shift the
// words after it.
static_assert(kCompareWords.size() == 32 && kPrintWords.size() == 24 &&
              kTestWords.size() == 24 && kPlotWords.size() == 32);
}  // namespace

void KmParseCompare(WorkArea& wa, bool& seen) {
  KmOptions& o = kmOptions();
  seen = true;
  skipEquals(wa);
  if (atSlashOrEnd()) {
    o.overallpooled = true;
  } else {
    bool overall = false, pooled = false, pairwise = false, strata = false;
    for (; !atSlashOrEnd(); nextToken(wa)) {
      switch (matchKeyword(kCompareWords, 4)) {
        case 1:
          if (overall) ERROR(20031, 3, 2);
          else if (pairwise) ERROR(20033, 3, 2);
          else overall = true;
          break;
        case 2:
          if (pooled) ERROR(20031, 3, 2);
          else pooled = true;
          // POOLED wins over STRATA in either order: here it cancels an earlier STRATA, and case 4
          // refuses a later one.
          if (strata) {
            ERROR(20034, 3, 2);
            strata = false;
          }
          break;
        case 3:
          if (pairwise) ERROR(20031, 3, 2);
          else if (overall) ERROR(20033, 3, 2);
          else pairwise = true;
          break;
        case 4:
          if (strata) ERROR(20031, 3, 2);
          else if (pooled) ERROR(20034, 3, 2);
          else strata = true;
          break;
        default: ERROR(20041, 3, 2); break;
      }
    }
    if (overall && pooled) o.overallpooled = true;
    if (overall && strata) o.overallstrata = true;
    if (pairwise && pooled) o.pairwisepooled = true;
    if (pairwise && strata) o.pairwisestrata = true;
    auto none = [&] {
      return !o.overallpooled && !o.overallstrata && !o.pairwisepooled && !o.pairwisestrata;
    };
    // Half a choice is completed with a message: OVERALL, POOLED or STRATA alone becomes OVERALL
    // POOLED. PAIRWISE alone becomes PAIRWISE POOLED below without one.
    if (none() && (overall || pooled || strata)) {
      o.overallpooled = true;
      ERROR(20046, 3, 2);
    }
    if (none() && pairwise) o.pairwisepooled = true;
  }
  o.compare = true;
}

void KmParseStrata(WorkArea& wa, bool& seen) {
  KmOptions& o = kmOptions();
  if (seen) ERROR(20029, 3, 2);
  seen = true;
  skipEquals(wa);
  if (atSlashOrEnd()) return ERROR(20057, 3, 3);
  if (!isPlainName()) {
    ERROR(20055, 3, 3);
    return skipToSlash(wa);
  }
  int32_t var = host::DICSCH(host::tokenText());
  if (var <= 0) {
    ERROR(20056, 3, 3);
    return skipToSlash(wa);
  }
  host::DICGET(var);
  // The width is tested before fillRole, so a refused long string never gets into the strata role.
  if (host::CMNDIC.width > 8) {
    ERROR(20104, 3, 3);
    return skipToSlash(wa);
  }
  fillRole(o.stratarole, var);
  nextToken(wa);
  if (!atSlashOrEnd()) {
    ERROR(20058, 3, 3);
    skipToSlash(wa);
  }
  // The role is already filled here, but an error flag raised now or by an earlier subcommand
  // keeps hasstrata false.
  if (!CMNGLB.errflag) o.hasstrata = true;
}

void KmParsePrint(WorkArea& wa, bool& seen) {
  KmOptions& o = kmOptions();
  if (seen) ERROR(20044, 3, 2);
  seen = true;
  o.printtable = o.printmean = false;
  skipEquals(wa);
  bool table = false, mean = false, none = false;
  for (; !atSlashOrEnd(); nextToken(wa)) {
    int32_t k = matchKeyword(kPrintWords, 3);
    if (k == 0) {
      ERROR(20042, 3, 2);
    } else if (k == 1 || k == 2) {
      bool& flag = k == 1 ? table : mean;
      // The later word wins, with a message: NONE MEAN prints the means, and TABLE NONE prints
      // neither.
      if (flag || none) ERROR(20032, 3, 2);
      none = false;
      flag = true;
    } else {
      if (none || table || mean) ERROR(20032, 3, 2);
      table = mean = false;
      none = true;
    }
  }
  if (none) return;
  // With no usable word, as in a bare PRINT, both parts are printed.
  if (!table && !mean) table = mean = true;
  o.printtable = table;
  o.printmean = mean;
}

void KmParseId(WorkArea& wa, bool& seen) {
  KmOptions& o = kmOptions();
  if (seen) ERROR(20026, 3, 2);
  seen = true;
  o.hasid = false;
  // Cleared before the name is read, so a repeated ID that fails leaves no ID variable from the
  // first one.
  o.idrole = KmVariableRole{};
  skipEquals(wa);
  if (atSlashOrEnd()) return ERROR(20019, 3, 2);
  if (!isPlainName()) {
    ERROR(20017, 3, 2);
    return skipToSlash(wa);
  }
  int32_t var = host::DICSCH(host::tokenText());
  if (var <= 0) {
    ERROR(20018, 3, 2);
    return skipToSlash(wa);
  }
  host::DICGET(var);
  if (host::CMNDIC.width > 8) {
    // A long string bypasses fillRole, so its value labels are not counted and its column is cut
    // to 20 characters.
    KmVariableRole& r = o.idrole;
    r.var = var;
    r.width = host::CMNDIC.width;
    r.labelwidth = std::min(r.width, 20);
    // Rounds up to whole 8-byte cells: a width of 20 gives 2 + 1 = 3 cells, a width of 16 gives 2.
    r.cells = r.labelwidth / 8 + (r.labelwidth % 8 != 0 ? 1 : 0);
    if (r.width > 20) ERROR(20105, 3, 2);
  } else {
    fillRole(o.idrole, var);
    o.idrole.cells = 1;
  }
  o.hasid = true;
  nextToken(wa);
  if (!atSlashOrEnd()) {
    ERROR(20020, 3, 2);
    skipToSlash(wa);
  }
}

void KmParseTest(WorkArea& wa, bool& seen) {
  KmOptions& o = kmOptions();
  if (seen) ERROR(20022, 2, 2);
  seen = true;
  skipEquals(wa);
  if (atSlashOrEnd()) {
    o.logrank = true;
    return;
  }
  // Fresh for each TEST, while the option flags stay set, so a second TEST adds its tests to those
  // of the first.
  bool named[3] = {};
  for (; !atSlashOrEnd(); nextToken(wa)) {
    int32_t k = matchKeyword(kTestWords, 3);
    if (k == 0) {
      ERROR(20045, 3, 2);
      continue;
    }
    if (named[k - 1]) ERROR(20039, 3, 2);
    named[k - 1] = true;
    (k == 1 ? o.logrank : k == 2 ? o.breslow : o.tarone) = true;
  }
}

void KmParseTrend(WorkArea& wa, bool& seen) {
  KmOptions& o = kmOptions();
  o.trend = true;
  // A repeated TREND drops the earlier metric; a bare TREND leaves the count at 0 with trend set.
  o.ntrend = 0;
  if (seen) ERROR(20030, 3, 2);
  seen = true;
  skipEquals(wa);
  if (atSlashOrEnd()) return;
  // A missing parenthesis is reported, but the values are still read from the current token.
  if (isCode(host::kCodeLParen)) nextToken(wa);
  else ERROR(20040, 3, 2);
  bool first = true;
  for (;; first = false) {
    if (atSlashOrEnd()) return ERROR(20099, 3, 2);
    if (isCode(host::kCodeRParen)) {
      if (first) {
        ERROR(20097, 3, 2);
        ERROR(20100, 3, 2);
      }
      break;
    }
    if (!isNumber()) {
      ERROR(20097, 3, 2);
    } else if (o.ntrend == kMaxListValues) {
      // The list is full: the first 100 values stay and the rest of the subcommand is passed over.
      ERROR(20098, 3, 2);
      return skipToSlash(wa);
    } else {
      o.trendmetric[o.ntrend++] = CMNSYM.tokval;
    }
    nextToken(wa);
  }
  nextToken(wa);
  // Tokens after the closing parenthesis are dropped without a message.
  skipToSlash(wa);
}

namespace {
void defaultPercentiles(KmOptions& o) {
  o.npct = 3;
  o.pctvalue[0] = 25;
  o.pctvalue[1] = 50;
  o.pctvalue[2] = 75;
}
}  // namespace

void KmParsePercentiles(WorkArea& wa, bool& seen) {
  KmOptions& o = kmOptions();
  o.pctrequested = true;
  // Set before anything is read, so a bare PERCENTILES asks for 25, 50 and 75.
  defaultPercentiles(o);
  if (seen) ERROR(20027, 2, 2);
  seen = true;
  skipEquals(wa);
  if (atSlashOrEnd()) return;
  o.npct = 0;
  if (isCode(host::kCodeLParen)) nextToken(wa);
  else ERROR(20069, 2, 2);
  for (;;) {
    if (atSlashOrEnd()) {
      ERROR(20066, 3, 2);
      // A list cut off before its closing parenthesis keeps what it has: after (10 90 and a slash,
      // 10 and 90 stay.
      if (o.npct == 0) defaultPercentiles(o);
      return;
    }
    if (isCode(host::kCodeRParen)) break;
    if (!isNumber()) {
      ERROR(20065, 3, 2);
    } else if (CMNSYM.tokval < 0 || CMNSYM.tokval > 100) {
      ERROR(20067, 3, 2);
    } else if (o.npct == kMaxListValues) {
      ERROR(20068, 3, 2);
      return skipToSlash(wa);
    } else {
      o.pctvalue[o.npct++] = CMNSYM.tokval;
    }
    nextToken(wa);
  }
  // No value accepted (an empty list, or every value refused): the defaults.
  if (o.npct == 0) defaultPercentiles(o);
  nextToken(wa);
  if (!atSlashOrEnd()) {
    ERROR(20070, 3, 2);
    skipToSlash(wa);
  }
}

void KmParsePlot(WorkArea& wa, bool& seen) {
  KmOptions& o = kmOptions();
  if (seen) ERROR(20028, 3, 2);
  seen = true;
  // The choices of an earlier PLOT are dropped, so the last one given decides.
  o.plotsurvival = o.plotlogsurv = o.plothazard = false;
  skipEquals(wa);
  for (; !atSlashOrEnd(); nextToken(wa)) {
    int32_t k = matchKeyword(kPlotWords, 4);
    if (k == 0) {
      ERROR(20048, 3, 2);
    } else if (k == 4) {
      // ALL after a named plot is reported as a repeat but still turns on all three.
      if (o.plotsurvival || o.plotlogsurv || o.plothazard) ERROR(20038, 3, 2);
      o.plotsurvival = o.plotlogsurv = o.plothazard = true;
    } else {
      bool& flag = k == 1 ? o.plotsurvival : k == 2 ? o.plotlogsurv : o.plothazard;
      if (flag) ERROR(20038, 3, 2);
      flag = true;
    }
  }
  // A bare PLOT, or one with only unknown words, gives the survival plot.
  if (!o.plotsurvival && !o.plotlogsurv && !o.plothazard) o.plotsurvival = true;
}

}  // namespace km
