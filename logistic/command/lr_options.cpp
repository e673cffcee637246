// The option subcommands: CRITERIA, CASEWISE, PRINT, SELECT, SAVE, ID, MISSING and ORIGIN.
#include <array>
#include <cstring>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/pool.h"
#include "host/tokens.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_parse_support.h"
#include "logistic/command/lr_parser.h"

namespace lgr {

namespace {

// The rest of the subcommand is skipped without a second message, so parsing can resume at the
// next slash or at the end.
void failAt(host::WorkArea& wa, int32_t message) {
  LrReportAtToken(message);
  LrEndSubcommand(wa, false);
}

// Reports a value reader's message; true when there was one (the subcommand is then skipped).
bool readerFailed(host::WorkArea& wa, int32_t message) {
  if (message == 0) return false;
  failAt(wa, message);
  return true;
}

// A repeat does not stop the parse: the callers go on and read the subcommand again.
void noteRepeat(bool& seen) {
  if (seen) host::ERROR(18503, 1, 2);
  seen = true;
}

// The position in this table is the statistic's code, compared with the kStat constants and used
// by LrParseSave to find the default name, so the order must not change on its own.
const std::string& statisticTable() {
  static const std::string t = LrKeywordTable({"PRED", "PGROUP", "RESID", "SRESID", "LEVER",
                                               "COOK", "ZRESID", "DEV", "LRESID", "DFBETA"});
  return t;
}

}  // namespace

// The settings go back to their defaults before anything is read, so a repeated subcommand keeps
// nothing of the earlier one, and one that stops at an error keeps the values read up to there.
void LrParseCriteria(host::WorkArea& wa, bool& seen) {
  noteRepeat(seen);
  LROPT.bcon = 0.001;
  LROPT.iterate = 20;
  LROPT.lcon = 0.01 * 0.01;
  LROPT.pin = 0.05;
  LROPT.pout = 0.10;
  LROPT.epsilon = 1E-8;
  if (LrAtSlashOrEnd()) {
    LrReportAtToken(18533, 2);
    return;
  }
  static const std::string table =
      LrKeywordTable({"BCON", "PCON", "ITERATE", "LCON", "PIN", "POUT", "EPSILON"});
  // BCON and PCON share code 1: both set bcon, and giving one after the other counts as a repeat.
  // Entry 0 stands for no match and is not reached.
  constexpr std::array<int32_t, 8> kCodeOf = {0, 1, 1, 2, 3, 4, 5, 6};
  std::array<bool, 7> given{};
  while (!LrAtSlashOrEnd()) {
    const int32_t k = LrMatchKeyword(table);
    if (k == 0) return failAt(wa, 18534);
    const int32_t code = kCodeOf[static_cast<size_t>(k)];
    if (given[static_cast<size_t>(code)]) LrReportAtToken(18503, 2);
    given[static_cast<size_t>(code)] = true;
    LrNextToken(wa);
    bool isDefault = true;
    int32_t message = 0;
    switch (code) {
      case 1:
        LrReadRealValue(wa, 0.001, isDefault, LROPT.bcon, message);
        break;
      case 2:
        LrReadIntegerValue(wa, 20, isDefault, LROPT.iterate, message);
        break;
      case 3:
        LrReadRealValue(wa, 0.01, isDefault, LROPT.lcon, message);
        // The default handed to the reader is in percent too: 0.01 becomes 0.0001, the value set
        // at the top.
        LROPT.lcon *= 0.01;  // given in percent
        break;
      case 4:
        LrReadRealValue(wa, 0.05, isDefault, LROPT.pin, message);
        break;
      case 5:
        LrReadRealValue(wa, 0.10, isDefault, LROPT.pout, message);
        break;
      default:
        LrReadRealValue(wa, 1E-8, isDefault, LROPT.epsilon, message);
        break;
    }
    if (readerFailed(wa, message)) return;
  }
}

void LrParseCasewise(host::WorkArea& wa, bool& seen, int32_t& status) {
  status = 0;
  // The block of an earlier CASEWISE is passed to SPLFRB before caselist is set to 0, which would
  // lose its index.
  if (seen && LROPT.caselist != 0) host::SPLFRB(wa, kLevelCommand, LROPT.caselist, 4);
  noteRepeat(seen);
  LROPT.casewise = false;
  LROPT.caselist = 0;
  LROPT.ncase = 0;
  LROPT.casedfbeta = false;
  LROPT.outlier = 0.0;
  host::SPLGTB(wa, kLevelCommand, LROPT.caselist, 4, kCasewiseListCells, 4);
  if (LROPT.caselist == 0) {
    status = 1;
    return;
  }
  auto list = [&](int32_t k) -> int32_t& { return wa.i32(host::Idx4{LROPT.caselist + k - 1}); };
  bool outlierGiven = false;
  std::array<bool, 11> given{};
  while (!LrAtSlashOrEnd()) {
    if (host::QABEQL("OUTLIER")) {
      if (outlierGiven) LrReportAtToken(18503, 2);
      outlierGiven = true;
      LrNextToken(wa);
      bool isDefault = true;
      int32_t message = 0;
      LrReadRealValue(wa, 2.0, isDefault, LROPT.outlier, message);
      // Leaving by break rather than return lets the default statistics below apply after an error
      // as well.
      if (readerFailed(wa, message)) break;
      continue;
    }
    const int32_t code = LrMatchKeyword(statisticTable());
    if (code == 0) {
      failAt(wa, 18526);
      break;
    }
    // DFBETA sets a flag and stays out of the list; another statistic enters the list at its first
    // mention, so a repeat does not use a second cell.
    if (code == kStatDfbeta) {
      if (given[kStatDfbeta]) LrReportAtToken(18503, 2);
      LROPT.casedfbeta = true;
    } else if (given[static_cast<size_t>(code)]) {
      host::ERROR(18503, 1, 2);
    } else {
      LROPT.casewise = true;
      list(++LROPT.ncase) = code;
    }
    given[static_cast<size_t>(code)] = true;
    LrNextToken(wa);
  }
  // OUTLIER alone, or no keyword, ends here with the four default statistics; DFBETA alone does
  // not.
  if (!LROPT.casewise && !LROPT.casedfbeta) {
    LROPT.casewise = true;
    LROPT.ncase = 0;
    for (int32_t code : {kStatPred, kStatPgroup, kStatResid, kStatZresid}) list(++LROPT.ncase) = code;
  }
}

void LrParsePrint(host::WorkArea& wa, bool& seen) {
  noteRepeat(seen);
  LROPT.corr = false;
  LROPT.summary = false;
  LROPT.iter = 0;
  if (LrAtSlashOrEnd()) {
    host::ERROR(18531, 1, 2);
    return;
  }
  enum { kAll = 1, kSummary, kCorr, kDefault, kIter };
  static const std::string table = LrKeywordTable({"ALL", "SUMMARY", "CORR", "DEFAULT", "ITER"});
  std::array<bool, 6> given{};
  while (!LrAtSlashOrEnd()) {
    const int32_t k = LrMatchKeyword(table);
    if (k == 0) return failAt(wa, 18532);
    if (given[static_cast<size_t>(k)]) LrReportAtToken(18503, 2);
    // ALL, SUMMARY and DEFAULT exclude one another, while CORR and ITER combine with any of them.
    // The conflict is reported but the later keyword still takes effect.
    const bool conflict = (k == kAll && (given[kSummary] || given[kDefault])) ||
                          (k == kSummary && (given[kAll] || given[kDefault])) ||
                          (k == kDefault && (given[kAll] || given[kSummary]));
    if (conflict) LrReportAtToken(18504, 2);
    given[static_cast<size_t>(k)] = true;
    LrNextToken(wa);
    switch (k) {
      case kAll:
        LROPT.summary = false;
        LROPT.corr = true;
        // ITER(5) ALL keeps 5, while ALL alone gives 1.
        if (LROPT.iter == 0) LROPT.iter = 1;
        break;
      case kSummary:
        LROPT.summary = true;
        break;
      case kCorr:
        LROPT.corr = true;
        break;
      case kDefault:
        LROPT.summary = false;
        break;
      default: {
        bool isDefault = true;
        int32_t message = 0;
        LrReadIntegerValue(wa, 1, isDefault, LROPT.iter, message);
        if (readerFailed(wa, message)) return;
        break;
      }
    }
  }
}

void LrParseSelect(host::WorkArea& wa, bool& seen) {
  noteRepeat(seen);
  if (LrAtCode(host::kCodeALL)) {
    LROPT.select = false;
    LrNextToken(wa);
    return;
  }
  LROPT.select = true;
  // A token that is no plain name gives 0, and LrVariableWidth answers 0 for that index, so var
  // has to be tested by itself.
  const int32_t var = LrAtPlainName() ? host::DICSCH(host::tokenText()) : 0;
  // The condition compares numbers; a string variable cannot be selected on.
  if (var == 0 || LrVariableWidth(var) > 0) return failAt(wa, 18522);
  LROPT.selvar = var;
  LrNextToken(wa);
  const int32_t rel = host::CMNSYM.tokclass == host::kTokWord ? host::CMNSYM.tokcode : 0;
  if (rel < kRelLt || rel > kRelNe) return failAt(wa, 18523);
  LROPT.selrel = rel;
  LrNextToken(wa);
  if (!LrAtNumber()) return failAt(wa, 18524);
  LROPT.selvalue = host::CMNSYM.tokval;
  LrNextToken(wa);
}

// Enters with the statistic keyword as the current token and steps past it. No parenthesis, or an
// empty pair, means no name and no message. On a message the token stays at the place in error; a
// name without its closing parenthesis leaves given true together with message 18519.
void LrReadRootName(host::WorkArea& wa, char (&name)[8], bool& given, int32_t& message) {
  given = false;
  message = 0;
  std::memset(name, ' ', sizeof name);
  LrNextToken(wa);
  if (!LrAtCode(host::kCodeLParen)) return;
  LrNextToken(wa);
  if (LrAtCode(host::kCodeRParen)) {
    LrNextToken(wa);
    return;
  }
  if (!LrAtPlainName()) {
    message = 18537;
    return;
  }
  if (host::DICSCH(host::tokenText()) != 0) {
    message = 18538;
    return;
  }
  given = true;
  const std::string_view text = host::tokenText();
  // The blanks set above pad a short name and a longer one is cut at 8; there is no terminator, so
  // names are compared by their 8 bytes.
  std::memcpy(name, text.data(), std::min<size_t>(text.size(), 8));
  LrNextToken(wa);
  if (!LrAtCode(host::kCodeRParen)) {
    message = 18519;
    return;
  }
  LrNextToken(wa);
}

void LrParseSave(host::WorkArea& wa, bool& seen, int32_t& status) {
  status = 0;
  noteRepeat(seen);
  LROPT.savelist = 0;
  LROPT.nsave = 0;
  LROPT.savedfb = false;
  LROPT.savedfbeta = 0;
  host::SPLGTB(wa, kLevelCommand, LROPT.savelist, 4, tbl::kSaveIndexCells, 4);
  if (LROPT.savelist == 0) {
    status = 1;
    return;
  }
  auto index = [&](int32_t k) -> int32_t& { return wa.i32(host::Idx4{LROPT.savelist + k - 1}); };
  auto cell = [&](int32_t record, int32_t field) -> int32_t& {
    return wa.i32(host::Idx4{record + field - 1});
  };
  if (LrAtSlashOrEnd()) {
    LrReportAtToken(18536);
    return;
  }
  // Holds the record of each statistic by code, so a repeated one reuses its record and the newer
  // name replaces the older.
  std::array<int32_t, 11> recordOf{};
  while (!LrAtSlashOrEnd()) {
    const int32_t code = LrMatchKeyword(statisticTable());
    if (code == 0) return failAt(wa, 18535);
    int32_t record = recordOf[static_cast<size_t>(code)];
    if (record != 0) {
      LrReportAtToken(18503, 2);
    } else {
      host::SPLGTB(wa, kLevelCommand, record, 4, tbl::kSiCells, 4);
      if (record == 0) {
        status = 1;
        return;
      }
      recordOf[static_cast<size_t>(code)] = record;
      cell(record, tbl::kSiCode) = code;
      if (code == kStatDfbeta) {
        LROPT.savedfb = true;
        LROPT.savedfbeta = record;
      } else {
        ++LROPT.nsave;
        // The record goes into the first part of the index block and its cell count kMaxSaveItems
        // places further on. DFBETA takes no place in either.
        index(LROPT.nsave) = record;
        index(kMaxSaveItems + LROPT.nsave) = tbl::kSiCells;
      }
    }
    char name[8];
    bool given = false;
    int32_t message = 0;
    LrReadRootName(wa, name, given, message);
    char* stored = wa.bytes(host::Idx4{record + tbl::kSiName - 1});
    if (given) {
      cell(record, tbl::kSiNaming) = tbl::kSiNamingGiven;
      std::memcpy(stored, name, 8);
      // Names given in parentheses are compared among the listed items, so RESID(X) DEV(X) reports
      // 18539; DFBETA and default names take no part.
      for (int32_t k = 1; code != kStatDfbeta && k <= LROPT.nsave; ++k) {
        const int32_t other = index(k);
        if (other == record || cell(other, tbl::kSiNaming) == tbl::kSiNamingDefault) continue;
        if (std::memcmp(wa.bytes(host::Idx4{other + tbl::kSiName - 1}), name, 8) == 0)
          host::ERROR(18539, 1, 3);
      }
    } else {
      cell(record, tbl::kSiNaming) = tbl::kSiNamingDefault;
      std::memcpy(stored, statisticTable().data() + 8 * (code - 1), 8);
    }
    // The message is looked at after the record has its naming cells, so an early return leaves no
    // listed record without them.
    if (readerFailed(wa, message)) return;
  }
}

void LrParseId(host::WorkArea& wa, bool& seen) {
  noteRepeat(seen);
  LROPT.idvar = 0;
  if (LrAtSlashOrEnd()) return;
  if (!LrAtPlainName()) {
    LrReportAtToken(18529);
  } else if (const int32_t var = host::DICSCH(host::tokenText()); var == 0) {
    LrReportAtToken(18530);
  } else {
    LROPT.idvar = var;
    if (LrVariableWidth(var) > 8) host::ERROR(704, 3, 2);
  }
  LrNextToken(wa);
}

void LrParseMissing(host::WorkArea& wa, bool& seen) {
  noteRepeat(seen);
  if (LrAtSlashOrEnd()) return;
  static const std::string table = LrKeywordTable({"INCLUDE", "EXCLUDE"});
  const int32_t k = LrMatchKeyword(table);
  if (k == 0) {
    LrReportAtToken(18525);
  } else {
    // INCLUDE is entry 1. An unknown word, or none, leaves the setting as it was.
    LROPT.include = k == 1;
  }
  LrNextToken(wa);
}

// Both conditions can be reported by one call; thisSeen is set for the next call, while otherSeen
// is just read.
void LrParseOrigin(bool& thisSeen, bool otherSeen) {
  if (thisSeen) host::ERROR(18503, 1, 2);
  if (otherSeen) host::ERROR(18504, 1, 2);
  thisSeen = true;
}

}  // namespace lgr
