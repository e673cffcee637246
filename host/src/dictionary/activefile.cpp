// The active file's dictionary and case rows.
#include "host/activefile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "host/blocks.h"

namespace host {

// Keeps the active file as a dictionary of slots and a flat array of cells, with width_ cells for
// each case. A variable that needs several slots is one entry followed by continuations of width
// -1, so a dictionary index also gives the cell's place in a row. Indexes start at 1, and 0 means
// not found. When the dictionary has grown or shrunk, widenRows has to run before rows and indexes
// agree again.
bool LabelKey::operator<(const LabelKey& o) const {
  if (isString != o.isString) return !isString;
  if (!isString) return cell.d < o.cell.d;
  return std::memcmp(cell.c, o.cell.c, 8) < 0;
}

namespace {
// Lookups go through this form, so "longvarname" and "LONGVARN" give the same key.
std::string upper8(std::string_view name) {
  std::string n(name.substr(0, std::min<size_t>(name.size(), 8)));
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}
}  // namespace

int32_t Dictionary::variableCount() const {
  // Continuations are left out, so the result can be lower than size(), which counts slots.
  return static_cast<int32_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Variable& v) { return v.width >= 0; }));
}

int32_t Dictionary::find(std::string_view name) const {
  std::string key = upper8(name);
  if (key.empty()) return 0;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].width >= 0 && entries_[i].name == key) return static_cast<int32_t>(i + 1);
  return 0;
}

int32_t Dictionary::add(Variable v) {
  int32_t slots = slotsForWidth(v.width);
  entries_.push_back(std::move(v));
  // The index is taken before the continuations are added, so it is that of the variable itself.
  int32_t index = size();
  for (int32_t k = 1; k < slots; ++k) {
    Variable cont;
    cont.width = -1;
    entries_.push_back(std::move(cont));
  }
  return index;
}

void Dictionary::truncate(int32_t k) {
  if (k >= 0 && k < size()) entries_.resize(static_cast<size_t>(k));
}

bool isReservedWord(std::string_view name) {
  static const char* const words[] = {"ALL", "AND", "BY", "EQ", "GE", "GT", "LE",
                                      "LT",  "NE",  "NOT", "OR", "TO", "WITH"};
  std::string n = upper8(name);
  // upper8 cuts to eight, so without this test "ALL" followed by many blanks and more text would
  // match a reserved word.
  if (name.size() > 8) return false;
  for (const char* w : words)
    if (n == w) return true;
  return false;
}

bool isValidVariableName(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  auto first = static_cast<unsigned char>(name[0]);
  if (!(std::isalpha(first) || first == '@' || first == '#' || first == '$')) return false;
  for (char ch : name.substr(1)) {
    auto c = static_cast<unsigned char>(ch);
    if (!(std::isalnum(c) || c == '_' || c == '.' || c == '@' || c == '#' || c == '$')) return false;
  }
  return !isReservedWord(name);
}

std::string longNameDetail(const Dictionary& dict, std::string_view word) {
  std::string upper;
  for (char ch : word) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::string cut = upper.substr(0, 8);
  const int32_t v = dict.find(cut);
  return v > 0 ? upper + " cut to 8 is the variable " + dict.at(v).name + "."
               : upper + " cut to 8, " + cut + ", is not a variable either.";
}

// slots must point to at least width_ cells.
void ActiveFile::appendRow(const Cell8* slots) { cells_.insert(cells_.end(), slots, slots + width_); }

void ActiveFile::widenRows() {
  int32_t newWidth = dict.size();
  if (newWidth == width_) return;
  // The cases are counted while cells_ and width_ still belong to the old layout.
  int64_t n = caseCount();
  std::vector<Cell8> fill(static_cast<size_t>(newWidth));
  for (int32_t v = 1; v <= newWidth; ++v) {
    const Variable& var = dict.at(v);
    // Continuations have width -1 and so are filled with blanks like other string slots; only
    // numeric slots start as kSysmis.
    if (var.width != 0)
      std::memset(fill[v - 1].c, ' ', 8);
    else
      fill[v - 1].d = kSysmis;
  }
  std::vector<Cell8> wider(static_cast<size_t>(n * newWidth));
  // Going from 3 to 5 slots copies 3 and leaves two at their fill values; going from 5 to 3 drops
  // the last two.
  int32_t keep = std::min(width_, newWidth);
  for (int64_t c = 0; c < n; ++c) {
    Cell8* dst = wider.data() + c * newWidth;
    std::copy(fill.begin(), fill.end(), dst);
    if (keep > 0) std::memcpy(dst, cells_.data() + c * width_, sizeof(Cell8) * keep);
  }
  cells_.swap(wider);
  width_ = newWidth;
}

void ActiveFile::reset() {
  dict.clear();
  splitVars.clear();
  weightVar = 0;
  selection = CaseSelection{};
  fileLabel.clear();
  cells_.clear();
  cells_.shrink_to_fit();
  width_ = 0;
}

ActiveFile& activeFile() {
  static ActiveFile f;
  return f;
}

double normaliseNumber(double x) {
  if (!std::isfinite(x)) return kSysmis;
  // Negative zero compares equal to 0.0, so it comes back as plain zero.
  if (x == 0.0) return 0.0;
  return x;
}

void setStringCell(Cell8& cell, std::string_view text) {
  // The blanks go in first so that a text shorter than eight is padded.
  std::memset(cell.c, ' ', 8);
  std::memcpy(cell.c, text.data(), std::min<size_t>(text.size(), 8));
}

}  // namespace host
