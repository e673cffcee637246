// Value labels of the current variable: look-ups by value and an ordered walk.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/dictfields.h"
#include "host/dict.h"
#include "host/session.h"

namespace host {

namespace {

// Serves the value labels of the variable that currentVariable returns, in two ways. VLBLST and
// VLBINT look labels up by value and fill a field of equal-width slots, blank where a value has no
// label. VLBGDE copies all labels into one static walk, which VLBGNN and VLBGNC step through with
// a shared position and FVPNT rewinds. VLBGDE must run before the first step, and again when the
// current variable changes, because the walk goes on showing its old copy.
inline constexpr int32_t kMaxValueLabel = 60;

// The label of a value of the variable, nullptr when it has none.
const std::string* labelOf(const Variable& var, const Cell8& value) {
  LabelKey key;
  key.cell = value;
  // The kind comes from the variable, because the eight bytes of a cell do not tell a number from
  // a string.
  key.isString = var.isString();
  auto it = var.valueLabels.find(key);
  return it == var.valueLabels.end() ? nullptr : &it->second;
}

// The walk keeps its own copy, so that a dictionary change cannot pull it out from under it.
struct LabelWalk {
  std::vector<std::pair<Cell8, std::string>> labels;
  size_t next = 0;
};

LabelWalk& walk() {
  static LabelWalk w;
  return w;
}

bool nextLabel(Cell8& value, std::span<char> text, int32_t max, int32_t& length) {
  LabelWalk& w = walk();
  if (w.next >= w.labels.size()) {
    length = 0;
    return false;
  }
  const auto& [cell, label] = w.labels[w.next++];
  value = cell;
  int32_t room = std::min(max, static_cast<int32_t>(text.size()));
  detail::putPadded(text, label, room);
  // Reports the characters of the label that were kept, not the padded width: a 12-character label
  // in a room of 8 gives 8. A negative room gives 0.
  length = std::min(static_cast<int32_t>(label.size()), std::max(room, 0));
  return true;
}

}  // namespace

int32_t VLBLNG() {
  const Variable* var = currentVariable();
  if (var == nullptr) return 0;
  size_t widest = 0;
  for (const auto& [key, label] : var->valueLabels) widest = std::max(widest, label.size());
  // Capped at the same limit to which VLBLST and VLBINT clamp their width, so the result can be
  // passed to them unchanged.
  return static_cast<int32_t>(std::min<size_t>(widest, kMaxValueLabel));
}

void VLBLST(int32_t n, const Cell8* values, int32_t width, std::span<char> labels) {
  const Variable* var = currentVariable();
  int32_t w = std::clamp(width, 0, kMaxValueLabel);
  for (int32_t i = 0; i < n; ++i) {
    size_t at = static_cast<size_t>(i) * static_cast<size_t>(w);
    // Checked for each slot, so the labels that fit are filled before the note is made. With width
    // 20 and a field of 50 characters, slots 0 and 20 are written and the one at 40 stops the
    // loop.
    if (at + static_cast<size_t>(w) > labels.size()) {
      internalNote(952, "VLBLST labels field holds fewer than " + std::to_string(n) + " labels");
      return;
    }
    const std::string* label = var != nullptr ? labelOf(*var, values[i]) : nullptr;
    detail::putPadded(labels.subspan(at, static_cast<size_t>(w)), label ? *label : "", w);
  }
}

void VLBLST(int32_t n, const double* values, int32_t width, std::span<char> labels) {
  VLBLST(n, reinterpret_cast<const Cell8*>(values), width, labels);
}

void VLBGDE() {
  LabelWalk& w = walk();
  w.labels.clear();
  w.next = 0;
  // Without a current variable the walk stays empty, and the first step returns false with length
  // 0.
  if (const Variable* var = currentVariable())
    for (const auto& [key, label] : var->valueLabels) w.labels.emplace_back(key.cell, label);
}

void FVPNT() { walk().next = 0; }

bool VLBGNN(Cell8& value, std::span<char> text, int32_t max, int32_t& length) {
  return nextLabel(value, text, max, length);
}

bool VLBGNC(Cell8& value, std::span<char> text, int32_t max, int32_t& length) {
  return nextLabel(value, text, max, length);
}

void VLBINT(WorkArea&, int32_t first, int32_t n, std::span<char> labels, int32_t width) {
  const Variable* var = currentVariable();
  int32_t w = std::clamp(width, 0, kMaxValueLabel);
  for (int32_t i = 0; i < n; ++i) {
    size_t at = static_cast<size_t>(i) * static_cast<size_t>(w);
    if (at + static_cast<size_t>(w) > labels.size()) {
      internalNote(952, "VLBINT labels field holds fewer than " + std::to_string(n) + " labels");
      return;
    }
    Cell8 value{};
    // Added as doubles, so a large first value plus i cannot overflow int32_t.
    value.d = static_cast<double>(first) + i;
    const std::string* label =
        var != nullptr && !var->isString() ? labelOf(*var, value) : nullptr;
    detail::putPadded(labels.subspan(at, static_cast<size_t>(w)), label ? *label : "", w);
  }
}

}  // namespace host
