// The heading of the current split group: each split variable with its value and label.
#include <algorithm>
#include <span>
#include <string>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/listing.h"

namespace host {

namespace {

// The value as its print format shows it, without the blanks that justify it.
std::string editedValue(const Variable& var, const Cell8& value) {
  char text[256];
  std::span<char> field(text, sizeof text);
  int32_t n = OBOCV(value, var.prtfmt, field);
  if (n <= 0) n = var.isString() ? OBOCV(value, 1, std::min(var.width, 8), 0, field)
                                 : OBOCV(value, 5, 8, 2, field);
  std::string s(text, static_cast<size_t>(std::max(n, 0)));
  s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// Lines of what follows a heading that must stand on its page with it, so that a heading is
// never left alone at the foot of a page.
constexpr int32_t kLinesKeptWithHeading = 6;

void DPHEAD(WorkArea&) {
  const Dictionary& d = activeFile().dict;
  int32_t shown = 0;
  if (CMNGLB.nsplit > 0)
    listing().keepTogether(std::clamp(CMNGLB.nsplit, 0, kMaxSplitVars) + 1 + kLinesKeptWithHeading);
  for (int32_t i = 0; i < std::clamp(CMNGLB.nsplit, 0, kMaxSplitVars); ++i) {
    int32_t v = CMNGLB.splitvar[i];
    if (v < 1 || v > d.size()) continue;
    const Variable& var = d.at(v);
    std::string line = var.name + " = " + editedValue(var, CMNGLB.splitval[i]);
    LabelKey key;
    key.cell = CMNGLB.splitval[i];
    key.isString = var.isString();
    if (auto it = var.valueLabels.find(key); it != var.valueLabels.end())
      line += "  " + it->second;
    listing().line(line);
    ++shown;
  }
  if (shown > 0) listing().line("");
}

}  // namespace host
