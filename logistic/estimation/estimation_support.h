// Small helpers of the estimation side: typed access to work-area blocks by handle, taking and
// giving back GETMEM blocks, and the current split group's term list and value tables.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace lgr::est {

// The first element of an Idx4 block of 32-bit words, or nullptr for handle 0.
inline int32_t* Ints(host::WorkArea& wa, int32_t handle) {
  return handle > 0 ? &wa.i32(host::Idx4{handle}) : nullptr;
}
// The first element of an Idx8 block of doubles, or nullptr for handle 0.
inline double* Doubles(host::WorkArea& wa, int32_t handle) {
  return handle > 0 ? &wa.f64(host::Idx8{handle}) : nullptr;
}

// A zeroed GETMEM block of n 32-bit words (Idx4) or n doubles (Idx8). n <= 0 takes nothing
// and leaves handle and size 0. false when the block falls short (nothing kept).
bool TakeInts(host::WorkArea& wa, int32_t n, int32_t& handle, int32_t& size);
bool TakeDoubles(host::WorkArea& wa, int32_t n, int32_t& handle, int32_t& size);
// Give a block back (nothing for handle 0) and clear handle and size.
void GiveInts(host::WorkArea& wa, int32_t& handle, int32_t& size);
void GiveDoubles(host::WorkArea& wa, int32_t& handle, int32_t& size);

// The current split group's term list: its count and a pointer to its first term number.
const int32_t* SplitTermList(host::WorkArea& wa, int32_t& count);
// A word (tbl::kVt*) of term t's entry in the current group's value tables.
int32_t ValueTableWord(host::WorkArea& wa, int32_t t, int32_t field);
// A word (tbl::kVe*) of term t's variable-table entry.
int32_t VariableWord(host::WorkArea& wa, int32_t t, int32_t field);
// The design columns of term t in the current group.
inline int32_t TermColumns(host::WorkArea& wa, int32_t t) { return ValueTableWord(wa, t, 2); }

// Whether v is among list(1..n).
inline bool InList(int32_t v, const int32_t* list, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (list[i] == v) return true;
  return false;
}
// Number of flags set among flags(first..first + n - 1) (1-based; flags may be nullptr).
inline int32_t FlagsSet(const int32_t* flags, int32_t first, int32_t n) {
  if (!flags) return 0;
  int32_t s = 0;
  for (int32_t i = 0; i < n; ++i) s += flags[first - 1 + i] != 0;
  return s;
}

}  // namespace lgr::est

#include <string>

namespace lgr::est {
// The text of a label block (size, length, text).
std::string LabelText(host::WorkArea& wa, int32_t block);
// The name of term t: its variable's name, or the group's name of an interaction.
std::string TermName(host::WorkArea& wa, int32_t t);
// The label of parameter j of the model in 80 characters: an interaction parameter's factors
// with their categories, parenthesised ("(A(1) by B)"); otherwise the term's name with the
// parameter's retained coding column ("A(2)"), a covariate's name alone; nothing for the constant.
std::string ParameterLabel(host::WorkArea& wa, int32_t model, int32_t j);
}  // namespace lgr::est
