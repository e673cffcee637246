// The COXREG parser: command defaults, the subcommand loop and its dispatch.
#include "coxreg/command/parser.h"

#include <array>
#include <string>

#include "coxreg/command/block_records.h"
#include "coxreg/command/checks.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/handlers.h"
#include "coxreg/command/model_tables.h"
#include "coxreg/command/parse_support.h"
#include "coxreg/shared/term_blocks.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/lists.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "host/sets.h"
#include "host/tokens.h"

namespace cox {

namespace {

enum Subcommand {
  kVariables = 1, kCategorical, kContrast, kMethod, kEnter, kFstep, kStep, kBstep, kStrata,
  kMissing, kPlot, kStatus, kOutfile, kPrint, kCriteria, kSave, kExternal, kPattern,
  kSubcommandCount = kPattern
};

const std::string& subcommandTable() {
  static const std::string t = stemTable(
      {"VARIABLE", "CATEGORI", "CONTRAST", "METHOD", "ENTER", "FSTEP", "STEP", "BSTEP", "STRATUM",
       "MISSING", "PLOT", "STATUS", "OUTFILE", "PRINT", "CRITERIA", "SAVE", "EXTERNAL",
       "PATTERN"});
  return t;
}

// STRATA is the documented name of the STRATUM subcommand.
constexpr std::array<host::KeywordAlias, 1> kAliases = {{{"STRATUM", "STRATA"}}};

bool mayRepeat(int32_t k) {
  return k == kContrast || (k >= kMethod && k <= kBstep) || k == kOutfile || k == kPattern;
}

// Ends the command after a memory failure: 18502, the stream given back, level 1 released.
void failForMemory(host::WorkArea& wa, bool stacked) {
  host::ERROR(18502, 1, 3);
  if (stacked) host::SSDELS(wa, CXBLK.token);
  host::SPLFRE(wa, 1);
}

// Steps 2 to 5 of the command start: T_, the VARIABLES record, varset and the contrast table.
bool startTables(host::WorkArea& wa) {
  CXBLK.tvar = host::DICSCH("T_");
  CXBLK.blklist = host::LSTNEW(wa, 1);
  if (CXBLK.blklist == 0) return false;
  int32_t record = 0, error = 0;
  velkreg::NewListedBlock(wa, 1, tbl::kRecCells, CXBLK.blklist, record, error);
  if (error != 0) return false;
  CXBLK.nblkin = 1;
  const int32_t n = host::DICGNV();
  CXBLK.varset = host::XSTNEW(wa, 2, std::max(n, 1));
  if (CXBLK.varset == 0) return false;
  CXBLK.ctrnvar = n;
  host::SPLGTB(wa, 1, CXBLK.ctrtab, 4, std::max(3 * n, 1), 4);
  if (CXBLK.ctrtab == 0) return false;
  host::IZERO(&wa.i32(host::Idx4{CXBLK.ctrtab}), std::max(3 * n, 1));
  return true;
}

// A message about the token at an earlier place of the command, the stream then put back.
void reportAtPlace(host::WorkArea& wa, int32_t place, int32_t number) {
  const int32_t here = host::CMNSYM.tokpos;
  host::SSDIRS(wa, CXBLK.token, place);
  reportAtToken(number);
  host::SSDIRS(wa, CXBLK.token, here);
}

// The survival time is a number: a string column fitted on its character codes would give
// coefficients without meaning. T_ holds the time only inside the time program.
void checkTimeVariable(host::WorkArea& wa, int32_t place) {
  const int32_t v = CXBLK.timevar;
  if (v == 0) return;
  if (CXBLK.tvar != 0 && v == CXBLK.tvar)
    reportAtPlace(wa, place, kMsgTimeProgramRole);
  else if (variableWidth(v) != 0)
    reportAtPlace(wa, place, kMsgStringTime);
}

// The VARIABLES subcommand: the time variable (already read when the command began with a
// bare variable name, at `place`), then the covariates after WITH.
bool readVariables(host::WorkArea& wa, int32_t* vars, int32_t& count, int32_t place) {
  static constexpr int32_t kListDelimiters[2] = {host::kCodeSlash, host::kCodeWITH};
  if (count == 0) {
    place = host::CMNSYM.tokpos;
    bool failure = false;
    host::PRVRLT(wa, CXBLK.token, false, 1, kListDelimiters, 2, vars, 1, count, failure);
  }
  CXBLK.timevar = count > 0 ? vars[0] : 0;
  checkTimeVariable(wa, place);
  count = 0;
  int32_t error = 0;
  CxReadCovariates(error, CXBLK.blklist, CXBLK.token, wa);
  return error == 0;
}

// A command that cannot run must leave the OUTFILE files alone: the units opened while
// parsing are discarded, so that no later close puts an empty or partial file in place.
void discardOutputFiles() {
  for (int32_t* unit : {&CXBLK.coefunit, &CXBLK.tabunit}) {
    if (*unit == 0) continue;
    host::FDELET(*unit);
    host::FICLOS(*unit);
    *unit = 0;
  }
}

}  // namespace

void CxParseCoxreg(host::WorkArea& wa) {
  std::array<bool, kSubcommandCount + 1> seen{};
  CxSetBlockDefaults();
  if (!startTables(wa)) return failForMemory(wa, false);
  int32_t status = 0;
  host::SSTACK(wa, CXBLK.token, true, status);
  if (status != 0) return failForMemory(wa, false);
  nextToken(wa);  // the command word

  static constexpr int32_t kDelimiters[3] = {host::kCodeSlash, host::kCodeWITH, host::kCodeEQ};
  int32_t vars[1] = {0};
  int32_t count = 0;
  bool readNext = true;
  while (true) {
    if (readNext) nextToken(wa);
    readNext = true;
    if (atEnd()) break;
    const int32_t keywordPlace = host::CMNSYM.tokpos;
    int32_t keyword = 0, state = 0;
    bool failure = false;
    host::PRKYVR(wa, CXBLK.token, false, 1, kDelimiters, 3, vars, 1, count, failure,
                 subcommandTable(), kSubcommandCount, kVariables, keyword, state, 18807, kAliases);
    if (state == 0) break;
    if (keyword < 1 || keyword > kSubcommandCount) {
      readNext = false;  // the host has passed over the word; go on from where it stopped
      continue;
    }
    if (seen[static_cast<size_t>(keyword)]) {
      const int32_t here = host::CMNSYM.tokpos;
      host::SSDIRS(wa, CXBLK.token, keywordPlace);
      host::ERROR(18820, 3, 2);
      host::SSDIRS(wa, CXBLK.token, here);
    }
    seen[static_cast<size_t>(keyword)] = !mayRepeat(keyword);

    bool memoryOk = true;
    int32_t error = 0;
    switch (keyword) {
      case kVariables:
        memoryOk = readVariables(wa, vars, count, keywordPlace);
        break;
      case kCategorical:
        CxParseCategorical(wa, CXBLK.token);
        break;
      case kContrast:
        CxParseContrast(wa, CXBLK.token, error);
        memoryOk = error == 0;
        break;
      case kMethod:
      case kEnter:
      case kFstep:
      case kStep:
      case kBstep: {
        constexpr std::array<int32_t, 5> kMethodOf = {0, 1, 2, 2, 3};
        CxParseMethod(wa, CXBLK.token, kMethodOf[static_cast<size_t>(keyword - kMethod)], error);
        memoryOk = error == 0;
        break;
      }
      case kStrata:
        CxParseStrata(wa, CXBLK.token);
        break;
      case kMissing:
        CxParseMissing(wa, CXBLK.token);
        break;
      case kPlot:
        CxParsePlot(wa, CXBLK.token);
        break;
      case kStatus:
        CxParseStatus(wa, CXBLK.token);
        if (CXBLK.tvar != 0 && CXBLK.statvar > CXBLK.tvar) reportAtToken(18926);
        break;
      case kOutfile:
        CxParseOutfile(wa, CXBLK.token);
        break;
      case kPrint:
        CxParsePrint(wa, CXBLK.token);
        if (CXBLK.prtbase) CXBLK.wantsurv = CXBLK.wantse = true;
        break;
      case kCriteria:
        CxParseCriteria(wa, CXBLK.token);
        break;
      case kSave:
        CxParseSave(wa, CXBLK.token);
        break;
      case kExternal:
        if (CXBLK.tvar != 0) reportAtToken(18918);
        CXBLK.external = true;
        break;
      case kPattern:
        if (CXBLK.tvar != 0) {
          reportAtToken(18935, 2);
          SkipToSubcommandEnd(wa, CXBLK.token, false);
        } else {
          CxParsePattern(wa, CXBLK.token, CXBLK.ptllst, CXBLK.patx, error);
          memoryOk = error == 0;
        }
        break;
      default:
        break;
    }
    if (!memoryOk) {
      failForMemory(wa, true);
      discardOutputFiles();
      return;
    }
    SkipToSubcommandEnd(wa, CXBLK.token, true);
    if (atEnd()) break;
  }

  host::SSDELS(wa, CXBLK.token);
  if (!host::CMNGLB.errflag) CxMethodBlocks(wa);
  if (!host::CMNGLB.errflag) CxPostParseChecks(wa);
  host::SPLFRE(wa, 1);
  // The level-1 handles are gone with their blocks.
  CXBLK.blklist = 0;
  CXBLK.ctrtab = 0;
  if (host::CMNGLB.errflag) discardOutputFiles();
}

}  // namespace cox
