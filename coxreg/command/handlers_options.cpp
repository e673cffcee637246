// Handlers of the output and option subcommands: PLOT, OUTFILE, PRINT and CRITERIA.
#include <array>

#include "coxreg/command/cox_block.h"
#include "coxreg/command/handlers.h"
#include "coxreg/command/parse_support.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/tokens.h"

namespace cox {

namespace {

void reportAndSkip(host::WorkArea& wa, int32_t& stream, int32_t message) {
  reportAtToken(message);
  SkipToSubcommandEnd(wa, stream, false);
}

// One OUTFILE file: "COEFF(spec)" or "TABLE(spec)". Returns a message number or 0.
int32_t readOutputFile(host::WorkArea& wa, int32_t& stream) {
  if (!atWord()) return 18913;
  const bool coeff = atKeyword("COEFF");
  const bool table = !coeff && atKeyword("TABLE");
  if (!coeff && !table) return 18909;
  // TABLE asks for the survival values and their standard errors as soon as the keyword is seen,
  // before the file specification is checked.
  if (table) {
    CXBLK.wantsurv = true;
    CXBLK.wantse = true;
  }
  int32_t& unit = coeff ? CXBLK.coefunit : CXBLK.tabunit;
  // A unit other than 0 means this kind of file was already named, in this OUTFILE or an earlier
  // one. COEFF and TABLE are tracked separately, so one of each is allowed.
  if (unit != 0) return 18910;
  host::SSNXT1(wa, stream);
  if (!atCode(host::kCodeLParen)) return 18911;
  host::SSNXT1(wa, stream);
  if (atCode(host::kCodeRParen)) return 18914;
  int32_t reference = 0, status = 0;
  host::FILREF(wa, stream, reference, 2, 0, 9, status);
  if (status != 0) return status;
  // Only a command that can run opens its file. The host writes an output unit to a
  // temporary file and puts it in place only when the unit is closed after the run, so an
  // error found later never harms a file that exists.
  if (!host::CMNGLB.norun && !host::CMNGLB.errflag) {
    host::CMNIO.ciomod = 2;
    host::FOPEN2(reference, 2, status);
    if (status != 0) return status;
    host::FCLCHN(reference, status);
    if (status != 0) return status;
  }
  // Recorded before the closing parenthesis is checked, so the file opened above is known through
  // CXBLK even when 18912 is returned.
  unit = reference;
  if (!atCode(host::kCodeRParen)) return 18912;
  host::SSNXT1(wa, stream);
  return 0;
}

}  // namespace

void CxParsePlot(host::WorkArea& wa, int32_t& stream) {
  static const std::string table = stemTable({"SURVIVAL", "HAZARD", "LML", "NONE", "ALL"});
  constexpr int32_t kNone = 4, kAll = 5;
  // Indexed by the 1-based keyword position, so element 0 stays unused.
  std::array<bool, 6> named{};
  bool anyToken = false;
  bool warnedTimeDependent = false;
  while (!atSlashOrEnd()) {
    anyToken = true;
    const int32_t k = matchKeyword(table);
    if (k == 0) {
      reportAtToken(18803);
    } else if (named[static_cast<size_t>(k)]) {
      // A repeated keyword only draws a warning. One refused for the time-dependent mode is never
      // marked as named, so repeating it does not lead here.
      reportAtToken(18804, 2);
    } else if (CXBLK.tvar != 0 && k != kNone) {
      // Plots are not drawn in the time-dependent mode.
      if (!warnedTimeDependent) reportAtToken(18937, 2);
      warnedTimeDependent = true;
    } else {
      named[static_cast<size_t>(k)] = true;
    }
    host::SSNXT1(wa, stream);
  }
  // PLOT with nothing after it leaves the flags of an earlier PLOT in force.
  if (!anyToken) return;
  // All three flags are replaced. PLOT HAZARD gives false, true, false, and ALL sets all three.
  // NONE sets none itself, so it clears the flags when alone but does not cancel a plot named
  // beside it.
  for (int32_t p = 0; p < 3; ++p) CXBLK.plotflag[p] = named[static_cast<size_t>(p + 1)] || named[kAll];
}

void CxParseOutfile(host::WorkArea& wa, int32_t& stream) {
  while (!atSlashOrEnd()) {
    // The first problem ends the whole subcommand; files accepted before it keep their units.
    if (const int32_t message = readOutputFile(wa, stream); message != 0)
      return reportAndSkip(wa, stream, message);
  }
}

void CxParsePrint(host::WorkArea& wa, int32_t& stream) {
  static const std::string table =
      stemTable({"ALL", "SUMMARY", "BASELINE", "CORR", "DEFAULT", "CI"});
  // These values are the keyword positions in the table above and must follow its order.
  enum { kAll = 1, kSummary, kBaseline, kCorr, kDefault, kCi };
  std::array<bool, 7> given{};
  if (atSlashOrEnd()) {
    host::ERROR(18531, 1, 2);
    return;
  }
  while (!atSlashOrEnd()) {
    const int32_t k = matchKeyword(table);
    if (k == 0) return reportAndSkip(wa, stream, 18863);
    // A repeated or conflicting keyword is only warned about and still takes effect, so the later
    // one wins. The given array is local, so keywords of separate PRINT subcommands are not
    // compared.
    if (given[static_cast<size_t>(k)]) reportAtToken(18503, 2);
    const bool conflict = (k == kAll && (given[kSummary] || given[kDefault])) ||
                          (k == kSummary && (given[kAll] || given[kDefault])) ||
                          (k == kDefault && (given[kAll] || given[kSummary]));
    if (conflict) reportAtToken(18504, 2);
    given[static_cast<size_t>(k)] = true;
    host::SSNXT1(wa, stream);
    switch (k) {
      case kAll:
        CXBLK.prtsumm = false;
        CXBLK.prtcorr = true;
        // Baseline output is not available with a T_ program, so ALL leaves it out silently, while
        // an explicit BASELINE below is warned about.
        if (CXBLK.tvar == 0) CXBLK.prtbase = true;
        // A negative cilevel means that no level has been set. CI(90) before ALL therefore keeps
        // 0.90, and ALL alone gives 0.95.
        if (CXBLK.cilevel < 0.0) CXBLK.cilevel = 0.95;
        CXBLK.prtdef = false;
        CXBLK.prtall = true;
        break;
      case kSummary:
        CXBLK.prtall = false;
        CXBLK.prtdef = false;
        CXBLK.prtsumm = true;
        break;
      case kBaseline:
        // Naming a single part ends the ALL state, but the flags that ALL switched on for other
        // parts stay on.
        CXBLK.prtall = false;
        CXBLK.prtbase = true;
        if (CXBLK.tvar != 0) {
          reportAtToken(18940, 2);
          CXBLK.prtbase = false;
        }
        break;
      case kCorr:
        CXBLK.prtall = false;
        CXBLK.prtcorr = true;
        break;
      case kDefault:
        CXBLK.prtall = false;
        CXBLK.prtsumm = false;
        CXBLK.prtdef = true;
        break;
      case kCi: {
        bool isDefault = true;
        double level = 0.95;
        int32_t message = 0;
        CxReadRealParameter(wa, 0.95, isDefault, level, message);
        if (message == 0) {
          // A level of 1 or more is taken as a percentage: CI(95) becomes 0.95 and CI(1) becomes
          // 0.01. CI(100) becomes 1.0 and is rejected by the next check, as is CI(0). cilevel
          // changes only after that check.
          if (level >= 1.0) level /= 100.0;
          if (!(level > 0.0 && level < 1.0)) message = 18861;
        }
        if (message != 0) return reportAndSkip(wa, stream, message);
        CXBLK.cilevel = level;
        break;
      }
      default:
        break;
    }
  }
}

void CxParseCriteria(host::WorkArea& wa, int32_t& stream) {
  static const std::string table =
      stemTable({"BCON", "PCON", "ITERATE", "LCON", "PIN", "POUT", "ACON", "TOLER"});
  // BCON and PCON share code 1, so they set the same value, and giving both counts as a repeat in
  // which the later one wins. Codes run from 1 to 7, which is why given has eight elements.
  constexpr std::array<int32_t, 8> kCode = {1, 1, 2, 3, 4, 5, 6, 7};
  std::array<bool, 8> given{};
  if (atSlashOrEnd()) {
    reportAtToken(18533, 2);
    return;
  }
  while (!atSlashOrEnd()) {
    const int32_t k = matchKeyword(table);
    if (k == 0) return reportAndSkip(wa, stream, 18936);
    const int32_t code = kCode[static_cast<size_t>(k - 1)];
    if (given[static_cast<size_t>(code)]) reportAtToken(18503, 2);
    given[static_cast<size_t>(code)] = true;
    host::SSNXT1(wa, stream);
    bool isDefault = true;
    int32_t message = 0;
    double value = 0.0;
    switch (code) {
      case 1:
        // The current setting is passed as the default and also receives the result.
        CxReadRealParameter(wa, CXBLK.bcon, isDefault, CXBLK.bcon, message);
        break;
      case 2:
        CxReadIntParameter(wa, stream, CXBLK.maxiter, isDefault, CXBLK.maxiter, message);
        break;
      case 3:
        // LCON is written as a percentage but stored as a fraction: LCON(1) stores 0.01. The
        // default is scaled to match, and when it is used lcon is left untouched, which avoids
        // rounding from multiplying by 100 and back.
        CxReadRealParameter(wa, CXBLK.lcon * 100.0, isDefault, value, message);
        if (message == 0 && !isDefault) CXBLK.lcon = value * 0.01;
        break;
      case 4:
        CxReadRealParameter(wa, CXBLK.pin, isDefault, CXBLK.pin, message);
        break;
      case 5:
        CxReadRealParameter(wa, CXBLK.pout, isDefault, CXBLK.pout, message);
        break;
      case 6:
        CxReadRealParameter(wa, 0.0, isDefault, value, message);  // accepted, not used
        break;
      default:
        CxReadRealParameter(wa, CXBLK.toler, isDefault, CXBLK.toler, message);
        break;
    }
    // Ends at the first bad value; criteria read before it keep their new settings.
    if (message != 0) return reportAndSkip(wa, stream, message);
  }
}

}  // namespace cox
