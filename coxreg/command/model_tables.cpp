// Building the model tables from the VARIABLES record: the term table and its variable list,
// the categorical table, the method table, the missing list, and the pattern list's terms.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "coxreg/command/block_records.h"
#include "coxreg/command/checks.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "coxreg/command/parse_support.h"
#include "coxreg/shared/output_line.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/pool.h"
#include "host/sets.h"

namespace cox {

namespace {

// Tables that outlive the build go to level 2. Work lists go to level 4, which
// CxBuildCategoricalTable releases as a whole with SPLFRE.
constexpr int32_t kTableLevel = 2;
constexpr int32_t kTempLevel = 4;

// A zeroed block of n ints at a level (at least one cell, so that an empty table still has an
// index); 0 when refused.
int32_t takeInts(host::WorkArea& wa, int32_t level, int64_t n) {
  // Callers multiply in 64 bits, so an oversized table is caught here and looks like refused
  // memory.
  if (n > INT32_MAX) return 0;
  int32_t index = 0;
  host::SPLGTB(wa, level, index, 4, std::max<int32_t>(static_cast<int32_t>(n), 1), 4);
  return index;
}

// The members of a set in increasing order.
std::vector<int32_t> members(int32_t set) {
  std::vector<int32_t> v(static_cast<size_t>(host::XSTSIZ(set)));
  if (!v.empty()) host::XST2VL(set, v.data());
  return v;
}

// Terms count from 1, and trmtab must already be set.
int32_t& termCell(host::WorkArea& wa, int32_t t, int32_t k) {
  return blockCell(wa, CXBLK.trmtab + tbl::kTermCells * (t - 1), k);
}

// The number of the first term with exactly these variables in this order, 0 when none.
int32_t findTerm(host::WorkArea& wa, const int32_t* values, int32_t n) {
  for (int32_t t = 1; t <= CXBLK.ntrm; ++t) {
    if (termCell(wa, t, tbl::kTermNvar) != n) continue;
    const int32_t* run = &blockCell(wa, termCell(wa, t, tbl::kTermRun), 1);
    // The order of the variables matters: a term stored as a, b is not found when asked for as b,
    // a.
    if (std::equal(values, values + n, run)) return t;
  }
  return 0;
}

std::vector<int32_t> variablesTerms(host::WorkArea& wa) {
  // The first block record is that of VARIABLES; the method blocks come after it.
  const std::vector<int32_t> records = blockRecords();
  return records.empty() ? std::vector<int32_t>{} : recordTerms(wa, records.front());
}

// One listing line that names a pattern variable, kept on one page.
void patternLine(std::string_view head, std::string_view what, int32_t variable) {
  std::array<char, 256> line{};
  velkreg::LineStart(line);
  velkreg::LineAppendText(line, head);
  velkreg::LineAppendText(line, what);
  velkreg::LineAppendText(line, variableName(variable));
  velkreg::LineTrim(line);
  host::DSPLCK(1, 1);
  velkreg::LineEmit(1, 1, line);
}

}  // namespace

// Lists hidden terms first, then the VARIABLES terms by length. A hidden term stands for a model
// variable that has no term of its own. With the terms a and a*b, b is hidden and the table reads
// b, a, a*b. CxBuildMethodTable and CxCheckPatterns look terms up here, so this has to run before
// them. Returns 0 or a message number.
int32_t CxBuildTermTable(host::WorkArea& wa, int32_t modelSet) {
  const int32_t hidden = host::XSTNEW(wa, kTableLevel, host::XSTLEN(modelSet));
  if (hidden == 0) return 18825;
  host::XSTCPY(modelSet, hidden);
  const std::vector<int32_t> terms = variablesTerms(wa);
  int32_t interactions = 0, longest = 0;
  int64_t interactionCells = 0;
  for (int32_t term : terms) {
    const int32_t n = blockCell(wa, term, 1);
    longest = std::max(longest, n);
    if (n == 1) {
      // The set starts as a copy of the model variables, and each variable with its own term is
      // struck out; what remains is hidden.
      host::XSTSET(hidden, blockCell(wa, term, 2), false);
    } else {
      interactions += 1;
      interactionCells += n;
    }
  }
  const int32_t nvars = host::XSTSIZ(modelSet);
  // Each model variable has one term, hidden or its own, and interactions come on top: a, a*b
  // gives 2 + 1 = 3.
  CXBLK.ntrm = nvars + interactions;
  CXBLK.trmtab = takeInts(wa, kTableLevel, int64_t(tbl::kTermCells) * CXBLK.ntrm);
  // Each run takes two cells per variable. The first half holds the variable numbers and the
  // second half is left at zero here. For a, a*b that is 2 * (2 + 2) = 8 cells.
  const int32_t varlist = takeInts(wa, kTableLevel, 2 * (nvars + interactionCells));
  if (CXBLK.trmtab == 0 || varlist == 0) {
    host::XSTDSP(hidden);
    return 18826;
  }
  int32_t t = 0, p = varlist;
  for (int32_t v : members(hidden)) {
    ++t;
    termCell(wa, t, tbl::kTermRun) = p;
    termCell(wa, t, tbl::kTermNvar) = 1;
    termCell(wa, t, tbl::kTermHidden) = 1;
    blockCell(wa, p, 1) = v;
    p += 2;
  }
  // One pass per length puts shorter terms before longer ones and keeps the VARIABLES order within
  // a length.
  for (int32_t k = 1; k <= longest; ++k) {
    for (int32_t term : terms) {
      if (blockCell(wa, term, 1) != k) continue;
      ++t;
      termCell(wa, t, tbl::kTermRun) = p;
      termCell(wa, t, tbl::kTermNvar) = k;
      std::copy_n(&blockCell(wa, term, 2), k, &blockCell(wa, p, 1));
      p += 2 * k;
    }
  }
  host::XSTDSP(hidden);
  return 0;
}

// Completes varset and then builds one entry per categorical variable. CxCheckPatterns tests BY
// variables against the completed set, so it has to run after this.
int32_t CxBuildCategoricalTable(host::WorkArea& wa, int32_t modelSet) {
  auto contrast = [&](int32_t v, int32_t k) {
    return blockCell(wa, CXBLK.ctrtab + tbl::kContrastCells * (v - 1), k);
  };
  const int32_t n = host::XSTSIZ(modelSet);
  const int32_t model = takeInts(wa, kTempLevel, n);
  if (model == 0) return 18822;
  if (n > 0) host::XST2VL(modelSet, &blockCell(wa, model, 1));
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t v = blockCell(wa, model, k);
    // String variables and variables with a contrast are categorical even when CATEGORICAL does
    // not list them. The ctrnvar test comes first because the contrast table has no entry beyond
    // it.
    if (variableWidth(v) != 0 || (v <= CXBLK.ctrnvar && contrast(v, 1) != 0))
      host::XSTSET(CXBLK.varset, v, true);
  }
  // Drops variables that CATEGORICAL listed but the model does not use.
  host::XSTINT(modelSet, CXBLK.varset);
  CXBLK.ncatv = host::XSTSIZ(CXBLK.varset);
  const int32_t cats = takeInts(wa, kTempLevel, CXBLK.ncatv);
  if (cats == 0) {
    host::SPLFRE(wa, kTempLevel);
    return 18823;
  }
  if (CXBLK.ncatv > 0) host::XST2VL(CXBLK.varset, &blockCell(wa, cats, 1));
  CXBLK.cattab = takeInts(wa, kTableLevel, int64_t(tbl::kCatCells) * CXBLK.ncatv);
  if (CXBLK.cattab == 0) {
    host::SPLFRE(wa, kTempLevel);
    return 18824;
  }
  for (int32_t k = 1; k <= CXBLK.ncatv; ++k) {
    const int32_t v = blockCell(wa, cats, k);
    const int32_t entry = CXBLK.cattab + tbl::kCatCells * (k - 1);
    blockCell(wa, entry, tbl::kCatVar) = v;
    blockCell(wa, entry, tbl::kCatTable) = 0;
    blockCell(wa, entry, tbl::kCatCount) = 0;
    const bool covered = v <= CXBLK.ctrnvar;
    // A contrast code of 0 means that no CONTRAST was given for this variable. The value list
    // index is copied as it is, so the entry shares the list with the contrast table.
    blockCell(wa, entry, tbl::kCatContrast) = covered ? contrast(v, 1) : 0;
    blockCell(wa, entry, tbl::kCatParam) = covered ? contrast(v, 2) : 0;
    blockCell(wa, entry, tbl::kCatNvalues) = covered ? contrast(v, 3) : 0;
  }
  host::SPLFRE(wa, kTempLevel);
  return 0;
}

int32_t CxBuildMethodTable(host::WorkArea& wa, int32_t modelSet) {
  (void)modelSet;
  const std::vector<int32_t> records = blockRecords();
  // The VARIABLES record is not a method block, hence the minus one; max covers an empty record
  // list.
  CXBLK.nblock = std::max(0, static_cast<int32_t>(records.size()) - 1);
  CXBLK.methtab = takeInts(wa, kTableLevel, int64_t(tbl::kMethodCells) * CXBLK.nblock);
  if (CXBLK.methtab == 0) return 18827;
  for (int32_t k = 1; k <= CXBLK.nblock; ++k) {
    // With VARIABLES at position 0, the 1-based k is already the position of method block k.
    const int32_t record = records[static_cast<size_t>(k)];
    const int32_t entry = CXBLK.methtab + tbl::kMethodCells * (k - 1);
    blockCell(wa, entry, tbl::kMethodCode) = blockCell(wa, record, tbl::kRecMethod);
    // Sized by ntrm because its members are term numbers, not variable numbers.
    const int32_t set = host::XSTNEW(wa, kTableLevel, CXBLK.ntrm);
    if (set == 0) return 18828;
    blockCell(wa, entry, tbl::kMethodTerms) = set;
    for (int32_t term : recordTerms(wa, record)) {
      const int32_t t = findTerm(wa, &blockCell(wa, term, 2), blockCell(wa, term, 1));
      // A term that is not in the term table is left out of the set without a message.
      if (t != 0) host::XSTSET(set, t, true);
    }
  }
  return 0;
}

int32_t CxBuildMissingList(host::WorkArea& wa, int32_t modelSet) {
  const std::vector<int32_t> vars = members(modelSet);
  CXBLK.nmiss = static_cast<int32_t>(vars.size()) + 3;
  CXBLK.misslist = takeInts(wa, kTableLevel, CXBLK.nmiss);
  if (CXBLK.misslist == 0) return 18829;
  // The first three places are fixed as strata, time and status. Without STRATA the time variable
  // fills the first place too, so the positions do not shift.
  blockCell(wa, CXBLK.misslist, 1) = CXBLK.stratvar != 0 ? CXBLK.stratvar : CXBLK.timevar;
  blockCell(wa, CXBLK.misslist, 2) = CXBLK.timevar;
  blockCell(wa, CXBLK.misslist, 3) = CXBLK.statvar;
  std::copy(vars.begin(), vars.end(), &blockCell(wa, CXBLK.misslist, 4));
  if (CXBLK.tvar == 0) {
    CXBLK.nmissx = CXBLK.nmiss;
  } else {
    // Variables before T_ are tested before the T_ program runs, the rest after it.
    CXBLK.nmissx = 3 + static_cast<int32_t>(std::count_if(
                           vars.begin(), vars.end(), [](int32_t v) { return v < CXBLK.tvar; }));
  }
  return 0;
}

// Replaces the variable numbers in each pattern element with term numbers in place, so it must run
// only once on a list. Problems go out through ERROR, and the return value is 0 in either case.
int32_t CxCheckPatterns(host::WorkArea& wa, int32_t modelSet) {
  (void)modelSet;
  if (CXBLK.ptllst == 0) return 0;
  auto singleTerm = [&](int32_t v) { return v == 0 ? 0 : findTerm(wa, &v, 1); };
  for (int32_t element : listValues(CXBLK.ptllst)) {
    bool reported = false;
    const int32_t n = blockCell(wa, element, tbl::kPatCount);
    const int32_t by = blockCell(wa, element, tbl::kPatBy);
    bool byListed = false;
    // Has to come before the next loop, which overwrites the variable numbers that BY is compared
    // with.
    for (int32_t k = 0; k < n; ++k)
      byListed = byListed || (by != 0 && blockCell(wa, element, tbl::kPatFirstVar + k) == by);
    for (int32_t k = 0; k < n; ++k) {
      int32_t& cell = blockCell(wa, element, tbl::kPatFirstVar + k);
      const int32_t v = cell;
      // Only a single-variable term counts, hidden ones included; 0 means that the variable is not
      // in the model.
      cell = singleTerm(v);
      if (cell == 0) {
        host::ERROR(18886, 1, 3);
        patternLine("The following pattern variable is", " not a covariate: ", v);
        reported = true;
      }
    }
    if (by != 0) {
      const int32_t t = singleTerm(by);
      blockCell(wa, element, tbl::kPatBy) = t;
      int32_t message = 0;
      std::string_view what;
      if (t == 0) {
        message = 18887, what = "not a covariate: ";
      } else if (!host::XSTHAS(CXBLK.varset, by)) {
        // varset holds variable numbers, so the test above uses by and not the term number t. Only
        // the first problem that applies to a BY variable is reported.
        message = 18888, what = "not categorical: ";
      } else if (byListed) {
        message = 18919, what = "in the pattern list: ";
      }
      if (message != 0) {
        host::ERROR(message, 1, 3);
        patternLine("The following pattern BY variable is ", what, by);
        reported = true;
      }
    }
    // All the problems of one element are listed, but the elements after it are not checked or
    // converted.
    if (reported) break;
  }
  return 0;
}

}  // namespace cox
