// The active file: a dictionary of variables and the cases as rows of 8-byte slots.
// It lives in host memory outside the work area. The command processor fills it; the
// case passes deliver its rows; new variables are added as columns.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/workarea.h"

namespace host {

// A value-label key: a number, or a blank-padded 8-character string.
struct LabelKey {
  Cell8 cell{};
  bool operator<(const LabelKey& o) const;  // numbers by value, strings by bytes
  bool isString = false;
};

struct MissingSpec {
  int32_t kind = 0;  // 0 none, 1..3 discrete values, -2 range, -3 range and one value
  double v[3] = {0, 0, 0};  // discrete values; for a range v[0]..v[1], then v[2]
  Cell8 s[3] = {};          // discrete string values (blank-padded 8 characters)
};

struct Variable {
  std::string name;  // 1..8 characters, upper case; empty for a continuation entry
  int32_t width = 0;  // 0 numeric, 1..255 string, -1 continuation
  int32_t prtfmt = 0;  // DIFENC codes
  int32_t wrtfmt = 0;
  std::string label;  // at most 120 characters
  std::map<LabelKey, std::string> valueLabels;  // labels of at most 60 characters
  MissingSpec missing;
  bool isContinuation() const { return width < 0; }
  bool isString() const { return width > 0; }
};

// A dictionary: the sequence of entries, one per slot of a case; index v is 1-based.
class Dictionary {
 public:
  int32_t size() const { return static_cast<int32_t>(entries_.size()); }
  // Variables, continuation entries not counted.
  int32_t variableCount() const;
  const Variable& at(int32_t v) const { return entries_.at(v - 1); }
  Variable& at(int32_t v) { return entries_.at(v - 1); }
  // Index of the variable with this name (first 8 characters, case-insensitive), 0 none.
  int32_t find(std::string_view name) const;
  // Appends a variable (and its continuation entries for a long string); returns its index.
  int32_t add(Variable v);
  void truncate(int32_t k);
  void clear() { entries_.clear(); }
  const std::vector<Variable>& entries() const { return entries_; }

 private:
  std::vector<Variable> entries_;
};

// The slots a variable of this width takes.
inline int32_t slotsForWidth(int32_t width) { return width <= 8 ? 1 : (width + 7) / 8; }
// Whether the text can name a variable (1..8 characters, the name alphabet, not reserved).
bool isValidVariableName(std::string_view name);
bool isReservedWord(std::string_view name);
// For a word of more than 8 characters read where a variable name stands: the variable it
// would name cut to 8 characters, for message 657 ("PAT.KARNO cut to 8 is the variable
// PAT.KARN.").
std::string longNameDetail(const Dictionary& dict, std::string_view word);

// The cases a selection keeps, fixed when it was made: a later change of the values it
// looked at does not change it. Without a condition every case is selected.
struct CaseSelection {
  std::string condition;          // as written, "" when every case is used
  std::vector<uint8_t> selected;  // one flag per case
  int64_t count = 0;              // the cases selected
  bool active() const { return !condition.empty(); }
};

class ActiveFile {
 public:
  Dictionary dict;
  std::vector<int32_t> splitVars;  // dictionary indexes
  int32_t weightVar = 0;           // 0 unweighted
  CaseSelection selection;
  std::string fileLabel;

  // Whether case c (0-based) is one the selection keeps.
  bool isSelected(int64_t c) const {
    return !selection.active() ||
           (c >= 0 && static_cast<size_t>(c) < selection.selected.size() && selection.selected[static_cast<size_t>(c)] != 0);
  }

  int64_t caseCount() const { return width_ == 0 ? 0 : static_cast<int64_t>(cells_.size()) / width_; }
  int32_t rowWidth() const { return width_; }
  Cell8* row(int64_t c) { return cells_.data() + c * width_; }  // c is 0-based
  const Cell8* row(int64_t c) const { return cells_.data() + c * width_; }
  // Appends a case of rowWidth() slots.
  void appendRow(const Cell8* slots);
  void reserveRows(int64_t n) { cells_.reserve(static_cast<size_t>(n * width_)); }
  // Makes every row as wide as the dictionary, filling new slots with sysmis (or blanks for
  // string variables). Call after adding variables.
  void widenRows();
  // Replaces the whole file (dictionary and cases).
  void reset();
  std::vector<Cell8>& cells() { return cells_; }
  void setRowWidth(int32_t w) { width_ = w; }

 private:
  std::vector<Cell8> cells_;
  int32_t width_ = 0;
};

// The program's active file.
ActiveFile& activeFile();

// Stores a number as the data reader must: sysmis for NaN or infinity, +0.0 for -0.0.
double normaliseNumber(double x);
// Fills a string cell with blanks and copies up to 8 characters of text.
void setStringCell(Cell8& cell, std::string_view text);

}  // namespace host
