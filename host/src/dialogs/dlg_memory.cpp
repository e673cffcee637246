// The dialogs' tracked heap.
#include <cstdlib>
#include <cstring>
#include <map>

#include "host/dlg/memory.h"
#include "host/errors.h"

namespace host::dlg {
namespace {

struct Tracker {
  std::map<void*, std::pair<uint64_t, LiveBlock>> blocks;  // by address; sequence keeps age
  uint64_t sequence = 0;
  int32_t failIn = 0;
};

Tracker& tracker() {
  static Tracker t;
  return t;
}

}  // namespace

void* DlgAlloc(size_t size, const char* tag) {
  Tracker& t = tracker();
  if (t.failIn > 0 && --t.failIn == 0) return nullptr;
  void* p = std::calloc(1, size == 0 ? 1 : size);
  if (!p) return nullptr;
  t.blocks[p] = {++t.sequence, LiveBlock{tag ? tag : "", size}};
  return p;
}

void DlgFree(void* block) {
  if (!block) return;
  Tracker& t = tracker();
  auto it = t.blocks.find(block);
  if (it == t.blocks.end()) {
    // A block of another heap or one freed twice: refusing it keeps the heap sound.
    ASSERT("the block came from DlgAlloc", "DlgFree");
    return;
  }
  t.blocks.erase(it);
  std::free(block);
}

std::vector<LiveBlock> liveBlocks() {
  std::map<uint64_t, LiveBlock> byAge;
  for (const auto& [p, entry] : tracker().blocks) byAge[entry.first] = entry.second;
  std::vector<LiveBlock> out;
  for (auto& [seq, b] : byAge) out.push_back(b);
  return out;
}

void failAllocation(int32_t n) { tracker().failIn = n; }

}  // namespace host::dlg
