// The key index of a temporary matrix: an open-addressing table (linear probing, at most half
// full) of row numbers. Each 8-byte slot holds row + 1 (0 marks an empty slot) under the top
// 32 bits of the key's hash, the row's fingerprint. The fingerprint's top bits pick the home
// slot, so doubling keeps slots in order and is one streaming pass that reads no key; and a
// slot whose fingerprint differs is passed over without reading its row.
//
// A table of millions of rows is far larger than the cache, so each probe would wait on main
// memory. Two things keep that off the common path, a new key: a small filter (one 64-bit
// word per 32 slots, 4 bits set per row) answers "certainly absent" for nearly every new key
// from cache, and a new row's slot is written a few insertions later, after a prefetch of its
// line has had time to arrive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class RowTable {
 public:
  RowTable() { clear(); }
  // The slot pointers point into the table's own storage.
  RowTable(const RowTable&) = delete;
  RowTable& operator=(const RowTable&) = delete;

  // Makes room for `rows` rows in all; false (the table unchanged) when memory is short.
  bool reserve(int64_t rows);
  // Records a row that is not in the table yet; room must have been reserved for it.
  void insert(int32_t row, uint64_t hash);
  // Back to an empty table of the smallest size.
  void clear();

  // The row with this hash for which same(row) holds, or -1.
  template <class Same>
  int32_t find(uint64_t hash, Same&& same) const {
    const uint32_t print = fingerprint(hash);
    if ((filter_[filterWord(print)] & filterBits(print)) != filterBits(print)) return -1;
    for (int32_t i = 0; i < waiting_; ++i) {
      const uint64_t slot = queue_[size_t(i)];
      if (printOf(slot) == print && same(rowOf(slot))) return rowOf(slot);
    }
    for (size_t s = home(print);; s = (s + 1) & mask_) {
      const uint64_t slot = slots_[s];
      if (slot == 0) return -1;
      if (printOf(slot) == print && same(rowOf(slot))) return rowOf(slot);
    }
  }

  size_t slots() const { return mask_ + 1; }

 private:
  static constexpr int32_t kDelay = 16;  // insertions between a slot's prefetch and its write

  static uint32_t fingerprint(uint64_t hash) { return uint32_t(hash >> 32); }
  static uint32_t printOf(uint64_t slot) { return uint32_t(slot >> 32); }
  static int32_t rowOf(uint64_t slot) { return int32_t(uint32_t(slot) - 1); }
  // The filter bits come from the fingerprint's low bits, its word from the top ones.
  static uint64_t filterBits(uint32_t print) {
    return (uint64_t(1) << (print & 63)) | (uint64_t(1) << ((print >> 6) & 63)) |
           (uint64_t(1) << ((print >> 12) & 63)) | (uint64_t(1) << ((print >> 18) & 63));
  }
  size_t home(uint32_t print) const { return size_t(print) >> shift_; }
  size_t filterWord(uint32_t print) const { return size_t(print) >> (shift_ + 5); }

  void place(uint64_t slot);
  void placeWaiting();
  bool resize(int32_t bits);

  // Zero-filled by writing: a fresh page read before it is written would fault twice (once
  // for the shared zero page, again to copy it), and a probe reads before it writes.
  std::vector<uint64_t> table_, filterWords_;
  uint64_t* slots_ = nullptr;
  uint64_t* filter_ = nullptr;
  size_t mask_ = 0;
  int32_t bits_ = 0;
  int32_t shift_ = 0;  // 32 - bits_
  // Rows added but not yet in slots_, oldest at next_ once the queue is full.
  std::array<uint64_t, kDelay> queue_{};
  int32_t waiting_ = 0;
  int32_t next_ = 0;
};

}  // namespace host
