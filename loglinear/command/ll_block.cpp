// The block's storage, its defaults and the record of the blocks it holds.
#include "loglinear/command/ll_block.h"

#include <algorithm>
#include <cstring>

#include "host/pool.h"
#include "host/workarea.h"

namespace loglinear {

namespace {
LlBlock theBlock;
}  // namespace

LlBlock& llBlock() { return theBlock; }

void LlResetBlock() {
  // This also wipes the held records, so blocks must be given back beforehand or nothing remembers
  // them.
  theBlock = LlBlock{};
  std::memset(theBlock.line, ' ', sizeof theBlock.line);
  std::memset(theBlock.line2, ' ', sizeof theBlock.line2);
  std::memset(theBlock.edit, ' ', sizeof theBlock.edit);
  std::memset(theBlock.lines, ' ', sizeof theBlock.lines);
  theBlock.ctype.fill(kLlDeviation);
  theBlock.nlev.fill(1);
}

bool LlTake(int32_t& index, int32_t unit, int32_t size, int64_t count) {
  // An index already in the field is dropped here though its record stays, so give the old block
  // back before taking into the same field.
  index = 0;
  if (count < 0 || count * size > kLlMaxSize) return false;
  // The record slot is found before the host is asked, so a full table refuses the request instead
  // of leaving a block unrecorded.
  auto slot = std::find_if(theBlock.held.begin(), theBlock.held.end(),
                           [](const LlHeldBlock& h) { return h.index == 0; });
  if (slot == theBlock.held.end()) return false;
  const auto n = static_cast<int32_t>(count);
  if (host::QNOMEM(host::theWorkArea(), index, unit, size, n)) {
    index = 0;
    return false;
  }
  *slot = {&index, index, unit, size, n};
  return true;
}

namespace {

// Both address and index must match, so a copy of an index held in another variable finds no
// block.
LlHeldBlock* heldIn(const int32_t& index) {
  if (index == 0) return nullptr;
  auto h = std::find_if(theBlock.held.begin(), theBlock.held.end(), [&](const LlHeldBlock& b) {
    return b.owner == &index && b.index == index;
  });
  return h == theBlock.held.end() ? nullptr : &*h;
}

}  // namespace

void LlGive(int32_t& index) {
  if (LlHeldBlock* h = heldIn(index)) {
    host::FREMEM(h->index, h->unit, h->size, h->count, host::theWorkArea());
    *h = {};
  }
  index = 0;
}

int32_t LlTakenCount(const int32_t& index) {
  const LlHeldBlock* h = heldIn(index);
  return h ? h->count : 0;
}

// Works from the records alone; the index fields keep their old numbers and must not be used
// afterwards.
void LlGiveAll() {
  for (auto& h : theBlock.held) {
    if (h.index != 0) host::FREMEM(h.index, h.unit, h.size, h.count, host::theWorkArea());
    h = {};
  }
}

std::string_view LlFactorName(host::WorkArea& wa, int32_t f) {
  return {wa.bytes(host::Idx4{llBlock().ixvars + 2 * (f - 1)}), 8};
}

std::string_view LlLevelLabel(host::WorkArea& wa, int32_t f, int32_t l) {
  const LlBlock& b = llBlock();
  const char* base = reinterpret_cast<const char*>(&wa.f64(host::Idx8{b.ixlabel}));
  // With maxlev = 5, level 3 of factor 2 starts at byte (1 * 5 + 2) * 8 = 56. The view points into
  // the work area, so it lasts only while the block stays there.
  return {base + (static_cast<size_t>(f - 1) * b.maxlev + (l - 1)) * 8, 8};
}

}  // namespace loglinear
