// Growth and insertion of a temporary matrix's key index (see rowtable.h).
#include "sorting/rowtable.h"

#include <algorithm>
#include <new>

namespace host {
namespace {

constexpr int32_t kSmallestBits = 4;
constexpr int32_t kMostBits = 32;  // the fingerprint holds 32 bits of home

}  // namespace

void RowTable::clear() {
  // Swapping with a fresh vector gives the old storage back, where assign would keep its capacity.
  std::vector<uint64_t>(size_t(1) << kSmallestBits).swap(table_);
  std::vector<uint64_t>(1).swap(filterWords_);
  slots_ = table_.data();
  filter_ = filterWords_.data();
  bits_ = kSmallestBits;
  shift_ = 32 - bits_;
  mask_ = table_.size() - 1;
  waiting_ = 0;
  next_ = 0;
}

bool RowTable::reserve(int64_t rows) {
  if (rows < 0) return false;
  int32_t bits = bits_;
  while (bits <= kMostBits && (int64_t(1) << bits) < 2 * rows) ++bits;
  // 32 bits allow 2^32 slots, so at half full the limit is 2^31 rows.
  if (bits > kMostBits) return false;
  return bits == bits_ || resize(bits);
}

bool RowTable::resize(int32_t bits) {
  const size_t size = size_t(1) << bits;
  std::vector<uint64_t> table, filterWords;
  try {
    table.assign(size, 0);
    filterWords.assign(std::max<size_t>(size >> 5, 1), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Waiting slots go into the old table first, since the loop below carries over only what it
  // finds there, filter bits included.
  placeWaiting();
  // After the swap the local holds the old slots, which stay alive until the function returns.
  table.swap(table_);
  filterWords.swap(filterWords_);
  const std::vector<uint64_t>& old = table;
  slots_ = table_.data();
  filter_ = filterWords_.data();
  bits_ = bits;
  shift_ = 32 - bits;
  mask_ = size - 1;
  // In slot order the homes ascend, so the new table and filter are written almost in order.
  for (const uint64_t slot : old) {
    if (slot == 0) continue;
    // One more bit splits each home in two: home 5 of 16 becomes 10 or 11 of 32, chosen by the
    // fingerprint's next bit.
    place(slot);
    filter_[filterWord(printOf(slot))] |= filterBits(printOf(slot));
  }
  return true;
}

void RowTable::insert(int32_t row, uint64_t hash) {
  const uint32_t print = fingerprint(hash);
  filter_[filterWord(print)] |= filterBits(print);
  // Adding 1 keeps row 0 distinct from an empty slot even when the fingerprint is 0.
  const uint64_t slot = (uint64_t(print) << 32) | (uint32_t(row) + 1);
  __builtin_prefetch(&slots_[home(print)], 1);
  if (waiting_ < kDelay) {
    queue_[size_t(waiting_++)] = slot;
    return;
  }
  place(queue_[size_t(next_)]);
  // The new slot replaces the one just placed, and next_ moves on to what is now the oldest.
  queue_[size_t(next_)] = slot;
  next_ = (next_ + 1) % kDelay;
}

void RowTable::placeWaiting() {
  // After a wrap this order is not by age, which does no harm: find probes up to the first empty
  // slot, whatever the order of placing.
  for (int32_t i = 0; i < waiting_; ++i) place(queue_[size_t(i)]);
  waiting_ = 0;
  next_ = 0;
}

void RowTable::place(uint64_t slot) {
  // A taken home moves the slot to the next free place, wrapping through mask_: in 16 slots, 15 is
  // followed by 0.
  size_t s = home(printOf(slot));
  while (slots_[s] != 0) s = (s + 1) & mask_;
  slots_[s] = slot;
}

}  // namespace host
