// The work area's buffer and its general allocator: first fit over an address-ordered free
// list with coalescing; block metadata lives outside the buffer.
#include "host/workarea.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "host/parallel.h"
#include "host/session.h"

namespace host {
namespace {

// A signalling-NaN pattern written over freed blocks in debug builds.
constexpr uint64_t kPoison = 0x7FF4DEADBEEF4B1DULL;
constexpr uint64_t kGuard = 0x6775617264736C74ULL;  // "tlsdraug"
#ifdef VELK_DEBUG
constexpr int64_t kGuardSlots = 1;
#else
constexpr int64_t kGuardSlots = 0;
#endif

int64_t gCapacityLimit = 0;
int32_t gFailCountdown = 0;

// Large blocks are cleared, and their fresh pages first touched, by the worker threads: the
// kernel zeroes a fresh page in the thread that first writes it, and one thread alone would
// spend longer on that than on filling the block.
constexpr int64_t kParallelClearSlots = int64_t(1) << 19;  // 4 MiB
constexpr int64_t kClearChunkSlots = int64_t(1) << 18;     // 2 MiB, one large page
constexpr int64_t kPageSlots = 4096 / 8;

// Zeroes s[0, dirty) and writes a zero into every page of s[dirty, count), whose pages have
// not been written since the mapping was made (so they read as zero already).
void clearBlock(uint64_t* s, int64_t dirty, int64_t count) {
  auto clear = [&](int64_t lo, int64_t hi) {
    const int64_t split = std::clamp(dirty, lo, hi);
    std::fill(s + lo, s + split, uint64_t(0));
    for (int64_t i = split; i < hi; i += kPageSlots) s[i] = 0;
  };
  if (count < kParallelClearSlots) return clear(0, std::min(dirty, count));
  parallelPieces(count, kClearChunkSlots, [&](int64_t, int64_t lo, int64_t hi) { clear(lo, hi); });
}

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "velk: work-area fault: %s\n", what.c_str());
  std::abort();
}

}  // namespace

void vec1BoundsFault(int32_t k, int32_t n) {
  fault("1-based view index " + std::to_string(k) + " outside 1.." + std::to_string(n));
}

Idx8 to8(Idx4 i) {
#ifdef VELK_DEBUG
  if ((i.v & 1) == 0) fault("Idx4 " + std::to_string(i.v) + " does not start a slot");
#endif
  return {(i.v + 1) / 2};
}

struct WorkArea::Impl {
  std::map<int64_t, BlockInfo> live;       // by start slot
  std::map<int64_t, int64_t> freeRuns;     // start slot -> length (slots), coalesced
  std::set<int64_t> byLevel[kLevelCount];  // start slots of live blocks per level
  int64_t top = 2;                         // first slot never handed out; slot 1 is reserved
  int64_t touched = 2;                     // first slot never written since the mapping was made
  int64_t used = 0;                        // slots in live blocks (guards included)
  mutable const BlockInfo* lastHit = nullptr;

  void addFree(int64_t start, int64_t len) {
    auto next = freeRuns.lower_bound(start);
    if (next != freeRuns.begin()) {
      auto prev = std::prev(next);
      if (prev->first + prev->second == start) {
        start = prev->first;
        len += prev->second;
        freeRuns.erase(prev);
      }
    }
    if (next != freeRuns.end() && start + len == next->first) {
      len += next->second;
      freeRuns.erase(next);
    }
    // A free run that reaches the top is given back to the region above it.
    if (start + len == top) {
      top = start;
    } else {
      freeRuns[start] = len;
    }
  }
};

WorkArea::WorkArea(int64_t capacitySlots) : capacity_(capacitySlots), impl_(new Impl) {
  size_t bytes = static_cast<size_t>(capacitySlots) * 8;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) fault("cannot reserve " + std::to_string(bytes) + " bytes");
  // Large pages where the system allows them: a walk over millions of rows in sorted order
  // would otherwise miss the address cache at nearly every row. Only a hint: no error.
  madvise(p, bytes, MADV_HUGEPAGE);
  base_ = static_cast<unsigned char*>(p);
}

WorkArea::~WorkArea() {
  munmap(base_, static_cast<size_t>(capacity_) * 8);
  delete impl_;
}

Idx8 WorkArea::allocate(int64_t slots, int32_t level, const char* service) {
  if (gFailCountdown > 0 && --gFailCountdown == 0) return {0};
  if (slots < 0 || slots > capacity_ || level < 1 || level >= kLevelCount) return {0};
  int64_t want = std::max<int64_t>(slots, 1);
  int64_t need = want + kGuardSlots;
  int64_t limit = capacity_;
  if (gCapacityLimit > 0) limit = std::min(limit, gCapacityLimit);
  if (impl_->used + need > limit - 1) return {0};

  int64_t start = 0;
  for (auto it = impl_->freeRuns.begin(); it != impl_->freeRuns.end(); ++it) {
    if (it->second >= need) {
      start = it->first;
      int64_t rest = it->second - need;
      impl_->freeRuns.erase(it);
      if (rest > 0) impl_->freeRuns[start + need] = rest;
      break;
    }
  }
  if (start == 0) {
    if (impl_->top + need > capacity_ + 1) return {0};
    // Indexes are 32-bit: an Idx4 of the block's last cell must fit.
    if (2 * (impl_->top + need) > INT32_MAX) return {0};
    start = impl_->top;
    impl_->top += need;
  }
  // Slots above the high-water mark are still the mapping's zero pages; below it they may
  // hold poison or old data, also when the top came down after a release.
  uint64_t* s = reinterpret_cast<uint64_t*>(base_) + (start - 1);
  int64_t dirty = std::clamp<int64_t>(impl_->touched - start, 0, want);
  clearBlock(s, dirty, want);
  impl_->touched = std::max(impl_->touched, start + need);
  if (kGuardSlots) s[want] = kGuard;
  BlockInfo info{start, want, level, service};
  auto [it, ok] = impl_->live.emplace(start, info);
  (void)ok;
  impl_->byLevel[level].insert(start);
  impl_->used += need;
  impl_->lastHit = nullptr;
  return {static_cast<int32_t>(start)};
}

bool WorkArea::release(Idx8 start, int32_t expectLevel, const char* service) {
  auto it = impl_->live.find(start.v);
  if (it == impl_->live.end()) {
    internalNote(952, std::string(service) + ": index " + std::to_string(start.v) +
                          " names no live block");
    return false;
  }
  BlockInfo info = it->second;
  if (expectLevel != 0 && info.level != expectLevel) {
    internalNote(952, std::string(service) + ": block at " + std::to_string(start.v) +
                          " has level " + std::to_string(info.level) + ", not " +
                          std::to_string(expectLevel));
    return false;
  }
  uint64_t* s = reinterpret_cast<uint64_t*>(base_) + (info.start - 1);
  if (kGuardSlots && s[info.slots] != kGuard)
    fault(std::string("block taken by ") + info.service + " was overrun past its end");
#ifdef VELK_DEBUG
  std::fill(s, s + info.slots + kGuardSlots, kPoison);
#endif
  impl_->byLevel[info.level].erase(info.start);
  impl_->live.erase(it);
  impl_->used -= info.slots + kGuardSlots;
  impl_->lastHit = nullptr;
  impl_->addFree(info.start, info.slots + kGuardSlots);
  return true;
}

int64_t WorkArea::releaseLevel(int32_t level) {
  if (level < 1 || level >= kLevelCount) return 0;
  std::set<int64_t> starts = impl_->byLevel[level];
  for (int64_t s : starts) release({static_cast<int32_t>(s)}, level, "level release");
  return static_cast<int64_t>(starts.size());
}

const BlockInfo* WorkArea::blockAt(Idx8 start) const {
  auto it = impl_->live.find(start.v);
  return it == impl_->live.end() ? nullptr : &it->second;
}

const BlockInfo* WorkArea::blockContaining(Idx8 i) const {
  auto it = impl_->live.upper_bound(i.v);
  if (it == impl_->live.begin()) return nullptr;
  --it;
  const BlockInfo& b = it->second;
  return i.v < b.start + b.slots ? &b : nullptr;
}

int64_t WorkArea::liveBlocks(int32_t level) const {
  if (level < 1 || level >= kLevelCount) return 0;
  return static_cast<int64_t>(impl_->byLevel[level].size());
}

int64_t WorkArea::usedSlots() const { return impl_->used; }

int64_t WorkArea::usableSlots() const {
  return gCapacityLimit > 0 ? std::min(capacity_, gCapacityLimit) : capacity_;
}

void WorkArea::checkLive(int64_t slot) const {
  if (slot == 1) return;  // the reserved slot is valid memory that is never live
  const BlockInfo* b = impl_->lastHit;
  if (b && slot >= b->start && slot < b->start + b->slots) return;
  b = blockContaining({static_cast<int32_t>(slot)});
  if (!b) fault("slot " + std::to_string(slot) + " lies in no live block");
  impl_->lastHit = b;
}

namespace {
std::unique_ptr<WorkArea> gWorkArea;
}

WorkArea& theWorkArea() {
  if (!gWorkArea) gWorkArea = std::make_unique<WorkArea>(int64_t(4) << 27);  // 4 GiB
  return *gWorkArea;
}

void initWorkArea(int64_t bytes) {
  bytes = std::clamp<int64_t>(bytes, int64_t(1) << 20, int64_t(8) << 30);
  gWorkArea.reset();
  gWorkArea = std::make_unique<WorkArea>(bytes / 8);
}

namespace test {
void setCapacityLimit(int64_t slots) { gCapacityLimit = slots; }
void failRequest(int32_t n) { gFailCountdown = n; }
void clearAllocationFaults() {
  gCapacityLimit = 0;
  gFailCountdown = 0;
}
}  // namespace test

}  // namespace host
