// Integer sets as bit words in the work area. The block holds, before the cells callers read,
// one hidden cell with the capacity the set was made with, so that XSTCLR can raise the
// capacity again after lowering it. Bits beyond the capacity are kept zero.
#include "host/sets.h"

#include <algorithm>
#include <bit>
#include <string>

#include "host/pool.h"

namespace host {
namespace {

// Stores sets of the integers from 1 up to a capacity as bits, and answers membership, size,
// comparison and combination word by word. Operations wrap their handle in a SetCells view, which
// finds the cells and shows whether the handle was usable. Operations that combine two sets leave
// the result in the second. Counting and comparing trust that bits beyond the capacity are zero,
// so code that writes whole words must finish with setCapacity.
int32_t wordsFor(int32_t n) { return (n + 31) / 32; }
// The r lowest bits of a word (r in 0..31).
uint32_t lowBits(int32_t r) { return (1u << r) - 1u; }

// A view that owns nothing. After a bad handle head_ stays null, so valid() must be checked before
// any other member is used.
class SetCells {
 public:
  // The set behind a handle; debug builds check that the handle names a live set block.
  SetCells(int32_t handle, const char* service) {
    WorkArea& wa = theWorkArea();
#ifdef VELK_DEBUG
    // Handles are even because they lie one 4-byte cell past the block's start: a block in slot 5
    // starts at cell 9 and has handle 10.
    const BlockInfo* b = handle > 0 && handle % 2 == 0 ? wa.blockAt(Idx8{handle / 2}) : nullptr;
    if (!b || std::string_view(b->service) != "XSTNEW") {
      noteMisuse(service, "handle " + std::to_string(handle) + " names no set");
      return;
    }
#else
    (void)service;
    if (handle <= 0) return;
#endif
    // Steps back to the hidden cell. head_[0] is the capacity at creation, head_[1] the current
    // one, which the handle itself names, and the bits follow.
    head_ = &wa.i32(Idx4{handle - 1});
  }
  bool valid() const { return head_ != nullptr; }
  int32_t allocated() const { return head_[0]; }
  int32_t capacity() const { return head_[1]; }
  int32_t words() const { return wordsFor(capacity()); }
  uint32_t* bits() const { return reinterpret_cast<uint32_t*>(head_ + 2); }
  // Words past the end read as zero, which lets sets of different capacities be compared and
  // combined.
  uint32_t word(int32_t k) const { return k < words() ? bits()[k] : 0u; }
  // Whether any member lies above n.
  bool hasMembersAbove(int32_t n) const {
    // For n = 40 the scan starts in word 1 and masks off its 8 lowest bits, the members 33 to 40.
    // When n is a multiple of 32 the mask removes nothing.
    for (int32_t k = n / 32; k < words(); ++k) {
      uint32_t w = k == n / 32 ? bits()[k] & ~lowBits(n % 32) : bits()[k];
      if (w != 0) return true;
    }
    return false;
  }
  // Sets the capacity and clears every bit beyond it.
  void setCapacity(int32_t n) {
    // The capacity must be stored first, since words() below is computed from it.
    head_[1] = n;
    std::fill(bits() + words(), bits() + wordsFor(allocated()), 0u);
    // For n = 40 the second word keeps only its 8 lowest bits.
    if (n % 32 != 0) bits()[words() - 1] &= lowBits(n % 32);
  }

 private:
  int32_t* head_ = nullptr;
};

// b := op(a, b) word by word within b's capacity. Members of a that b cannot hold are misuse
// when the operation would add them.
template <class Op>
void combine(int32_t a, int32_t b, const char* service, bool addsFromA, Op op) {
  SetCells sa(a, service), sb(b, service);
  if (!sa.valid() || !sb.valid()) return;
  if (addsFromA && sa.hasMembersAbove(sb.capacity()))
    noteMisuse(service, "members above the capacity " + std::to_string(sb.capacity()) +
                            " are ignored");
  for (int32_t k = 0; k < sb.words(); ++k) sb.bits()[k] = op(sa.word(k), sb.bits()[k]);
  // The capacity stays the same; the call clears bits that a brought into the last word beyond it.
  sb.setCapacity(sb.capacity());
}

bool inRange(const SetCells& s, int32_t v) { return v >= 1 && v <= s.capacity(); }

}  // namespace

int32_t XSTNEW(WorkArea& wa, int32_t level, int32_t n) {
  if (level < kFirstPoolLevel || level > kLastPoolLevel || n < 0) {
    noteMisuse("XSTNEW", "level " + std::to_string(level) + ", capacity " + std::to_string(n) +
                             " is no valid request");
    return 0;
  }
  // Two leading cells plus the bit words: a capacity of 40 takes 4 cells, or 2 slots. The words
  // are not cleared here, so the allocator must deliver them as zero.
  int64_t cells = 2 + int64_t(wordsFor(n));
  Idx8 start = wa.allocate((cells + 1) / 2, level, "XSTNEW");
  if (start.v == 0) return 0;
  int32_t handle = to4(start).v + 1;
  wa.i32(Idx4{handle - 1}) = n;
  wa.i32(Idx4{handle}) = n;
  return handle;
}

void XSTSET(int32_t set, int32_t k, bool flag) {
  SetCells s(set, "XSTSET");
  if (!s.valid()) return;
  if (!inRange(s, k)) {
    noteMisuse("XSTSET", std::to_string(k) + " lies outside 1.." + std::to_string(s.capacity()));
    return;
  }
  // Member k is bit (k - 1) % 32 of word (k - 1) / 32, so 33 is the lowest bit of the second word.
  uint32_t bit = 1u << ((k - 1) % 32);
  uint32_t& w = s.bits()[(k - 1) / 32];
  w = flag ? (w | bit) : (w & ~bit);
}

// Empties the set and gives it a new capacity, which may go up again as far as the one it was made
// with.
void XSTCLR(int32_t set, int32_t n) {
  SetCells s(set, "XSTCLR");
  if (!s.valid()) return;
  if (n < 0 || n > s.allocated()) {
    noteMisuse("XSTCLR", "capacity " + std::to_string(n) + " outside 0.." +
                             std::to_string(s.allocated()));
    n = std::clamp(n, 0, s.allocated());
  }
  // Clears all words allocated, not just those in use, so that raising the capacity exposes no old
  // bits.
  std::fill(s.bits(), s.bits() + wordsFor(s.allocated()), 0u);
  s.setCapacity(n);
}

// An unusable handle counts as empty, because XSTSIZ returns 0 for it.
bool XSTEMT(int32_t set) { return XSTSIZ(set) == 0; }

// b takes over a's capacity as well as its members, cut down to what b was made for.
void XSTCPY(int32_t a, int32_t b) {
  SetCells sa(a, "XSTCPY"), sb(b, "XSTCPY");
  if (!sa.valid() || !sb.valid()) return;
  int32_t n = sa.capacity();
  if (n > sb.allocated()) {
    noteMisuse("XSTCPY", "a capacity of " + std::to_string(n) + " does not fit a set made for " +
                             std::to_string(sb.allocated()));
    n = sb.allocated();
  }
  std::copy(sa.bits(), sa.bits() + wordsFor(n), sb.bits());
  sb.setCapacity(n);
}

void XSTUNI(int32_t a, int32_t b) {
  combine(a, b, "XSTUNI", true, [](uint32_t x, uint32_t y) { return x | y; });
}

// Passes false because members of a beyond b's capacity could not be in the intersection anyway.
void XSTINT(int32_t a, int32_t b) {
  combine(a, b, "XSTINT", false, [](uint32_t x, uint32_t y) { return x & y; });
}

// This is the symmetric difference: {1, 2} with {2, 3} leaves {1, 3} in b.
void XSTDFF(int32_t a, int32_t b) {
  combine(a, b, "XSTDFF", true, [](uint32_t x, uint32_t y) { return x ^ y; });
}

// True when b holds every member of a; an empty a passes for any valid b.
bool XSTISS(int32_t a, int32_t b) {
  SetCells sa(a, "XSTISS"), sb(b, "XSTISS");
  if (!sa.valid() || !sb.valid()) return false;
  for (int32_t k = 0; k < sa.words(); ++k)
    if ((sa.bits()[k] & ~sb.word(k)) != 0) return false;
  return true;
}

// Compares members only, so two sets with different capacities can be equal.
bool XSTEQL(int32_t a, int32_t b) {
  SetCells sa(a, "XSTEQL"), sb(b, "XSTEQL");
  if (!sa.valid() || !sb.valid()) return false;
  for (int32_t k = 0; k < std::max(sa.words(), sb.words()); ++k)
    if (sa.word(k) != sb.word(k)) return false;
  return true;
}

int32_t XSTSIZ(int32_t set) {
  SetCells s(set, "XSTSIZ");
  if (!s.valid()) return 0;
  int32_t count = 0;
  for (int32_t k = 0; k < s.words(); ++k) count += std::popcount(s.bits()[k]);
  return count;
}

int32_t XSTLEN(int32_t set) {
  SetCells s(set, "XSTLEN");
  return s.valid() ? s.capacity() : 0;
}

// Writes the members in ascending order. The vector needs room for XSTSIZ values; w & (w - 1)
// drops the lowest set bit on each pass.
void XST2VL(int32_t set, int32_t* vector) {
  SetCells s(set, "XST2VL");
  if (!s.valid()) return;
  int32_t next = 0;
  for (int32_t k = 0; k < s.words(); ++k)
    for (uint32_t w = s.bits()[k]; w != 0; w &= w - 1)
      vector[next++] = 32 * k + std::countr_zero(w) + 1;
}

// Adds to the members already there; values out of range are skipped one by one by XSTSET.
void XSTSV2(int32_t set, const int32_t* list, int32_t n) {
  for (int32_t i = 0; i < n; ++i) XSTSET(set, list[i], true);
}

void XSTDSP(int32_t set) {
  if (set == 0) return;
  SetCells s(set, "XSTDSP");
  if (!s.valid()) return;
  // Halving the even handle gives the block's slot: 10 becomes 5. The set does not record its
  // level, so 0 is passed.
  theWorkArea().release(Idx8{set / 2}, 0, "XSTDSP");
}

bool XSTHAS(int32_t set, int32_t v) {
  SetCells s(set, "XSTHAS");
  // A value outside the capacity is simply not a member and is not reported, unlike in XSTSET.
  if (!s.valid() || !inRange(s, v)) return false;
  return (s.bits()[(v - 1) / 32] >> ((v - 1) % 32) & 1u) != 0;
}

}  // namespace host
