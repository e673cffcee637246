// Handlers of the subcommands that shape the model: CATEGORICAL, CONTRAST, the method
// subcommands, STRATA and MISSING.
#include <array>

#include "coxreg/command/block_records.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/handlers.h"
#include "coxreg/command/model_tables.h"
#include "coxreg/command/parse_support.h"
#include "coxreg/command/parser.h"
#include "coxreg/shared/term_blocks.h"
#include "host/blocks.h"
#include "host/pool.h"
#include "host/sets.h"
#include "host/tokens.h"

namespace cox {

namespace {

// CONTRAST keywords in table order, and the contrast code each gives.
const std::string& contrastTable() {
  static const std::string t = stemTable(
      {"DEVIATIO", "SIMPLE", "DIFFEREN", "HELMERT", "REPEATED", "POLYNOMI", "SPECIAL", "INDICATO"});
  return t;
}
// Runs parallel to contrastTable(): matchKeyword returns a 1-based position there, and position k
// takes element k - 1 here. Changing one list without the other gives keywords the wrong code.
constexpr std::array<int32_t, 8> kContrastCode = {
    tbl::kCtrDeviation, tbl::kCtrSimple,     tbl::kCtrDifference, tbl::kCtrHelmert,
    tbl::kCtrRepeated,  tbl::kCtrPolynomial, tbl::kCtrSpecial,    tbl::kCtrIndicator};

// Entries are laid end to end from ctrtab, one per variable, and k counts from 1 inside an entry.
// No bound is checked here, so the variable must lie in 1 to ctrnvar, which readContrastVariable
// ensures.
int32_t& contrastCell(host::WorkArea& wa, int32_t variable, int32_t k) {
  return blockCell(wa, CXBLK.ctrtab + tbl::kContrastCells * (variable - 1), k);
}

// Reports a message about the current token and passes over the rest of the subcommand.
void reportAndSkip(host::WorkArea& wa, int32_t& stream, int32_t message) {
  reportAtToken(message);
  SkipToSubcommandEnd(wa, stream, false);
}

// The "(variable)" part of CONTRAST; 0 and a message when it does not fit.
int32_t readContrastVariable(host::WorkArea& wa, int32_t& stream, int32_t& message) {
  message = 0;
  // Each failing check leaves its token current, so the caller's report points at the token that
  // did not fit.
  if (!atCode(host::kCodeLParen)) return (message = 18512, 0);
  host::SSNXT1(wa, stream);
  if (!atPlainName()) return (message = 18513, 0);
  const int32_t v = lookupVariable(host::tokenText());
  // The contrast table has entries only up to ctrnvar; a higher number would index past its end.
  if (v == 0 || v > CXBLK.ctrnvar) return (message = 18514, 0);
  host::SSNXT1(wa, stream);
  if (!atCode(host::kCodeRParen)) return (message = 18515, 0);
  host::SSNXT1(wa, stream);
  if (atCode(host::kCodeEQ)) host::SSNXT1(wa, stream);
  return v;
}

// A list of no or one value passes. The negated comparison also rejects equal neighbours: 1, 2, 2
// fails at k = 3.
bool strictlyIncreasing(host::WorkArea& wa, int32_t index, int32_t count) {
  for (int32_t k = 2; k <= count; ++k)
    if (!(wa.f64(host::Idx8{index + k - 1}) > wa.f64(host::Idx8{index + k - 2}))) return false;
  return true;
}

}  // namespace

void CxParseCategorical(host::WorkArea& wa, int32_t& stream) {
  const int32_t delimiters[1] = {host::kCodeSlash};
  int32_t list = 0, count = 0;
  bool failure = false;
  host::PRUVL(wa, stream, false, 1, delimiters, 1, list, count, failure);
  if (failure) return;
  // Adds to the set without clearing it, so the variables of several CATEGORICAL subcommands
  // accumulate.
  if (count > 0) host::XSTSV2(CXBLK.varset, &wa.i32(host::Idx4{list}), count);
  host::FREMEM(list, 4, 4, count, wa);
}

void CxParseContrast(host::WorkArea& wa, int32_t& stream, int32_t& error) {
  error = 0;
  int32_t message = 0;
  const int32_t v = readContrastVariable(wa, stream, message);
  if (message != 0) return reportAndSkip(wa, stream, message);

  // A code from 1 to 8 means this variable already had a CONTRAST. Its count is taken back before
  // the new one is added, so a second CONTRAST with a keyword moves nctr from n to n - 1 and back
  // to n.
  if (contrastCell(wa, v, 1) >= 1 && contrastCell(wa, v, 1) <= 8) {
    reportAtToken(18511, 2);
    CXBLK.nctr -= 1;
  }
  if (!atSlashOrEnd()) CXBLK.nctr += 1;
  // Deviation without a parameter is set before the keyword is read, so a missing or unknown
  // keyword leaves a complete entry and nothing of an earlier CONTRAST survives.
  contrastCell(wa, v, 1) = tbl::kCtrDeviation;
  contrastCell(wa, v, 2) = 0;
  contrastCell(wa, v, 3) = 0;
  if (atSlashOrEnd()) return;

  const int32_t k = matchKeyword(contrastTable());
  if (k == 0) return reportAndSkip(wa, stream, 18516);
  const int32_t code = kContrastCode[static_cast<size_t>(k - 1)];
  contrastCell(wa, v, 1) = code;
  switch (code) {
    case tbl::kCtrDeviation:
    case tbl::kCtrSimple:
    case tbl::kCtrIndicator: {
      host::SSNXT1(wa, stream);
      bool isDefault = true;
      int32_t reference = 0;
      CxReadIntParameter(wa, stream, 0, isDefault, reference, message);
      contrastCell(wa, v, 2) = reference;
      break;
    }
    case tbl::kCtrPolynomial:
    case tbl::kCtrSpecial: {
      // Polynomial values must be numbers in rising order, so a string variable (width not 0) is
      // refused before any list is read.
      if (code == tbl::kCtrPolynomial && variableWidth(v) != 0) {
        message = 18527;
        break;
      }
      bool none = true;
      int32_t index = 0, capacity = 0, count = 0;
      CxReadValueList(wa, stream, none, index, capacity, count, message);
      // Here 1 is not a message number but the sign that memory ran out; it goes back through
      // error and nothing is reported.
      if (message == 1) {
        error = 1;
        return;
      }
      // For these two contrasts cell 2 is the index of the value list and cell 3 its length, while
      // for the deviation, simple and indicator contrasts cell 2 is a reference number. Code that
      // reads cell 2 must look at the code in cell 1 first.
      contrastCell(wa, v, 2) = index;
      contrastCell(wa, v, 3) = count;
      if (message != 0) break;
      // An empty list is accepted for POLYNOMIAL, as it counts as increasing, but SPECIAL needs at
      // least one value.
      if (code == tbl::kCtrPolynomial && !strictlyIncreasing(wa, index, count)) message = 18928;
      if (code == tbl::kCtrSpecial && count == 0) message = 18517;
      break;
    }
    default:
      host::SSNXT1(wa, stream);  // DIFFERENCE, HELMERT, REPEATED take no parameter
      break;
  }
  if (message != 0) reportAndSkip(wa, stream, message);
}

void CxParseMethod(host::WorkArea& wa, int32_t& stream, int32_t method, int32_t& error) {
  static const std::string methods = stemTable({"ENTER", "FSTEP", "STEP", "BSTEP"});
  static const std::string criteria = stemTable({"WALD", "LR", "COND"});
  constexpr std::array<int32_t, 4> kMethodOf = {tbl::kMethodEnter, tbl::kMethodForward,
                                                tbl::kMethodForward, tbl::kMethodBackward};
  error = 0;
  // Only METHOD reads a method name; the other subcommands pass their code, and from here on both
  // routes are the same.
  if (method == 0) {
    const int32_t k = matchKeyword(methods);
    if (k == 0) return reportAndSkip(wa, stream, 18520);
    method = kMethodOf[static_cast<size_t>(k - 1)];
    host::SSNXT1(wa, stream);
  }
  int32_t criterion = tbl::kCritCond;
  if (method != tbl::kMethodEnter && atCode(host::kCodeLParen)) {
    host::SSNXT1(wa, stream);
    // Empty parentheses are allowed and keep the COND criterion.
    if (!atCode(host::kCodeRParen)) {
      // The position in the criteria table is used directly as the criterion code, so the order
      // WALD, LR, COND has to agree with the kCrit constants.
      criterion = matchKeyword(criteria);
      if (criterion == 0) return reportAndSkip(wa, stream, 18521);
      host::SSNXT1(wa, stream);
      if (!atCode(host::kCodeRParen)) return reportAndSkip(wa, stream, 18519);
    }
    host::SSNXT1(wa, stream);
  }
  int32_t record = 0;
  // The record is made only after the method and criterion have been accepted, so a subcommand
  // rejected above adds no block to the list.
  velkreg::NewListedBlock(wa, 1, tbl::kRecCells, CXBLK.blklist, record, error);
  if (error != 0) return;
  // Packs both codes into one cell, the method in the units and the criterion in the tens:
  // BSTEP(LR) gives 3 + 10 * 2 = 23.
  blockCell(wa, record, tbl::kRecMethod) = method + 10 * criterion;
  CXBLK.nblkin += 1;
  CxReadTermList(wa, record, error);
}

void CxParseStrata(host::WorkArea& wa, int32_t& stream) {
  // Cleared first, so a STRATA that fails a check leaves no strata variable, not the one from an
  // earlier STRATA.
  CXBLK.stratvar = 0;
  int32_t message = 0;
  if (!atPlainName()) {
    message = 18801;
  } else if (const int32_t v = lookupVariable(host::tokenText()); v == 0) {
    message = 18802;
  } else if (CXBLK.tvar != 0 && v > CXBLK.tvar) {
    message = 18925;
  } else if (CXBLK.tvar != 0 && v == CXBLK.tvar) {
    message = kMsgTimeProgramRole;
  } else {
    CXBLK.stratvar = v;
    if (variableWidth(v) > 8) message = 18927;
  }
  if (message != 0) reportAtToken(message);
  // One token is passed over whether it was accepted or not, but a slash or the end must stay
  // current for the parser.
  if (!atSlashOrEnd()) host::SSNXT1(wa, stream);
}

void CxParseMissing(host::WorkArea& wa, int32_t& stream) {
  // MISSING without a keyword leaves inclmiss as it was, and so does an unknown keyword, which is
  // reported and passed over.
  if (atSlashOrEnd()) return;
  if (atKeyword("INCLUDE")) {
    CXBLK.inclmiss = true;
  } else if (atKeyword("EXCLUDE")) {
    CXBLK.inclmiss = false;
  } else {
    reportAtToken(18525);
  }
  host::SSNXT1(wa, stream);
}

}  // namespace cox
