// The variable table, the expanded method blocks and the full term list.
#include "logistic/command/lr_terms.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "coxreg/shared/term_blocks.h"
#include "host/activefile.h"
#include "host/errors.h"
#include "host/lists.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_parse_support.h"
#include "logistic/command/lr_support.h"

namespace lgr {

namespace {

// Fields are numbered from 1, so field 1 is the cell at index itself: index 200 with field 3 is
// cell 202. The result refers into the work area and can be assigned to.
int32_t& cell(host::WorkArea& wa, int32_t index, int32_t field) {
  return wa.i32(host::Idx4{index + field - 1});
}

// The values are copied out first, so a caller can search or extend the same list inside its loop
// without disturbing the walk. A value of 0 ends the walk, and a list index of 0 gives an empty
// result.
std::vector<int32_t> listValues(int32_t list) {
  std::vector<int32_t> values;
  if (list == 0) return values;
  host::LSTRES(list);
  while (const int32_t v = host::LSTNXT(list)) values.push_back(v);
  return values;
}

// A term block is a count followed by that many dictionary indexes. A negative count is read as an
// empty term.
std::vector<int32_t> termVariables(host::WorkArea& wa, int32_t term) {
  const int32_t n = wa.i32(host::Idx4{term});
  const int32_t* v = &wa.i32(host::Idx4{term + 1});
  return std::vector<int32_t>(v, v + std::max(n, 0));
}

// Whether two variable lists hold the same variables, whatever their order: an interaction is
// a set of factors, so "a BY b" and "b BY a" are one term.
bool sameSet(std::vector<int32_t> a, std::vector<int32_t> b) {
  // The arguments are copies, so sorting leaves the caller's factor order, which the labels
  // follow, as it was. Repeats still count: {3, 3} is not equal to {3}.
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

// The first term block of the list equal to the term as a set, 0 when none.
int32_t findTermAsSet(host::WorkArea& wa, int32_t list, const std::vector<int32_t>& vars) {
  for (const int32_t term : listValues(list))
    if (sameSet(termVariables(wa, term), vars)) return term;
  return 0;
}

// The dictionary variables of an interaction entry's factors.
std::vector<int32_t> factorVariables(host::WorkArea& wa, int32_t entry) {
  std::vector<int32_t> vars;
  const int32_t list = LrEntryCell(wa, entry, tbl::kVeFactorList);
  if (list <= 0) return vars;
  // The factor list holds entry numbers, not dictionary indexes, so each one is looked up in the
  // variable table before it can be compared with a term block.
  const int32_t n = wa.i32(host::Idx4{list});
  for (int32_t j = 1; j <= n; ++j)
    vars.push_back(LrEntryCell(wa, wa.i32(host::Idx4{list + j}), tbl::kVeDictvar));
  return vars;
}

// The plan of the variable table: per entry its variable (one-variable entries) or its term
// (interaction entries), in creation order.
struct PlannedEntry {
  int32_t var = 0;   // 0 for an interaction
  int32_t term = 0;  // the interaction's term block
};

// A term's variables are planned before the interaction itself, and addInteractionEntry depends on
// that order to find its factors among earlier entries. Terms {5}, {5, 7} and {7, 5} give three
// entries: variable 5, variable 7 and their interaction. Variable 7 gets an entry even though it
// is no term by itself.
std::vector<PlannedEntry> planEntries(host::WorkArea& wa, const std::vector<int32_t>& terms) {
  std::vector<PlannedEntry> plan;
  std::vector<int32_t> seenVars;
  std::vector<std::vector<int32_t>> seenInteractions;
  for (const int32_t term : terms) {
    const std::vector<int32_t> vars = termVariables(wa, term);
    for (const int32_t v : vars) {
      if (std::find(seenVars.begin(), seenVars.end(), v) != seenVars.end()) continue;
      seenVars.push_back(v);
      plan.push_back({v, 0});
    }
    if (vars.size() < 2) continue;
    const bool known = std::any_of(seenInteractions.begin(), seenInteractions.end(),
                                   [&](const auto& s) { return sameSet(s, vars); });
    if (known) continue;
    seenInteractions.push_back(vars);
    plan.push_back({0, term});
  }
  return plan;
}

// A 4-cell label block holding the variable's name and its length.
int32_t variableLabel(host::WorkArea& wa, int32_t var, int32_t& status) {
  int32_t label = 0;
  host::SPLGTB(wa, kLevelCommand, label, 4, tbl::kLbVariableCells, 4);
  if (label == 0) {
    status = 1;
    return 0;
  }
  const std::string& name = host::activeFile().dict.at(var).name;
  // The text part of this block has room for 8 bytes. A longer name is cut, and a shorter one is
  // padded with blanks while its true length goes into kLbLength.
  const int32_t len = static_cast<int32_t>(std::min<size_t>(name.size(), 8));
  cell(wa, label, tbl::kLbSize) = tbl::kLbVariableCells;
  cell(wa, label, tbl::kLbLength) = len;
  char* text = wa.bytes(host::Idx4{label + tbl::kLbText - 1});
  std::memset(text, ' ', 8);
  std::memcpy(text, name.data(), static_cast<size_t>(len));
  return label;
}

// A level-2 copy of n doubles, 0 when n is 0 or the copy cannot be had.
int32_t copyDoubles(host::WorkArea& wa, int32_t source, int32_t n, int32_t& status) {
  // Returning 0 here is not a failure and leaves status alone, so callers must test status, not
  // the index, to tell an absent array from exhausted space.
  if (n <= 0 || source <= 0) return 0;
  int32_t copy = 0;
  host::SPLGTB(wa, kLevelCommand, copy, 8, n, 8);
  if (copy == 0) {
    status = 1;
    return 0;
  }
  std::memcpy(&wa.f64(host::Idx8{copy}), &wa.f64(host::Idx8{source}), 8 * static_cast<size_t>(n));
  return copy;
}

// Numeric and categorical variables are numbered separately: a numeric, a categorical and another
// numeric entry get ordinals 1, 1 and 2. The counters belong to buildVariableTable and run on
// across calls.
void addVariableEntry(host::WorkArea& wa, int32_t entry, int32_t var, int32_t& numeric,
                      int32_t& categorical, int32_t& status) {
  auto e = [&](int32_t field) -> int32_t& { return LrEntryCell(wa, entry, field); };
  e(tbl::kVeDictvar) = var;
  if (!host::QSTSIN(var, &wa.i32(host::Idx4{LROPT.catlist}), LROPT.ncateg)) {
    e(tbl::kVeType) = kEntryNumeric;
    e(tbl::kVeOrdinal) = ++numeric;
  } else {
    e(tbl::kVeType) = kEntryCategorical;
    e(tbl::kVeOrdinal) = ++categorical;
    // Deviation with argument 0 is the default, and it stands when the specification's code lies
    // outside the range from kCtrDeviation to kCtrSpecial.
    e(tbl::kVeContrast) = kCtrDeviation;
    e(tbl::kVeContrastArg) = 0;
    const int32_t spec = RecordCell(LROPT.contrasts, var, tbl::kCsCells, 1);
    const int32_t code = cell(wa, spec, tbl::kCsCode);
    if (code >= kCtrDeviation && code <= kCtrSpecial) e(tbl::kVeContrast) = code;
    // These three contrasts keep their argument directly in the entry. Polynomial and special
    // contrasts need a list of values, so there the argument is the index of a descriptor block
    // and kVeContrastArgSize gives its size in cells.
    if (code == kCtrDeviation || code == kCtrSimple || code == kCtrIndicator) {
      e(tbl::kVeContrastArg) = cell(wa, spec, tbl::kCsArg);
    } else if (code == kCtrPolynomial || code == kCtrSpecial) {
      const int32_t cells = code == kCtrPolynomial ? tbl::kPdCells : tbl::kSdCells;
      int32_t desc = 0;
      host::SPLGTB(wa, kLevelCommand, desc, 4, cells, 4);
      if (desc == 0) {
        status = 1;
        return;
      }
      const int32_t n = cell(wa, spec, tbl::kCsCount);
      // The values are copied at kLevelCommand, the level at which the rest of the table is held.
      // An empty list gives index 0 with status 0, and the descriptor is still filled.
      const int32_t values = copyDoubles(wa, cell(wa, spec, tbl::kCsArg), n, status);
      if (status != 0) return;
      if (code == kCtrPolynomial) {
        cell(wa, desc, tbl::kPdCount) = n;
        cell(wa, desc, tbl::kPdValues) = values;
        cell(wa, desc, tbl::kPdCount2) = n;
      } else {
        // n is (k-1) * k after the checks: m = k-1 rows, m+1 columns.
        int32_t m = 0;
        while ((m + 1) * (m + 2) <= n) ++m;
        // For n = 6 the loop passes 1 * 2 and 2 * 3 and stops at 3 * 4 = 12, leaving m = 2: two
        // rows of three columns.
        cell(wa, desc, tbl::kSdRows) = m;
        cell(wa, desc, tbl::kSdCols) = m + 1;
        cell(wa, desc, tbl::kSdValues) = values;
        cell(wa, desc, tbl::kSdCount) = n;
      }
      e(tbl::kVeContrastArg) = desc;
      e(tbl::kVeContrastArgSize) = cells;
    }
  }
  e(tbl::kVeLabel) = variableLabel(wa, var, status);
}

// The factors' own entries and labels must be complete before this call, because the factor list
// stores their entry numbers and the label is put together from their labels.
void addInteractionEntry(host::WorkArea& wa, int32_t entry, int32_t term, int32_t& status) {
  const std::vector<int32_t> vars = termVariables(wa, term);
  const int32_t n = static_cast<int32_t>(vars.size());
  int32_t list = 0;
  host::SPLGTB(wa, kLevelCommand, list, 4, n + 1, 4);
  if (list == 0) {
    status = 1;
    return;
  }
  wa.i32(host::Idx4{list}) = n;
  for (int32_t j = 0; j < n; ++j) {
    int32_t factor = 0;
    // The search stops before the current entry because later ones are not filled in yet.
    // Interaction entries are passed over: their kVeDictvar is not set here, so comparing it would
    // mean nothing.
    for (int32_t k = 1; k < entry && factor == 0; ++k)
      if (LrEntryCell(wa, k, tbl::kVeType) != kEntryInteraction &&
          LrEntryCell(wa, k, tbl::kVeDictvar) == vars[static_cast<size_t>(j)])
        factor = k;
    wa.i32(host::Idx4{list + 1 + j}) = factor;
  }
  LrEntryCell(wa, entry, tbl::kVeType) = kEntryInteraction;
  LrEntryCell(wa, entry, tbl::kVeFactorList) = list;
  LrEntryCell(wa, entry, tbl::kVeFactorSize) = n + 1;
  int32_t label = 0;
  LrInteractionLabel(n, &wa.i32(host::Idx4{list + 1}), label, kLevelCommand, wa, status);
  LrEntryCell(wa, entry, tbl::kVeLabel) = label;
}

void buildVariableTable(host::WorkArea& wa, int32_t firstList, int32_t& status) {
  const std::vector<PlannedEntry> plan = planEntries(wa, listValues(firstList));
  LROPT.nvars = static_cast<int32_t>(plan.size());
  // At least one cell is requested even for an empty plan, so that an index of 0 afterwards can
  // mean failure alone.
  host::SPLGTB(wa, kLevelCommand, LROPT.vartable, 4, std::max(1, tbl::kVeCells * LROPT.nvars), 4);
  if (LROPT.vartable == 0) {
    status = 1;
    return;
  }
  int32_t numeric = 0, categorical = 0;
  // Entries are filled in plan order and k becomes the term number, so the order of the plan must
  // not change after this point. The loop stops at the first failure.
  for (int32_t k = 1; k <= LROPT.nvars && status == 0; ++k) {
    const PlannedEntry& p = plan[static_cast<size_t>(k - 1)];
    if (p.var != 0) {
      addVariableEntry(wa, k, p.var, numeric, categorical, status);
    } else {
      addInteractionEntry(wa, k, p.term, status);
    }
  }
  LROPT.nnumeric = numeric;
}

}  // namespace

int32_t LrTermNumber(host::WorkArea& wa, int32_t term) {
  const std::vector<int32_t> vars = termVariables(wa, term);
  if (vars.empty()) return 0;
  for (int32_t k = 1; k <= LROPT.nvars; ++k) {
    const int32_t type = LrEntryCell(wa, k, tbl::kVeType);
    // A one-variable term must not match an interaction entry, so the entry type is tested first.
    // Numeric and categorical entries both hold their variable in kVeDictvar.
    if (vars.size() == 1) {
      if (type != kEntryInteraction && LrEntryCell(wa, k, tbl::kVeDictvar) == vars[0]) return k;
    } else if (type == kEntryInteraction && sameSet(factorVariables(wa, k), vars)) {
      return k;
    }
  }
  return 0;
}

void LrInteractionLabel(int32_t nfactors, const int32_t* factorEntries, int32_t& label,
                        int32_t level, host::WorkArea& wa, int32_t& status) {
  // The text is assembled outside the work area first, because the size of the label block depends
  // on its full length.
  std::string text;
  for (int32_t j = 0; j < nfactors; ++j) {
    if (j > 0) text += " * ";
    const int32_t factorLabel = LrEntryCell(wa, factorEntries[j], tbl::kVeLabel);
    // A factor without a label adds no name, but its separator has already been written.
    if (factorLabel <= 0) continue;
    const int32_t len = cell(wa, factorLabel, tbl::kLbLength);
    text.append(wa.bytes(host::Idx4{factorLabel + tbl::kLbText - 1}), static_cast<size_t>(len));
  }
  const int32_t length = static_cast<int32_t>(text.size());
  // The text is rounded up to whole 4-byte cells, plus one cell each for size and length. "age *
  // sex" has 9 characters, giving 3 + 2 = 5 cells, and the last 3 of the 12 text bytes stay blank.
  const int32_t cells = (length + 3) / 4 + 2;
  label = 0;
  host::SPLGTB(wa, level, label, 4, cells, 4);
  if (label == 0) {
    status = 1;
    return;
  }
  cell(wa, label, tbl::kLbSize) = cells;
  cell(wa, label, tbl::kLbLength) = length;
  char* out = wa.bytes(host::Idx4{label + tbl::kLbText - 1});
  std::memset(out, ' ', 4 * static_cast<size_t>(cells - 2));
  std::memcpy(out, text.data(), text.size());
}

// The steps depend on their order. The first block must hold every term before the variable table
// is built from it, and term numbers exist only once that table is complete. The expanded blocks
// then refer to terms by those numbers. With no parsed blocks the routine returns at once and
// builds nothing.
void LrBuildModelTerms(host::WorkArea& wa) {
  int32_t status = 0;
  const std::vector<int32_t> blocks = listValues(LROPT.blocks);
  if (blocks.empty()) return;
  const int32_t first = blocks.front();
  std::vector<int32_t> further(blocks.begin() + 1, blocks.end());
  auto fail = [] { host::ERROR(18502, 1, 3); };

  // 1. Blocks without terms take every covariate; without any method one ENTER block does.
  if (cell(wa, first, tbl::kBlkCount) > 0) {
    // A count of 1 means there is just the covariate block and no method block.
    if (LROPT.nblocks == 1) {
      int32_t block = 0;
      LrNewListBlock(wa, kLevelParse, tbl::kBlkCells, LROPT.blocks, block, status);
      if (status != 0) return fail();
      cell(wa, block, tbl::kBlkMethod) = kMethodEnter;
      velkreg::CopyTermBlockList(wa, first, block, status);
      if (status != 0) return fail();
      // The new block is counted here and also added to further, which was copied from the block
      // list before this block existed.
      LROPT.nblocks = 2;
      further.push_back(block);
    } else {
      for (const int32_t block : further) {
        // A method block that named its own terms keeps them.
        if (cell(wa, block, tbl::kBlkCount) > 0) continue;
        velkreg::CopyTermBlockList(wa, first, block, status);
        if (status != 0) return fail();
      }
    }
  }
  // 2. The first block collects every term of the model, interactions compared as sets.
  for (const int32_t block : further) {
    for (const int32_t term : listValues(cell(wa, block, tbl::kBlkList))) {
      const std::vector<int32_t> vars = termVariables(wa, term);
      // The list index is read from the first block again for each term, since appending may
      // change it. If the first block has a and b, a method's "b BY a" adds one term and a later
      // "a BY b" adds none.
      if (vars.empty() || findTermAsSet(wa, cell(wa, first, tbl::kBlkList), vars) != 0) continue;
      velkreg::AppendTermBlock(wa, static_cast<int32_t>(vars.size()), vars.data(), first, status);
      if (status != 0) return fail();
    }
  }
  // 3. The variable table.
  buildVariableTable(wa, cell(wa, first, tbl::kBlkList), status);
  if (status != 0) return fail();
  // 4. The expanded blocks: method code, term count, term numbers (each once).
  LROPT.xblocks = host::LSTNEW(wa, kLevelCommand);
  if (LROPT.xblocks == 0) return fail();
  host::SPLGTB(wa, kLevelCommand, LROPT.termlist, 4, std::max(1, LROPT.nvars), 4);
  if (LROPT.termlist == 0) return fail();
  LROPT.nterms = 0;
  for (const int32_t block : further) {
    // Two term blocks can lead to one number, such as "a BY b" and "b BY a" in the same method, so
    // repeats are dropped before the block size is fixed.
    std::vector<int32_t> numbers;
    for (const int32_t term : listValues(cell(wa, block, tbl::kBlkList))) {
      const int32_t t = LrTermNumber(wa, term);
      if (t != 0 && std::find(numbers.begin(), numbers.end(), t) == numbers.end())
        numbers.push_back(t);
    }
    const int32_t n = static_cast<int32_t>(numbers.size());
    int32_t xb = 0;
    LrNewListBlock(wa, kLevelCommand, n + 3, LROPT.xblocks, xb, status);
    if (status != 0) return fail();
    cell(wa, xb, tbl::kMbMethod) = cell(wa, block, tbl::kBlkMethod);
    cell(wa, xb, tbl::kMbCount) = n;
    for (int32_t j = 0; j < n; ++j) {
      const int32_t t = numbers[static_cast<size_t>(j)];
      cell(wa, xb, tbl::kMbTerms + j) = t;
      // 5. The full term list, in order of first appearance.
      int32_t* list = &wa.i32(host::Idx4{LROPT.termlist});
      // The list has room for nvars numbers and can't overflow, since each number lies in 1..nvars
      // and enters once. A model with just "a BY b" has three entries but one term: number 3 is
      // listed, while a and b serve as factors.
      if (host::QSTIIN(t, list, LROPT.nterms) == 0) list[LROPT.nterms++] = t;
    }
  }
}

}  // namespace lgr
