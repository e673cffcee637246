// Block helpers and the current split group's tables for the estimation side.
#include "logistic/estimation/estimation_support.h"

#include "host/pool.h"
#include "logistic/command/lr_blocks.h"

namespace lgr::est {

namespace {
// Wraps the work area for the estimation code, from taking and returning blocks to finding the
// current group's tables and building names from them. A handle and its size travel as a pair, and
// two zeros mean nothing is held, so returning such a pair has no effect. Term names and parameter
// labels are read through the word lookups, which depend on the split number set in LRSPL.
bool take(host::WorkArea& wa, int32_t unit, int32_t n, int32_t& handle, int32_t& size) {
  handle = 0;
  size = 0;
  if (n <= 0) return true;
  int32_t got = 0;
  host::GETMEM(handle, unit, n, unit, got, wa);
  // A partial grant is of no use: it is returned with the size obtained, not the size asked for,
  // and the caller sees zeros.
  if (got < n) {
    if (handle > 0) host::FREMEM(handle, unit, unit, got, wa);
    handle = 0;
    return false;
  }
  size = got;
  return true;
}
void give(host::WorkArea& wa, int32_t unit, int32_t& handle, int32_t& size) {
  if (handle > 0) host::FREMEM(handle, unit, unit, size, wa);
  handle = 0;
  size = 0;
}
}  // namespace

bool TakeInts(host::WorkArea& wa, int32_t n, int32_t& handle, int32_t& size) {
  return take(wa, 4, n, handle, size);
}
bool TakeDoubles(host::WorkArea& wa, int32_t n, int32_t& handle, int32_t& size) {
  return take(wa, 8, n, handle, size);
}
void GiveInts(host::WorkArea& wa, int32_t& handle, int32_t& size) { give(wa, 4, handle, size); }
void GiveDoubles(host::WorkArea& wa, int32_t& handle, int32_t& size) {
  give(wa, 8, handle, size);
}

// Returns null with count 0 if there is no table, no current group, or no terms.
const int32_t* SplitTermList(host::WorkArea& wa, int32_t& count) {
  count = 0;
  if (LRSPL.splitterms <= 0 || LRSPL.split <= 0) return nullptr;
  // Handles name a block's first word, hence the -1: a table at 100 and split 3 read word 102.
  const int32_t block = wa.i32(host::Idx4{LRSPL.splitterms + LRSPL.split - 1});
  if (block <= 0) return nullptr;
  count = wa.i32(host::Idx4{block + tbl::kTlCount - 1});
  return count > 0 ? &wa.i32(host::Idx4{block + tbl::kTlTerms - 1}) : nullptr;
}

// Makes no check of its own, so a group must be current and its value tables must exist.
int32_t ValueTableWord(host::WorkArea& wa, int32_t t, int32_t field) {
  const int32_t block = wa.i32(host::Idx4{LRSPL.valuetables + LRSPL.split - 1});
  return wa.i32(host::Idx4{RecordCell(block, t, tbl::kVtCells, field)});
}

int32_t VariableWord(host::WorkArea& wa, int32_t t, int32_t field) {
  return wa.i32(host::Idx4{RecordCell(LROPT.vartable, t, tbl::kVeCells, field)});
}

}  // namespace lgr::est

#include <array>

#include "logistic/command/lr_terms.h"
#include "logistic/estimation/lr_models.h"

namespace lgr::est {

// Gives an empty string for handle 0 or a length of 0 or less. The length counts characters, while
// the offsets count words.
std::string LabelText(host::WorkArea& wa, int32_t block) {
  if (block <= 0) return {};
  const int32_t n = wa.i32(host::Idx4{block + tbl::kLbLength - 1});
  if (n <= 0) return {};
  return std::string(wa.bytes(host::Idx4{block + tbl::kLbText - 1}), static_cast<size_t>(n));
}

// An interaction's name comes from the group's value tables, a variable's from the variable table,
// where trailing blanks are cut.
std::string TermName(host::WorkArea& wa, int32_t t) {
  if (VariableWord(wa, t, tbl::kVeType) == kEntryInteraction)
    return LabelText(wa, ValueTableWord(wa, t, tbl::kVtTermName));
  std::string s = LabelText(wa, VariableWord(wa, t, tbl::kVeLabel));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The label is written into an 80-character buffer, and position is the next free column counted
// from 1.
std::string ParameterLabel(host::WorkArea& wa, int32_t model, int32_t j) {
  int32_t v = 0, n = 0, c = 0;
  LrParameterTerm(wa, model, j, v, n, c);
  const int32_t tables = wa.i32(host::Idx4{LRSPL.valuetables + LRSPL.split - 1});
  std::array<char, 80> text{};
  text.fill(' ');
  int32_t position = 1;
  bool done = false;
  if (v > 0 && VariableWord(wa, v, tbl::kVeType) == kEntryInteraction)
    LrTermLabel(v, n, tables, text.data(), 80, position, true, done, wa);
  else
    LrCategoryLabel(v, n, tables, text.data(), 80, position, false, done, wa);
  // If the label was completed, position 5 means 4 characters; otherwise the whole buffer is
  // taken. Cutting the blanks then leaves an empty string if nothing was written.
  std::string s(text.data(), done ? static_cast<size_t>(position - 1) : text.size());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace lgr::est
