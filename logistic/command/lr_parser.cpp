// The subcommand loop and the model-specification subcommands: VARIABLES, METHOD and its
// short forms, CATEGORICAL and CONTRAST.
#include "logistic/command/lr_parser.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/lists.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "host/tokens.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_parse_support.h"

namespace lgr {

namespace {

// Turns the command's tokens into settings in LROPT and records in the work area. The loop first
// builds the tables, then on each turn matches a subcommand keyword, hands the stream to that
// subcommand's reader and passes the slash that ends it. A reader starts at the token after its
// keyword and may stop early, since the loop ends the subcommand itself. Syntax errors are
// reported on the spot and parsing goes on with the next subcommand, whereas a status of 1 ends
// the command.
enum Subcommand {
  // These numbers are the 1-based positions in the table of subcommandTable, so both must keep the
  // same order. METHOD to BSTEP must also stay adjacent, because the loop indexes kMethodOf with
  // keyword - kMethod.
  kVariables = 1, kCategorical, kContrast, kMethod, kEnter, kFstep, kStep, kBstep, kSelect,
  kMissing, kNoorigin, kOrigin, kNoconst, kCasewise, kId, kPrint, kCriteria, kClassplot, kSave,
  kExternal, kSubcommandCount = kExternal
};

const std::string& subcommandTable() {
  static const std::string t = LrKeywordTable(
      {"VARIABLE", "CATEGORI", "CONTRAST", "METHOD", "ENTER", "FSTEP", "STEP", "BSTEP", "SELECT",
       "MISSING", "NOORIGIN", "ORIGIN", "NOCONST", "CASEWISE", "ID", "PRINT", "CRITERIA",
       "CLASSPLO", "SAVE", "EXTERNAL"});
  return t;
}

// Per dictionary variable: its CONTRAST was given with a keyword. ncontrasts counts these
// variables, so that a repeated CONTRAST can neither drop nor double a count.
std::vector<bool>& keywordGiven() {
  static std::vector<bool> given;
  return given;
}

// The first parsed block (the VARIABLES covariates), the categorical list and the contrast
// table. False when the work area is exhausted.
bool startTables(host::WorkArea& wa) {
  LROPT.blocks = host::LSTNEW(wa, kLevelParse);
  if (LROPT.blocks == 0) return false;
  int32_t block = 0, status = 0;
  LrNewListBlock(wa, kLevelParse, tbl::kBlkCells, LROPT.blocks, block, status);
  if (status != 0) return false;
  LROPT.nblocks = 1;
  LROPT.dictvars = host::DICGNV();
  // An empty dictionary still gets room for one variable, so that no table is asked for with size
  // 0.
  const int32_t n = std::max(LROPT.dictvars, 1);
  host::SPLGTB(wa, kLevelCommand, LROPT.catlist, 4, n, 4);
  if (LROPT.catlist == 0) return false;
  host::SPLGTB(wa, kLevelParse, LROPT.contrasts, 4, tbl::kCsCells * n, 4);
  if (LROPT.contrasts == 0) return false;
  // LrParseContrast reads the old code of a record before it writes a new one, so the cells must
  // not hold leftovers.
  host::IZERO(&wa.i32(host::Idx4{LROPT.contrasts}), tbl::kCsCells * n);
  // The extra element lets 1-based variable indexes be used without shifting. The assignment also
  // clears what an earlier command left in this static vector.
  keywordGiven().assign(static_cast<size_t>(n) + 1, false);
  return true;
}

// The Idx4 of the first parsed block.
int32_t firstBlock() {
  // The list is rewound first, so this also works after METHOD has appended further blocks.
  host::LSTRES(LROPT.blocks);
  return host::LSTNXT(LROPT.blocks);
}

}  // namespace

void LrParseCommand(host::WorkArea& wa) {
  std::array<bool, kSubcommandCount + 1> seen{};
  bool originSeen = false, noOriginSeen = false;
  if (!startTables(wa)) {
    host::ERROR(18502, 1, 3);
    return;
  }
  LrNextToken(wa);
  // The second word of the command's name.
  if (host::CMNSYM.tokclass == host::kTokWord && host::tokenText().substr(0, 3) == "REG")
    LrNextToken(wa);

  static constexpr int32_t kDelimiters[3] = {host::kCodeSlash, host::kCodeWITH, host::kCodeEQ};
  int32_t stream = 0;
  // The word where the dependent may stand: a variable named like a subcommand is read as
  // the subcommand, and that subcommand's errors say so.
  const std::string opening = LrAtPlainName() ? std::string(host::tokenText()) : std::string();
  const bool openingNamesVariable = !opening.empty() && opening.size() <= 8 &&
                                    host::DICSCH(opening) != 0;
  // Clears the name on each way out, including the return on an exhausted work area, which comes
  // before the call at the end of the loop body.
  struct ClearAtExit {
    ~ClearAtExit() { LrSetSubcommandVariable(""); }
  } clearAtExit;
  for (bool first = true;; first = false) {
    if (LrAtEnd()) return;
    int32_t vars[1] = {0};
    int32_t count = 0, keyword = 0, state = 0;
    bool failure = false;
    host::PRKYVR(wa, stream, true, 2, kDelimiters, 3, vars, 1, count, failure,
                 subcommandTable(), kSubcommandCount, kVariables, keyword, state, 18501);
    if (state == 0) return;
    // The test also keeps the index into seen within bounds. The continue runs the loop's step, so
    // first is false from here on.
    if (keyword < 1 || keyword > kSubcommandCount) continue;
    const bool readAsSubcommand = first && openingNamesVariable && keyword != kVariables;
    if (readAsSubcommand) LrSetSubcommandVariable(opening);

    int32_t status = 0;
    bool& given = seen[static_cast<size_t>(keyword)];
    switch (keyword) {
      case kVariables: {
        // PRKYVR may already have put the dependent into vars; with a count of 0 it still has to
        // be read, up to the slash or WITH.
        if (count == 0) {
          static constexpr int32_t kListEnd[2] = {host::kCodeSlash, host::kCodeWITH};
          host::PRVRLT(wa, stream, true, 2, kListEnd, 2, vars, 1, count, failure);
        }
        if (count > 0) LROPT.depvar = vars[0];
        LrParseVariables(wa, given, status);
        break;
      }
      case kCategorical:
        LrParseCategorical(wa, given);
        break;
      case kContrast:
        LrParseContrast(wa, status);
        break;
      case kMethod:
      case kEnter:
      case kFstep:
      case kStep:
      case kBstep: {
        // METHOD gives 0, which tells LrParseMethod to read the keyword itself; BSTEP, for
        // example, is at index 4 and gives 3.
        constexpr std::array<int32_t, 5> kMethodOf = {0, 1, 2, 2, 3};
        LrParseMethod(wa, kMethodOf[static_cast<size_t>(keyword - kMethod)], status);
        break;
      }
      case kSelect:
        LrParseSelect(wa, given);
        break;
      case kMissing:
        LrParseMissing(wa, given);
        break;
      case kNoorigin:
        // The last of NOORIGIN, ORIGIN and NOCONST decides the constant. The two flags trade
        // places between the calls, so that the handler gets its own group first.
        LROPT.constant = true;
        LrParseOrigin(noOriginSeen, originSeen);
        break;
      case kOrigin:
      case kNoconst:
        LROPT.constant = false;
        LrParseOrigin(originSeen, noOriginSeen);
        break;
      case kCasewise:
        LrParseCasewise(wa, given, status);
        break;
      case kId:
        LrParseId(wa, given);
        break;
      case kPrint:
        LrParsePrint(wa, given);
        break;
      case kCriteria:
        LrParseCriteria(wa, given);
        break;
      case kClassplot:
      case kExternal:
        // These two take no value and so have no reader; a repeat gets a message and still sets
        // the option.
        if (given) host::ERROR(18503, 1, 2);
        given = true;
        (keyword == kClassplot ? LROPT.classplot : LROPT.external) = true;
        break;
      case kSave:
        LrParseSave(wa, given, status);
        break;
      default:
        break;
    }
    if (status == 1) {
      host::ERROR(18502, 1, 3);
      return;
    }
    // After this the token is a slash or the end of the command, so the LrNextToken below passes
    // just the slash.
    LrEndSubcommand(wa, true);
    LrSetSubcommandVariable("");
    if (LrAtEnd()) return;
    LrNextToken(wa);
  }
}

void LrParseVariables(host::WorkArea& wa, bool& seen, int32_t& status) {
  status = 0;
  // A repeat is reported but still read, and its covariates go to the same first block.
  if (seen) host::ERROR(18503, 1, 2);
  seen = true;
  if (!LrAtCode(host::kCodeWITH)) return;
  LrNextToken(wa);
  LrReadTermList(wa, firstBlock(), status);
}

// Reads the method part, then appends one block with the method code and the term list. The block
// is made after the method part has parsed, so a syntax error there leaves LROPT.blocks and
// nblocks unchanged.
void LrParseMethod(host::WorkArea& wa, int32_t method, int32_t& status) {
  status = 0;
  if (method == 0) {
    static const std::string methods = LrKeywordTable({"ENTER", "FSTEP", "STEP", "BSTEP"});
    constexpr std::array<int32_t, 5> kCodeOf = {0, 1, 2, 2, 3};
    const int32_t k = LrMatchKeyword(methods);
    if (k == 0) {
      LrReportAtToken(18520);
      LrEndSubcommand(wa, false);
      return;
    }
    method = kCodeOf[static_cast<size_t>(k)];
    LrNextToken(wa);
  }
  int32_t code = kMethodEnter;
  if (method != kMethodEnter) {
    // Stays in force for a stepwise method without parentheses and for an empty pair.
    int32_t statistic = kStatCond;
    if (LrAtCode(host::kCodeLParen)) {
      LrNextToken(wa);
      if (!LrAtCode(host::kCodeRParen)) {
        static const std::string statistics = LrKeywordTable({"WALD", "LR", "COND"});
        const int32_t s = LrMatchKeyword(statistics);
        if (s == 0) {
          LrReportAtToken(18521);
          LrEndSubcommand(wa, false);
          return;
        }
        statistic = s;
        LrNextToken(wa);
        if (!LrAtCode(host::kCodeRParen)) {
          LrReportAtToken(18519);
          LrEndSubcommand(wa, false);
          return;
        }
      }
      LrNextToken(wa);
    }
    // Units hold the method and tens the statistic: BSTEP(LR) gives 3 + 10 * 2 = 23, FSTEP(WALD) 2
    // + 10 * 1 = 12.
    code = method + 10 * statistic;
  }
  int32_t block = 0;
  LrNewListBlock(wa, kLevelParse, tbl::kBlkCells, LROPT.blocks, block, status);
  if (status != 0) return;
  wa.i32(host::Idx4{block + tbl::kBlkMethod - 1}) = code;
  ++LROPT.nblocks;
  LrReadTermList(wa, block, status);
}

void LrParseCategorical(host::WorkArea& wa, bool& seen) {
  if (seen) host::ERROR(18503, 1, 2);
  seen = true;
  LROPT.ncateg = 0;
  static constexpr int32_t kListEnd[1] = {host::kCodeSlash};
  int32_t stream = 0, count = 0;
  bool failure = false;
  host::PRVRLT(wa, stream, true, 2, kListEnd, 1, &wa.i32(host::Idx4{LROPT.catlist}),
               LROPT.dictvars, count, failure);
  // catlist has room for dictvars entries, so the count is held to that range whatever the reader
  // returns.
  LROPT.ncateg = std::clamp(count, 0, LROPT.dictvars);
}

void LrParseContrast(host::WorkArea& wa, int32_t& status) {
  status = 0;
  // Skips to the slash without a second message and leaves status alone, so the loop goes on with
  // the next subcommand.
  auto fail = [&](int32_t message) {
    LrReportAtToken(message);
    LrEndSubcommand(wa, false);
  };
  if (!LrAtCode(host::kCodeLParen)) return fail(18512);
  LrNextToken(wa);
  if (!LrAtPlainName()) return fail(18513);
  const int32_t var = host::DICSCH(host::tokenText());
  if (var == 0 || var > LROPT.dictvars) return fail(18514);
  LrNextToken(wa);
  if (!LrAtCode(host::kCodeRParen)) return fail(18515);
  LrNextToken(wa);
  if (LrAtCode(host::kCodeEQ)) LrNextToken(wa);

  const int32_t spec = RecordCell(LROPT.contrasts, var, tbl::kCsCells, 1);
  auto cell = [&](int32_t field) -> int32_t& { return wa.i32(host::Idx4{spec + field - 1}); };
  if (cell(tbl::kCsCode) >= kCtrDeviation && cell(tbl::kCsCode) <= kCtrSpecial)
    LrReportAtToken(18511, 2);
  // For a vector<bool> auto yields a proxy, so the assignment below writes into the vector; a
  // plain bool would change a copy. The old flag leaves the count before the new one enters:
  // SIMPLE given twice for a variable takes its share from 1 to 0 and back to 1, and a later
  // CONTRAST without a keyword brings it to 0.
  auto given = keywordGiven()[static_cast<size_t>(var)];
  if (given) --LROPT.ncontrasts;
  given = !LrAtSlashOrEnd();
  if (given) ++LROPT.ncontrasts;
  // Written before the keyword is read, so that a bare CONTRAST(var) or an unknown keyword leaves
  // a deviation record with no argument.
  cell(tbl::kCsCode) = kCtrDeviation;
  cell(tbl::kCsArg) = cell(tbl::kCsGot) = cell(tbl::kCsCount) = 0;
  if (LrAtSlashOrEnd()) return;

  static const std::string kinds = LrKeywordTable(
      {"DEVIATIO", "SIMPLE", "DIFFEREN", "HELMERT", "REPEATED", "POLYNOMI", "SPECIAL",
       "INDICATO"});
  constexpr std::array<int32_t, 9> kCodeOf = {0, kCtrDeviation, kCtrSimple, kCtrDifference,
                                              kCtrHelmert, kCtrRepeated, kCtrPolynomial,
                                              kCtrSpecial, kCtrIndicator};
  const int32_t k = LrMatchKeyword(kinds);
  if (k == 0) return fail(18516);
  const int32_t code = kCodeOf[static_cast<size_t>(k)];
  int32_t message = 0;
  switch (code) {
    case kCtrDeviation:
    case kCtrSimple:
    case kCtrIndicator: {
      cell(tbl::kCsCode) = code;
      LrNextToken(wa);
      bool isDefault = true;
      int32_t reference = 0;
      LrReadIntegerValue(wa, 0, isDefault, reference, message);
      cell(tbl::kCsArg) = reference;
      break;
    }
    case kCtrPolynomial:
    case kCtrSpecial: {
      // Tested before the code is stored, so a refused string variable keeps the deviation record.
      if (code == kCtrPolynomial && LrVariableWidth(var) > 0) return fail(18527);
      cell(tbl::kCsCode) = code;
      bool allDefault = true;
      int32_t handle = 0, size = 0, count = 0;
      LrReadValueList(wa, allDefault, handle, size, count, message, status);
      cell(tbl::kCsArg) = handle;
      cell(tbl::kCsGot) = size;
      cell(tbl::kCsCount) = count;
      if (status != 0 || message != 0) break;
      if (code == kCtrSpecial && count == 0) {
        message = 18517;
      } else if (code == kCtrPolynomial) {
        for (int32_t i = 1; i < count; ++i) {
          // The values must rise strictly: 1 2 4 passes, while 1 3 3 stops at i = 2. A list of
          // none or one value skips the loop.
          if (wa.f64(host::Idx8{handle + i}) <= wa.f64(host::Idx8{handle + i - 1})) {
            message = 18528;
            break;
          }
        }
      }
      break;
    }
    default:
      cell(tbl::kCsCode) = code;
      LrNextToken(wa);
      break;
  }
  // With a status of 1 the loop reports the exhaustion, so no message is given here.
  if (status == 0 && message != 0) fail(message);
}

}  // namespace lgr
