// Blocks the dialog library takes for item data and working records: a tracked heap (not the
// work area) that remembers each block's tag, so that a scenario can prove nothing leaked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace host::dlg {

// A zeroed block of `size` bytes recorded under `tag`; null when refused.
void* DlgAlloc(size_t size, const char* tag);
// Releases a block of DlgAlloc; null is ignored, an unknown block is an internal error.
void DlgFree(void* block);

struct LiveBlock {
  std::string tag;
  size_t size = 0;
};
// The blocks not yet released, oldest first.
std::vector<LiveBlock> liveBlocks();
// Tests: the n-th following request (1 = the next) is refused; 0 refuses none.
void failAllocation(int32_t n);

// A typed record in a DlgAlloc block.
template <class T, class... Args>
T* dlgNew(const char* tag, Args&&... args) {
  void* p = DlgAlloc(sizeof(T), tag);
  return p ? new (p) T{std::forward<Args>(args)...} : nullptr;
}
template <class T>
void dlgDelete(T* p) {
  if (!p) return;
  p->~T();
  DlgFree(p);
}

}  // namespace host::dlg
