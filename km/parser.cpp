// The KM command: defaults, the subcommand loop, the time variable with its BY factor, the
// checks at the end and the comparison that TEST or TREND imply.
#include <cstring>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/nodata.h"
#include "host/tokens.h"
#include "km.h"
#include "options.h"
#include "parse_util.h"
#include "parser.h"

namespace km {

using host::CMNGLB;

namespace {

constexpr std::string_view kCommandWords = "KM      K-M     ";
constexpr std::string_view kSubcommands =
    "COMPARE STRATA  PRINT   ID      TEST    TREND   PERCENTIPLOT    STATUS  SAVE    ";
constexpr int32_t kVariableList = 11;
static_assert(kCommandWords.size() == 16 && kSubcommands.size() == 80);

void setDefaults() {
  KmOptions& o = kmOptions();
  int32_t tokens = o.tokens;
  int32_t savebuffer = o.savebuffer;
  o = KmOptions{};
  std::memset(o.savenames, ' ', sizeof o.savenames);
  o.tokens = tokens;
  o.savebuffer = savebuffer;
  o.printtable = true;
  o.printmean = true;
  o.idrole.cells = 1;
}

// Time, factor, strata and status must be four different variables.
bool rolesClash() {
  const KmOptions& o = kmOptions();
  auto clash = [](int32_t a, int32_t b) { return a > 0 && b > 0 && a == b; };
  return clash(o.timevar, o.factorrole.var) || clash(o.timevar, o.stratarole.var) ||
         clash(o.timevar, o.statusrole.var) || clash(o.factorrole.var, o.statusrole.var) ||
         clash(o.factorrole.var, o.stratarole.var) || clash(o.statusrole.var, o.stratarole.var);
}

void endChecks() {
  KmOptions& o = kmOptions();
  if (CMNGLB.errflag) return;
  if (o.timevar == 0) host::ERROR(20008, 2, 3);
  if (o.neventvals == 0 && o.neventranges == 0) host::ERROR(20013, 2, 3);
  if (rolesClash()) host::ERROR(20120, 2, 3);
}

void skipToEnd(WorkArea& wa) {
  while (!atEnd()) nextToken(wa);
}

// The time variable just read as a list of one; false when the command must stop.
bool takeTimeVariable(WorkArea& wa, int32_t var, int32_t state, bool& timeSeen) {
  KmOptions& o = kmOptions();
  if (timeSeen) host::ERROR(20011, 3, 3);
  timeSeen = true;
  if (state == 3) {
    host::ERROR(20003, 2, 2);
    const int32_t delimiters[] = {host::kCodeBY, host::kCodeSlash};
    int32_t count = 0;
    bool failure = false;
    host::PRVRLT(wa, o.tokens, false, 3, delimiters, 2, nullptr, 0, count, failure);
    if (failure) return false;
  }
  o.timevar = var;
  host::DICGET(var);
  if (host::CMNDIC.width != 0) {
    host::ERROR(20006, 2, 3);
    return false;
  }
  host::DIFDEC(host::CMNDIC.prtfmt, o.timetype, o.timewidth, o.timedecimals);
  if (isCode(host::kCodeBY)) {
    KmParseTimeBy(wa);
    if (CMNGLB.errflag) return false;
  }
  return !CMNGLB.errflag;
}

bool isWord(std::string_view text) { return isPlainName() && host::tokenText() == text; }

// The command word may be given twice, "KM KM time" and "KM K-M time" (after the first
// word K-M reads as K, "-", M). A second KM is passed over only when a name follows it: alone
// before BY, a slash or the end of the command it is a time variable of that name.
void skipRepeatedCommandWord(WorkArea& wa) {
  KmOptions& o = kmOptions();
  const int32_t start = host::CMNSYM.tokpos;
  bool repeated = false;
  if (isWord("KM")) {
    nextToken(wa);
    repeated = isPlainName();
  } else if (isWord("K")) {
    nextToken(wa);
    if (isCode(host::kCodeMinus)) {
      nextToken(wa);
      if (isWord("M")) {
        nextToken(wa);
        repeated = true;
      }
    }
  }
  if (!repeated) host::SSDIRS(wa, o.tokens, start);
}

}  // namespace

void KmParseTimeBy(WorkArea& wa) {
  KmOptions& o = kmOptions();
  nextToken(wa);
  if (atSlashOrEnd()) {
    host::ERROR(20015, 3, 3);
    return;
  }
  int32_t var = isPlainName() ? host::DICSCH(host::tokenText()) : 0;
  if (!isPlainName()) {
    host::ERROR(20004, 3, 2);
  } else if (var <= 0) {
    host::ERROR(20009, 3, 2);
  } else {
    fillRole(o.factorrole, var);
    o.hasfactor = true;
    if (o.factorrole.width > 8) host::ERROR(20104, 3, 3);
  }
  nextToken(wa);
  if (!atSlashOrEnd()) {
    host::ERROR(20014, 3, 3);
    skipToSlash(wa);
  }
}

void KmParseCommand(WorkArea& wa) {
  setDefaults();
  KmOptions& o = kmOptions();
  nextToken(wa);
  if (matchKeyword(kCommandWords, 2) > 0) {
    nextToken(wa);
    skipRepeatedCommandWord(wa);
  }
  bool seen[10] = {};
  bool timeSeen = false;
  const int32_t delimiters[] = {host::kCodeBY, host::kCodeSlash, host::kCodeEQ};
  for (;;) {
    int32_t vars[1] = {0};
    int32_t count = 0, keyword = 0, state = 0;
    bool failure = false;
    host::PRKYVR(wa, o.tokens, false, 3, delimiters, 3, vars, 1, count, failure, kSubcommands,
                 10, kVariableList, keyword, state, 20010);
    if (failure) {
      skipToEnd(wa);
      break;
    }
    if (state == 0) {
      endChecks();
      break;
    }
    if (keyword == kVariableList) {
      if (!takeTimeVariable(wa, vars[0], state, timeSeen)) {
        skipToEnd(wa);
        break;
      }
    } else if (keyword >= 1 && keyword <= 10) {
      bool& s = seen[keyword - 1];
      switch (keyword) {
        case 1:
          KmParseCompare(wa, s);
          if (!o.hasfactor) {
            host::ERROR(20086, 2, 2);
            o.compare = false;
          }
          break;
        case 2: KmParseStrata(wa, s); break;
        case 3: KmParsePrint(wa, s); break;
        case 4: KmParseId(wa, s); break;
        case 5:
          KmParseTest(wa, s);
          if (!o.hasfactor) host::ERROR(20085, 2, 2);
          break;
        case 6: KmParseTrend(wa, s); break;
        case 7: KmParsePercentiles(wa, s); break;
        case 8: KmParsePlot(wa, s); break;
        case 9: KmParseStatus(wa, s); break;
        default: KmParseSave(wa, s); break;
      }
      if ((keyword == 2 || keyword == 9) && CMNGLB.errflag) {
        skipToEnd(wa);
        break;
      }
    } else {
      // With no data loaded the word may well be the time variable; the host says why not.
      if (!host::reportNoData()) host::ERROR(20010, 3, 3);
      skipToEnd(wa);
      break;
    }
    if (!atEnd())
      while (isCode(host::kCodeSlash)) nextToken(wa);
    if (atEnd()) {
      endChecks();
      break;
    }
  }
  host::SSDELS(wa, o.tokens);
  if (CMNGLB.errflag) KmFreeStatusLists(wa);
  if ((o.trend || o.logrank || o.breslow || o.tarone) && !o.compare && o.hasfactor) {
    o.compare = true;
    o.overallpooled = true;
  }
}

}  // namespace km
