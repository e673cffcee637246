// Order items, term items and the control lookup.
#include "dialogs/common/records.h"

#include <cstring>

namespace velkdlg {
using namespace host::dlg;

namespace {
// The key count is kept beside the keys, so that a copy needs no knowledge of the term kind.
struct KeyBlock {
  // Number of int32_t keys that follow this header in the same allocation.
  int32_t count;
};
// Steps back one header from the first key, so it may only be given pointers that newKeys
// returned, or null, which counts as 0.
int32_t keyCount(const int32_t* keys) { return keys ? reinterpret_cast<const KeyBlock*>(keys)[-1].count : 0; }
// For 3 keys one block of 4 + 12 bytes is allocated, and the result points 4 bytes into it, at the
// first key.
int32_t* newKeys(int32_t n) {
  auto* block = static_cast<KeyBlock*>(DlgAlloc(sizeof(KeyBlock) + sizeof(int32_t) * static_cast<size_t>(n), "INDEX"));
  if (!block) return nullptr;
  block->count = n;
  return reinterpret_cast<int32_t*>(block + 1);
}
// The allocation starts at the header, so that address, not the keys pointer, must go to DlgFree.
void freeKeys(int32_t* keys) {
  if (keys) DlgFree(reinterpret_cast<KeyBlock*>(keys) - 1);
}
}  // namespace

// Shows the error box itself, so callers only test for a negative index and return.
int32_t ControlIndex(int32_t dialog, int32_t id) {
  int32_t index = DlgFindControl(dialog, id);
  if (index < 0) MgrErrorBox(1068, id);
  return index;
}

VlNode* NewVlNode(PayloadFreeFn payloadFree, PayloadCopyFn payloadCopy, int16_t kind) {
  VlNode* node = dlgNew<VlNode>("VLNODE");
  if (!node) {
    MgrOutOfMemoryBox();
    return nullptr;
  }
  node->payloadFree = payloadFree;
  node->payloadCopy = payloadCopy;
  node->kind = kind;
  return node;
}

void* CopyMoreData(const void* payload) {
  const auto* from = static_cast<const MoreData*>(payload);
  MoreData* copy = dlgNew<MoreData>("MOREDATA");
  if (copy && from) *copy = *from;
  return copy;
}

void FreeMoreData(void* payload) { dlgDelete(static_cast<MoreData*>(payload)); }

TermInfo* NewTermInfo(int16_t variables, int32_t count) {
  TermInfo* t = dlgNew<TermInfo>("TERMINFO");
  int32_t* keys = t ? newKeys(count) : nullptr;
  if (!t || !keys) {
    // Whichever allocation failed, keys is null here, so only the TermInfo may need deleting.
    dlgDelete(t);
    MgrOutOfMemoryBox();
    return nullptr;
  }
  t->variables = variables;
  t->keys = keys;
  return t;
}

void* CopyTermInfo(const void* payload) {
  const auto* from = static_cast<const TermInfo*>(payload);
  if (!from) return nullptr;
  TermInfo* copy = dlgNew<TermInfo>("TERMINFO");
  int32_t n = keyCount(from->keys);
  int32_t* keys = copy && from->keys ? newKeys(n) : nullptr;
  // A source without keys is valid and copies to a null pointer; only a failed allocation ends the
  // copy.
  if (!copy || (from->keys && !keys)) {
    dlgDelete(copy);
    return nullptr;
  }
  *copy = *from;
  // The assignment above also copied the source's pointer. Without this line both terms would free
  // the same block.
  copy->keys = keys;
  if (keys) std::memcpy(keys, from->keys, sizeof(int32_t) * static_cast<size_t>(n));
  return copy;
}

void FreeTermInfo(void* payload) {
  auto* t = static_cast<TermInfo*>(payload);
  if (!t) return;
  // The keys go first, while the pointer to them can still be read from the term.
  freeKeys(t->keys);
  dlgDelete(t);
}

}  // namespace velkdlg
