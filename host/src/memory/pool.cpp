// Pool levels and host-memory blocks over the work area's allocator, the conversion between
// block starts and the 4- or 8-byte indexes callers hold, and their release at command end.
#include "host/pool.h"

#include <algorithm>
#include <string>

#include "host/listing.h"
#include "host/session.h"

namespace host {
namespace {

// Hands out and takes back blocks of the work area by level, for pool callers and for host-memory
// callers. Requests go through takeBlock, which turns a count and element size into 8-byte slots
// and the block's start into an index in the caller's unit. Releases of a single block go the
// other way through startOf and releaseAt, which check the index and the level first. Refused
// requests yield index 0, and releasing index 0 does nothing. A hook registered at program start
// releases what a command leaves behind.
bool isPoolLevel(int32_t level) { return level >= kFirstPoolLevel && level <= kLastPoolLevel; }
bool isUnitOrSize(int32_t n) { return n == 4 || n == 8; }

// Slots of a block of count elements of size bytes; the unit plays no part.
int64_t slotsFor(int32_t count, int32_t size) { return (int64_t(count) * size + 7) / 8; }

// Slot 5 is index 5 in 8-byte units and index 9 in 4-byte units, since the 4-byte index names the
// first half of the slot.
int32_t indexOf(Idx8 start, int32_t unit) { return unit == 8 ? start.v : to4(start).v; }

// The slot a caller's index starts, or 0 when it cannot start a block in that unit.
Idx8 startOf(int32_t index, int32_t unit, const char* service) {
  if (!isUnitOrSize(unit)) {
    noteMisuse(service, "unit " + std::to_string(unit) + " is neither 4 nor 8");
    return {0};
  }
  // An even 4-byte index names the second half of a slot, where no block can begin.
  if (index < 1 || (unit == 4 && index % 2 == 0)) {
    noteMisuse(service, "index " + std::to_string(index) + " in units of " +
                            std::to_string(unit) + " starts no block");
    return {0};
  }
  return unit == 8 ? Idx8{index} : to8(Idx4{index});
}

// Takes a block for a caller that holds its index in units of unit bytes; 0 when refused.
int32_t takeBlock(WorkArea& wa, int32_t level, int32_t unit, int32_t count, int32_t size,
                  const char* service) {
  // A count of 0 is a valid request and goes on to the allocator; only a negative count is
  // refused.
  if (!isUnitOrSize(unit) || !isUnitOrSize(size) || count < 0) {
    noteMisuse(service, "unit " + std::to_string(unit) + ", size " + std::to_string(size) +
                            ", count " + std::to_string(count) + " is no valid request");
    return 0;
  }
  Idx8 start = wa.allocate(slotsFor(count, size), level, service);
  return start.v == 0 ? 0 : indexOf(start, unit);
}

// Releases the block at start when it is live at the level; misuse otherwise.
void releaseAt(WorkArea& wa, Idx8 start, int32_t level, const char* service) {
  const BlockInfo* b = wa.blockAt(start);
  if (!b) {
    noteMisuse(service, "index " + std::to_string(start.v) + " (8-byte units) names no live block");
    return;
  }
  // A block held at another level is left alone, so a caller with the wrong level cannot free it.
  if (b->level != level) {
    noteMisuse(service, "the block at " + std::to_string(start.v) + " (8-byte units) has level " +
                            std::to_string(b->level) + ", not " + std::to_string(level));
    return;
  }
  wa.release(start, level, service);
}

// Whatever a command left in the pool, in host memory or as a case buffer goes at its end.
int64_t releaseCommandBlocks() {
  WorkArea& wa = theWorkArea();
  int64_t released = 0;
  for (int32_t level = kFirstPoolLevel; level <= kLastPoolLevel; ++level)
    released += wa.releaseLevel(level);
  released += wa.releaseLevel(kLevelHostMemory);
  released += wa.releaseLevel(kLevelCase);
  return released;
}

// The constant exists for its initializer, which registers the hook during static initialization,
// before any command runs.
const bool registered = [] {
  registerCommandEndHook("pool and host-memory blocks", releaseCommandBlocks);
  return true;
}();

// The total from the latest MEMPSB call, read back by announcedWorkspace.
int32_t gAnnounced = 0;

}  // namespace

// Reports in debug builds and does nothing in others. It always returns, so callers must still
// handle the bad case themselves.
void noteMisuse(const char* service, std::string_view what) {
#ifdef VELK_DEBUG
  internalNote(952, std::string(service) + ": " + std::string(what));
#else
  (void)service;
  (void)what;
#endif
}

// Only reports blocks still live in the pool levels; it releases none, unlike SPLFRA.
void SPLINI(WorkArea& wa) {
  for (int32_t level = kFirstPoolLevel; level <= kLastPoolLevel; ++level)
    if (wa.liveBlocks(level) > 0)
      noteMisuse("SPLINI", "level " + std::to_string(level) + " still holds " +
                               std::to_string(wa.liveBlocks(level)) + " blocks");
}

// Empties the pool levels alone; host-memory blocks stay until FREMEM or the end of the command.
void SPLFRA(WorkArea& wa) {
  for (int32_t level = kFirstPoolLevel; level <= kLastPoolLevel; ++level) wa.releaseLevel(level);
}

// unit is what the returned index counts in, size the bytes of one element. Five elements of 4
// bytes need 20 bytes and so take 3 slots, whichever unit is asked for.
void SPLGTB(WorkArea& wa, int32_t level, int32_t& index, int32_t unit, int32_t count,
            int32_t size) {
  // Cleared first, so the caller holds 0 and not an old index when the level is refused.
  index = 0;
  if (!isPoolLevel(level)) {
    noteMisuse("SPLGTB", "level " + std::to_string(level) + " is not a pool level");
    return;
  }
  index = takeBlock(wa, level, unit, count, size, "SPLGTB");
}

void SPLFRB(WorkArea& wa, int32_t level, int32_t index, int32_t unit) {
  if (index == 0) return;
  if (!isPoolLevel(level)) {
    noteMisuse("SPLFRB", "level " + std::to_string(level) + " is not a pool level");
    return;
  }
  Idx8 start = startOf(index, unit, "SPLFRB");
  if (start.v != 0) releaseAt(wa, start, level, "SPLFRB");
}

// Releases everything held at the level at once, so indexes obtained there by any caller become
// stale.
void SPLFRE(WorkArea& wa, int32_t level) {
  if (!isPoolLevel(level)) {
    noteMisuse("SPLFRE", "level " + std::to_string(level) + " is not a pool level");
    return;
  }
  wa.releaseLevel(level);
}

// The request is met in full or not at all: obtained is either count or 0.
void GETMEM(int32_t& index, int32_t unit, int32_t count, int32_t size, int32_t& obtained,
            WorkArea& wa) {
  index = takeBlock(wa, kLevelHostMemory, unit, count, size, "GETMEM");
  obtained = index == 0 ? 0 : count;
}

// True means the request failed, in which case index is 0.
bool QNOMEM(WorkArea& wa, int32_t& index, int32_t unit, int32_t size, int32_t count) {
  index = takeBlock(wa, kLevelHostMemory, unit, count, size, "QNOMEM");
  return index == 0;
}

// size and count serve only to check the caller's bookkeeping. A mismatch is noted, but the block
// is still released; the comparison uses at least 1 slot so that a block taken for 0 elements
// passes.
void FREMEM(int32_t index, int32_t unit, int32_t size, int32_t count, WorkArea& wa) {
  if (index == 0) return;
  Idx8 start = startOf(index, unit, "FREMEM");
  if (start.v == 0) return;
  const BlockInfo* b = wa.blockAt(start);
  if (b && b->level == kLevelHostMemory && count >= 0 && isUnitOrSize(size) &&
      b->slots != std::max<int64_t>(1, slotsFor(count, size)))
    noteMisuse("FREMEM", std::to_string(count) + " elements of " + std::to_string(size) +
                             " bytes do not fit the block taken by " + b->service);
  releaseAt(wa, start, kLevelHostMemory, "FREMEM");
}

int32_t MEMALU(int32_t count, int32_t size) {
  if (count <= 0 || size <= 0) return 0;
  // Rounds up to whole 8-byte slots: 3 elements of 4 bytes give 12 and so 16. The product is
  // formed in 64 bits and capped afterwards.
  int64_t bytes = (int64_t(count) * size + 7) / 8 * 8;
  return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
}

void MEMPSB(std::span<char>, std::string_view name, int32_t nameLength, int32_t total) {
  // Recorded before the settings are looked at, so the total is available even when nothing is
  // printed.
  gAnnounced = total;
  if (!settings().showWorkspace) return;
  std::string_view shown = name.substr(0, static_cast<size_t>(std::max(nameLength, 0)));
  while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
  listing().line(std::string(shown) + " announces a workspace of " + std::to_string(total) +
                 " bytes");
}

int32_t announcedWorkspace() { return gAnnounced; }

void SHOMEM(WorkArea&) {}

void STATOP(WorkArea&, std::string_view, std::string_view, int32_t, int32_t) {}

}  // namespace host
