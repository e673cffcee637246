// The labels of a model's parameters: every parameter for the iteration history and the
// correlation matrix, the categorical and interaction parameters for the coefficient tables.
#include <algorithm>
#include <array>
#include <cstring>

#include "host/dict.h"
#include "host/editing.h"
#include "logistic/cases/design_rows.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_terms.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/lr_models.h"
#include "logistic/estimation/lr_reports.h"

namespace lgr {

namespace {

int32_t currentValueTables(host::WorkArea& wa) {
  return wa.i32(host::Idx4{LRSPL.valuetables + LRSPL.split - 1});
}

// Copies text(from..end-1), cut to w, into the blanked slot; returns the characters written.
int32_t fill(std::span<char> slot, const char* text, int32_t from, int32_t end, int32_t w) {
  std::fill(slot.begin(), slot.end(), ' ');
  const int32_t n = std::clamp(end - from, 0, std::min(w, static_cast<int32_t>(slot.size())));
  std::memcpy(slot.data(), text + from - 1, static_cast<size_t>(n));
  return n;
}

// "INT_q", q counting the columns of the interaction terms in the variable table.
int32_t interactionName(host::WorkArea& wa, int32_t v, int32_t n, std::span<char> slot,
                        int32_t w) {
  int32_t q = 0, entry = v, index = n;
  LrMapValuePosition(q, entry, index, 1, currentValueTables(wa), wa);
  std::array<char, 8> name{};
  bool error = false;
  host::NVNAME("INT", 3, -1, q, name, error);
  const int32_t used = host::ICHWDN(std::string_view(name.data(), 8), 8, ' ');
  return fill(slot, name.data(), 1, used + 1, w);
}

// The category label "name(c)" of parameter n of a categorical term (or the name alone).
int32_t categoryLabel(host::WorkArea& wa, int32_t v, int32_t n, std::span<char> slot,
                      int32_t w) {
  std::array<char, 80> text{};
  text.fill(' ');
  int32_t position = 1;
  bool done = false;
  LrCategoryLabel(v, n, currentValueTables(wa), text.data(), 80, position, false, done, wa);
  return fill(slot, text.data(), 1, done ? position : 1, w);
}

std::span<char> slotOf(std::span<char> labels, int32_t slot, int32_t stride) {
  const size_t at = static_cast<size_t>(slot) * 4 * static_cast<size_t>(stride);
  if (at >= labels.size()) return {};
  return labels.subspan(at, std::min(labels.size() - at, static_cast<size_t>(4 * stride)));
}

}  // namespace

void LrMatrixLabels(host::WorkArea& wa, int32_t model, int32_t k0, int32_t n,
                    std::span<char> labels, int32_t w, int32_t stride, int32_t& widest) {
  widest = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t v = 0, pos = 0, count = 0;
    LrParameterTerm(wa, model, k0 + i, v, pos, count);
    std::span<char> slot = slotOf(labels, i, stride);
    if (slot.empty()) return;
    int32_t used = 0;
    if (v == 0) {
      used = fill(slot, "Constant", 1, 9, w);
      widest = std::max(widest, 8);
    } else if (est::VariableWord(wa, v, tbl::kVeType) == kEntryInteraction) {
      used = interactionName(wa, v, pos, slot, w);
    } else {
      used = categoryLabel(wa, v, pos, slot, w);
    }
    widest = std::max(widest, used);
  }
}

void LrTableLabels(host::WorkArea& wa, int32_t model, int32_t k0, int32_t n,
                   std::span<char> labels, int32_t w, int32_t stride, int32_t& widest) {
  widest = 0;
  int32_t next = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t v = 0, pos = 0, count = 0;
    LrParameterTerm(wa, model, k0 + i, v, pos, count);
    if (v == 0) {
      widest = std::max(widest, 8);
      continue;
    }
    if (pos == 0) continue;
    std::span<char> slot = slotOf(labels, next++, stride);
    if (slot.empty()) return;
    int32_t used = 0;
    if (est::VariableWord(wa, v, tbl::kVeType) == kEntryInteraction) {
      // Composed in 80 characters from column 3, so the label has at most 78.
      std::array<char, 80> text{};
      text.fill(' ');
      int32_t position = 3;
      bool done = false;
      LrTermLabel(v, pos, currentValueTables(wa), text.data(), std::min(w + 1, 80), position,
                  false, done, wa);
      used = done ? fill(slot, text.data(), 3, position, w) : interactionName(wa, v, pos, slot, w);
    } else {
      used = categoryLabel(wa, v, pos, slot, w);
    }
    widest = std::max(widest, used);
  }
}

}  // namespace lgr
