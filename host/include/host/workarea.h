// The work area: one fixed buffer of 8-byte slots that never moves, addressed by
// 1-based typed indexes, with a general allocator whose blocks carry a level tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace host {

// 1-based index counting 4-byte cells.
struct Idx4 {
  int32_t v;
};
// 1-based index counting 8-byte slots.
struct Idx8 {
  int32_t v;
};

// Every block starts on a slot, so an Idx8 always has an exact Idx4.
constexpr Idx4 to4(Idx8 i) { return {2 * i.v - 1}; }
// The Idx8 of the slot an odd Idx4 starts; debug builds check that it is odd.
Idx8 to8(Idx4 i);

// An 8-byte cell: a double, 8 characters or two 32-bit integers.
union Cell8 {
  double d;
  char c[8];
  int32_t i[2];
  uint64_t u;
};
static_assert(sizeof(Cell8) == 8);

// Levels of blocks. 1..11 are the pool levels the procedures name; the others are the host's.
inline constexpr int32_t kFirstPoolLevel = 1;
inline constexpr int32_t kLastPoolLevel = 11;
inline constexpr int32_t kLevelHostMemory = 12;  // GETMEM, QNOMEM, TMPOIN vectors, PRUVL lists
inline constexpr int32_t kLevelCase = 13;        // the case buffer of OBINIT
inline constexpr int32_t kLevelMatrix = 14;      // temporary-matrix rows
inline constexpr int32_t kLevelCount = 15;       // levels are 1..kLevelCount-1

[[noreturn]] void vec1BoundsFault(int32_t k, int32_t n);

// A 1-based view: v(1) ... v(n). Debug builds check the bounds.
template <class T>
class Vec1 {
 public:
  Vec1() = default;
  Vec1(T* first, int32_t n) : base_(first), n_(n) {}
  T& operator()(int32_t k) const {
#ifdef VELK_DEBUG
    if (k < 1 || k > n_) boundsFault(k, n_);
#endif
    return base_[k - 1];
  }
  T* data() const { return base_; }
  int32_t size() const { return n_; }
  std::span<T> span() const { return {base_, static_cast<size_t>(n_)}; }

 private:
  static void boundsFault(int32_t k, int32_t n) { vec1BoundsFault(k, n); }
  T* base_ = nullptr;
  int32_t n_ = 0;
};

// What the allocator knows of one live block.
struct BlockInfo {
  int64_t start = 0;  // Idx8 of the first slot
  int64_t slots = 0;  // slots the caller may use
  int32_t level = 0;
  const char* service = "";  // the service that took it, for diagnostics
};

class WorkArea {
 public:
  // Reserves capacity slots of address space; memory is committed page by page on first touch.
  explicit WorkArea(int64_t capacitySlots);
  ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  // Typed views. Debug builds with checked views verify the index lies in a live block.
  int32_t& i32(Idx4 i) { return reinterpret_cast<int32_t*>(base_)[check4(i) - 1]; }
  float& f32(Idx4 i) { return reinterpret_cast<float*>(base_)[check4(i) - 1]; }
  double& f64(Idx8 i) { return reinterpret_cast<double*>(base_)[check8(i) - 1]; }
  double& f64(Idx4 i) { return f64(to8(i)); }
  Cell8& cell(Idx8 i) { return reinterpret_cast<Cell8*>(base_)[check8(i) - 1]; }
  char* bytes(Idx4 i) { return reinterpret_cast<char*>(base_) + 4 * (int64_t(check4(i)) - 1); }
  std::span<int32_t> i32s(Idx4 i, int32_t n) { return {&i32(i), static_cast<size_t>(n)}; }
  std::span<double> f64s(Idx8 i, int32_t n) { return {&f64(i), static_cast<size_t>(n)}; }
  Vec1<int32_t> vec1i(Idx4 i, int32_t n) { return {&i32(i), n}; }
  Vec1<float> vec1f(Idx4 i, int32_t n) { return {&f32(i), n}; }
  Vec1<double> vec1d(Idx8 i, int32_t n) { return {&f64(i), n}; }
  Vec1<double> vec1d(Idx4 i, int32_t n) { return {&f64(i), n}; }
  Vec1<Cell8> vec1c(Idx8 i, int32_t n) { return {&cell(i), n}; }

  // The allocator. A refused request returns 0 and allocates nothing; new blocks are
  // zero-filled; a request for 0 slots gets a distinct one-slot block.
  Idx8 allocate(int64_t slots, int32_t level, const char* service);
  // Releases the block that starts at `start`. expectLevel 0 accepts any level; a block that
  // does not exist or has another level is refused (false) and recorded as misuse.
  bool release(Idx8 start, int32_t expectLevel, const char* service);
  // Releases every block of one level; returns how many there were.
  int64_t releaseLevel(int32_t level);
  // The live block that starts exactly at `start`, or nullptr.
  const BlockInfo* blockAt(Idx8 start) const;
  // The live block that contains slot i, or nullptr.
  const BlockInfo* blockContaining(Idx8 i) const;
  int64_t liveBlocks(int32_t level) const;
  int64_t capacitySlots() const { return capacity_; }
  // The slots requests may take in all: the capacity, less a test's cap.
  int64_t usableSlots() const;
  int64_t usedSlots() const;

  // Checked views are on in debug builds by default; a test may turn them off for speed.
  void setCheckedViews(bool on) { checked_ = on; }

 private:
  int32_t check4(Idx4 i) const {
#ifdef VELK_DEBUG
    if (checked_) checkLive(int64_t(i.v + 1) / 2);
#endif
    return i.v;
  }
  int32_t check8(Idx8 i) const {
#ifdef VELK_DEBUG
    if (checked_) checkLive(i.v);
#endif
    return i.v;
  }
  void checkLive(int64_t slot) const;

  struct Impl;
  unsigned char* base_ = nullptr;
  int64_t capacity_ = 0;
  bool checked_ = true;
  Impl* impl_ = nullptr;
  friend struct WorkAreaAccess;
};

// The program's one work area (made by initWorkArea, or on first use with the default size).
WorkArea& theWorkArea();
// Sets the workspace in bytes (1 MiB .. 8 GiB) and makes a new, empty work area.
// Only between commands: every index into the old one becomes invalid.
void initWorkArea(int64_t bytes);

namespace test {
// Caps the usable capacity below the setting (0 removes the cap).
void setCapacityLimit(int64_t slots);
// Makes the n-th allocation request from now on refuse (0 turns it off).
void failRequest(int32_t n);
// Removes every fault injection.
void clearAllocationFaults();
}  // namespace test

}  // namespace host
