// The texts that name a term with a category number, and a parameter of an interaction.
#include <algorithm>
#include <cstring>
#include <string>

#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"
#include "logistic/command/lr_terms.h"

namespace lgr {

namespace {

// Writes s into text from column `pos` (1-based).
void put(char* text, int32_t pos, std::string_view s) {
  // No bound is checked here, so a caller must already know that column pos + s.size() - 1 lies
  // inside the text; no terminator is written.
  std::memcpy(text + pos - 1, s.data(), s.size());
}

// The label text of a label block, with its length.
std::string_view labelText(host::WorkArea& wa, int32_t label) {
  if (label <= 0) return {};
  // The view points into the work area and holds no copy of the text; a negative length cell
  // counts as empty.
  const int32_t len = wa.i32(host::Idx4{label + tbl::kLbLength - 1});
  return {wa.bytes(host::Idx4{label + tbl::kLbText - 1}), static_cast<size_t>(std::max(len, 0))};
}

}  // namespace

// position and done change together, after the last character is in, so on a failure position
// still names the start, though part of the label may already stand in text. The name AGE with n =
// 2 from column 1 gives AGE(2) and position 7. Entry 0 counts as done with nothing written.
void LrCategoryLabel(int32_t entry, int32_t n, int32_t valueTables, char* text, int32_t width,
                     int32_t& position, bool byIndex, bool& done, host::WorkArea& wa) {
  done = entry == 0;
  if (done) return;
  int32_t label = LrEntryCell(wa, entry, tbl::kVeLabel);
  if (LrEntryCell(wa, entry, tbl::kVeType) == kEntryInteraction && valueTables > 0) {
    const int32_t own = LrValueCell(wa, valueTables, entry, tbl::kVtTermName);
    if (own > 0) label = own;
  }
  std::string_view name = labelText(wa, label);
  const size_t cut = static_cast<size_t>(std::max(0, width == 80 ? 70 : width));
  if (name.size() > cut) name = name.substr(0, cut);
  const int32_t length = static_cast<int32_t>(name.size());
  if (position + length + 2 > width) return;
  put(text, position, name);
  int32_t p = position + length;
  if (n > 0) {
    put(text, p, "(");
    ++p;
    int32_t number = n;
    if (!byIndex && valueTables > 0) {
      const int32_t cols = LrValueCell(wa, valueTables, entry, tbl::kVtColList);
      number = cols > 0 ? wa.i32(host::Idx4{cols + n - 1}) : n;
    }
    const std::string digits = std::to_string(number);
    if (p + static_cast<int32_t>(digits.size()) - 1 > width) return;
    put(text, p, digits);
    p += static_cast<int32_t>(digits.size());
    if (p > width) return;
    put(text, p, ")");
    ++p;
  }
  position = p;
  done = true;
}

// n is taken apart into one category per factor, the last factor varying fastest. With 2 and 3
// levels and n = 5, r starts at 4: the first factor has w = 3, giving i = 1 and r = 1, the second
// has w = 1, giving i = 1, so the label reads A(2) by B(2).
void LrTermLabel(int32_t entry, int32_t n, int32_t valueTables, char* text, int32_t width,
                 int32_t& position, bool parenthesise, bool& done, host::WorkArea& wa) {
  done = false;
  const int32_t factors = LrValueCell(wa, valueTables, entry, tbl::kVtFactors);
  if (factors <= 0) return;
  const int32_t nf = wa.i32(host::Idx4{factors});
  auto factor = [&](int32_t j) { return wa.i32(host::Idx4{factors + j}); };
  auto levels = [&](int32_t j) {
    // The floor of 1 lets a factor without categories leave the weights alone and keeps the
    // division by w from meeting zero.
    const int32_t c = LrValueCell(wa, valueTables, factor(j), tbl::kVtNcats) - 1;
    return c > 0 ? c : 1;
  };
  const int32_t cols = LrValueCell(wa, valueTables, entry, tbl::kVtColList);
  int32_t r = (cols > 0 ? wa.i32(host::Idx4{cols + n - 1}) : n) - 1;
  const bool mayShorten = (width == 80 && position <= 10) || position == 1;

  int32_t p = position;
  const bool opened = nf >= 2 && parenthesise;
  auto shorten = [&] {
    // LrCategoryLabel may have written a name past p before it gave up, so the rest is blanked
    // first. Stepping back to width - 3 leaves room for the three dots and a closing parenthesis
    // in the last column.
    if (p <= width) std::memset(text + p - 1, ' ', static_cast<size_t>(width - p + 1));
    p = std::min(p, width - 3);
    put(text, p, "...");
    p += 3;
    if (opened) {
      put(text, p, ")");
      ++p;
    }
    position = p;
    done = true;
  };
  if (opened) {
    if (p > width) return;
    put(text, p, "(");
    ++p;
  }
  for (int32_t j = 1; j <= nf; ++j) {
    int32_t w = 1;
    for (int32_t later = j + 1; later <= nf; ++later) w *= levels(later);
    const int32_t i = r / w;
    r %= w;
    const bool categorical =
        LrEntryCell(wa, factor(j), tbl::kVeType) == kEntryCategorical;
    bool fitted = false;
    LrCategoryLabel(factor(j), categorical ? i + 1 : 0, valueTables, text, width, p, true,
                    fitted, wa);
    if (!fitted) {
      if (mayShorten) shorten();
      return;
    }
    if (j < nf) {
      if (p + 3 > width) return;
      put(text, p, " by ");
      p += 4;
    }
  }
  if (opened) {
    if (p > width) {
      if (mayShorten) shorten();
      return;
    }
    put(text, p, ")");
    ++p;
  }
  position = p;
  done = true;
}

}  // namespace lgr
