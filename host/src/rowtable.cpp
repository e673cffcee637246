// Growth and insertion of a temporary matrix's key index (see rowtable.h).
#include "rowtable.h"

#include <algorithm>
#include <new>

namespace host {
namespace {

constexpr int32_t kSmallestBits = 4;
constexpr int32_t kLargeBits = 16;  // from 512 KiB on the table comes straight from the system
constexpr int32_t kMostBits = 32;   // the fingerprint holds 32 bits of home

}  // namespace

void RowTable::clear() {
  // Move assignment swaps, so the temporary takes the old mapping and releases it at the end of
  // this statement; slots_ may dangle until it is set again below.
  large_ = LargeArray<uint64_t>();
  largeFilter_ = LargeArray<uint64_t>();
  small_.assign(size_t(1) << kSmallestBits, 0);
  // 16 slots would give 16 >> 5 = 0 filter words, so one is kept. shift_ is then 28, and
  // filterWord shifts by 33, which always picks word 0.
  smallFilter_.assign(1, 0);
  slots_ = small_.data();
  filter_ = smallFilter_.data();
  bits_ = kSmallestBits;
  shift_ = 32 - bits_;
  mask_ = small_.size() - 1;
  waiting_ = 0;
  next_ = 0;
}

bool RowTable::reserve(int64_t rows) {
  if (rows < 0) return false;
  // The search starts from the current size, so the table never shrinks here. It stops at twice
  // the rows: 9 rows need 18 slots, hence 5 bits and 32 slots.
  int32_t bits = bits_;
  while (bits <= kMostBits && (int64_t(1) << bits) < 2 * rows) ++bits;
  if (bits > kMostBits) return false;
  return bits == bits_ || resize(bits);
}

bool RowTable::resize(int32_t bits) {
  const size_t size = size_t(1) << bits;
  const size_t words = std::max<size_t>(size >> 5, 1);
  std::vector<uint64_t> small, smallFilter;
  LargeArray<uint64_t> large, largeFilter;
  // Everything is allocated before any member changes, so running out of memory leaves the table
  // as it was.
  try {
    if (bits < kLargeBits) {
      small.assign(size, 0);
      smallFilter.assign(words, 0);
    } else {
      LargeArray<uint64_t>(size).swap(large);
      LargeArray<uint64_t>(words).swap(largeFilter);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The new filter is built only from the old slots. A row still in the queue would miss its
  // filter bits, and find would report it absent.
  placeWaiting();
  const uint64_t* old = slots_;
  const size_t oldSize = mask_ + 1;
  // These pointers outlive the swaps below, which exchange ownership of the storage without moving
  // elements.
  slots_ = bits < kLargeBits ? small.data() : large.data();
  filter_ = bits < kLargeBits ? smallFilter.data() : largeFilter.data();
  bits_ = bits;
  shift_ = 32 - bits;
  mask_ = size - 1;
  // In slot order the homes ascend, so the new table and filter are written almost in order.
  for (size_t s = 0; s < oldSize; ++s) {
    if (old[s] == 0) continue;
    place(old[s]);
    filter_[filterWord(printOf(old[s]))] |= filterBits(printOf(old[s]));
  }
  small_.swap(small);
  smallFilter_.swap(smallFilter);
  large_.swap(large);
  largeFilter_.swap(largeFilter);
  return true;
}

void RowTable::insert(int32_t row, uint64_t hash) {
  const uint32_t print = fingerprint(hash);
  // The filter bits are set at once, though the slot is still queued, because find tests the
  // filter before it looks through the queue.
  filter_[filterWord(print)] |= filterBits(print);
  const uint64_t slot = (uint64_t(print) << 32) | (uint32_t(row) + 1);
  __builtin_prefetch(&slots_[home(print)], 1);
  if (waiting_ < kDelay) {
    queue_[size_t(waiting_++)] = slot;
    return;
  }
  // Once kDelay slots wait, the queue is a ring: the oldest is placed and the new one takes its
  // position, so waiting_ stays at 16.
  place(queue_[size_t(next_)]);
  queue_[size_t(next_)] = slot;
  next_ = (next_ + 1) % kDelay;
}

void RowTable::placeWaiting() {
  for (int32_t i = 0; i < waiting_; ++i) place(queue_[size_t(i)]);
  waiting_ = 0;
  next_ = 0;
}

void RowTable::place(uint64_t slot) {
  // Probing ends only at an empty slot, so the table must never be full; duplicates are not
  // checked for.
  size_t s = home(printOf(slot));
  while (slots_[s] != 0) s = (s + 1) & mask_;
  slots_[s] = slot;
}

}  // namespace host
