// Host lists: a small header block and a value block that doubles when it fills. Nobody holds
// indexes into the value block, so it may move.
#include "host/lists.h"

#include <algorithm>
#include <string>

#include "host/pool.h"

namespace host {
namespace {

// Keeps growable lists of 32-bit integers in the work area, where a list's handle is the 4-byte
// index of its header block. Each operation finds the header from the handle and reaches the
// values through the index stored there, so the handle stays good when the value block is
// replaced. A walk starts with LSTRES and calls LSTNXT until it returns 0; LSTDEL removes the
// value read last. LSTDSP gives back both blocks at the level recorded by LSTNEW.
constexpr char kListService[] = "LSTNEW";
constexpr char kValueService[] = "LSTADD";
constexpr int32_t kFirstCapacity = 8;

// The header's cells, from the handle on.
enum Cell : int32_t { kValues, kCapacity, kLength, kCursor, kLevel, kLastRead, kHeaderCells };

bool isPoolLevel(int32_t level) { return level >= kFirstPoolLevel && level <= kLastPoolLevel; }

// The header of a list; nullptr (and misuse in debug builds) when the handle names none.
int32_t* header(int32_t list, const char* service) {
  WorkArea& wa = theWorkArea();
#ifdef VELK_DEBUG
  const BlockInfo* b = list > 0 && list % 2 == 1 ? wa.blockAt(to8(Idx4{list})) : nullptr;
  if (!b || std::string_view(b->service) != kListService) {
    noteMisuse(service, "handle " + std::to_string(list) + " names no list");
    return nullptr;
  }
#else
  (void)service;
  if (list <= 0) return nullptr;
#endif
  return &wa.i32(Idx4{list});
}

// The pointer is good only until the next grow, which releases the old block; fetch it again after
// adding.
int32_t* values(const int32_t* h) {
  return h[kValues] == 0 ? nullptr : &theWorkArea().i32(Idx4{h[kValues]});
}

// Replaces the value block by one twice as large; false when refused (nothing changed).
bool grow(int32_t* h) {
  WorkArea& wa = theWorkArea();
  // Capacities run 8, 16, 32 and so on; the max covers the first call, when the capacity is still
  // 0.
  int32_t capacity = std::max(kFirstCapacity, 2 * h[kCapacity]);
  // The new block is obtained before the old one is touched, so a refusal leaves the list whole.
  // Two values share one 8-byte slot, hence the halving.
  Idx8 start = wa.allocate((int64_t(capacity) + 1) / 2, h[kLevel], kValueService);
  if (start.v == 0) return false;
  Idx4 fresh = to4(start);
  if (h[kLength] > 0) std::copy_n(values(h), h[kLength], &wa.i32(fresh));
  if (h[kValues] != 0) wa.release(to8(Idx4{h[kValues]}), h[kLevel], kValueService);
  h[kValues] = fresh.v;
  h[kCapacity] = capacity;
  return true;
}

}  // namespace

int32_t LSTNEW(WorkArea& wa, int32_t level) {
  if (!isPoolLevel(level)) {
    noteMisuse("LSTNEW", "level " + std::to_string(level) + " is not a pool level");
    return 0;
  }
  Idx8 start = wa.allocate((kHeaderCells + 1) / 2, level, kListService);
  if (start.v == 0) return 0;
  Idx4 list = to4(start);
  // Only the level is written. The other cells are expected to be zero from the allocator: no
  // value block, no capacity, no length.
  wa.i32(Idx4{list.v + kLevel}) = level;
  return list.v;
}

int32_t LSTADD(int32_t list, int32_t value) {
  int32_t* h = header(list, "LSTADD");
  if (!h) return 1;
  if (h[kLength] == h[kCapacity] && !grow(h)) return 1;
  values(h)[h[kLength]++] = value;
  return 0;
}

int32_t LSTLEN(int32_t list) {
  int32_t* h = header(list, "LSTLEN");
  return h ? h[kLength] : 0;
}

// Copies the values into a separate block that the caller owns at the given level; later changes
// to the list do not reach it.
int32_t LSTMKV(int32_t list, int32_t level) {
  int32_t* h = header(list, "LSTMKV");
  if (!h) return 0;
  if (!isPoolLevel(level)) {
    noteMisuse("LSTMKV", "level " + std::to_string(level) + " is not a pool level");
    return 0;
  }
  WorkArea& wa = theWorkArea();
  Idx8 start = wa.allocate((int64_t(h[kLength]) + 1) / 2, level, "LSTMKV");
  if (start.v == 0) return 0;
  Idx4 vector = to4(start);
  if (h[kLength] > 0) std::copy_n(values(h), h[kLength], &wa.i32(vector));
  return vector.v;
}

void LSTRES(int32_t list) {
  if (int32_t* h = header(list, "LSTRES")) {
    h[kCursor] = 0;
    h[kLastRead] = 0;
  }
}

// The end of the list also reads as 0, so a stored 0 cannot be told from it.
int32_t LSTNXT(int32_t list) {
  int32_t* h = header(list, "LSTNXT");
  if (!h || h[kCursor] >= h[kLength]) return 0;
  h[kLastRead] = ++h[kCursor];
  return values(h)[h[kCursor] - 1];
}

void LSTDEL(int32_t list) {
  int32_t* h = header(list, "LSTDEL");
  if (!h) return;
  if (h[kLastRead] == 0) {
    noteMisuse("LSTDEL", "no value was read since the last reset or deletion");
    return;
  }
  int32_t* v = values(h);
  // The last read position is 1-based, so it is also the offset of the value after it. With 5, 7,
  // 9 and 7 just read, 9 moves down, the cursor goes back to 1 and the next read returns 9.
  std::copy(v + h[kLastRead], v + h[kLength], v + h[kLastRead] - 1);
  --h[kLength];
  h[kCursor] = h[kLastRead] - 1;
  h[kLastRead] = 0;
}

void LSTDSP(int32_t list) {
  if (list == 0) return;
  int32_t* h = header(list, "LSTDSP");
  if (!h) return;
  WorkArea& wa = theWorkArea();
  // The level is read before any release because the header that holds it goes too.
  int32_t level = h[kLevel];
  if (h[kValues] != 0) wa.release(to8(Idx4{h[kValues]}), level, kValueService);
  wa.release(to8(Idx4{list}), level, kListService);
}

}  // namespace host
