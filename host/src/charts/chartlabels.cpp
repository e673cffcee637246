// Texts the procedures put into charts: the weight text, variable titles and value labels.
#include <algorithm>
#include <cstring>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/charts.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/session.h"

namespace host {
namespace {

// Indexes are 1-based, and a continuation entry is refused like an index out of range, because it
// is not a variable of its own. Each refusal leaves an internal note under the caller's name, and
// callers must then handle null.
const Variable* variableAt(int32_t index, const char* service) {
  const Dictionary& dict = activeFile().dict;
  if (index >= 1 && index <= dict.size() && !dict.at(index).isContinuation())
    return &dict.at(index);
  internalNote(952, std::string(service) + ": no variable " + std::to_string(index));
  return nullptr;
}

// Writes text into line(column ..), cut to room characters and to the line; returns the
// characters written.
int32_t put(std::string_view text, std::span<char> line, int32_t column, int32_t room) {
  // Column is 1-based. With a 20-character line, column 5 and room 30, at is 4 and fits is 16, so
  // the line's end is the limit. A negative room counts as 0 and writes nothing.
  int32_t at = std::max(column, 1) - 1;
  int32_t fits = std::clamp<int32_t>(int32_t(line.size()) - at, 0, std::max(room, 0));
  auto n = std::min<int32_t>(int32_t(text.size()), fits);
  std::copy_n(text.begin(), n, line.begin() + at);
  return n;
}

// Looks for a non-empty value label first. Without one, a string value is shown as its own text
// and a number is edited with the variable's print format.
std::string labelOrValue(const Variable& var, const Cell8& value) {
  LabelKey key;
  key.isString = var.isString();
  if (key.isString) {
    std::memset(key.cell.c, ' ', 8);
    std::memcpy(key.cell.c, value.c, 8);
  } else {
    key.cell.d = value.d;
  }
  if (auto it = var.valueLabels.find(key); it != var.valueLabels.end() && !it->second.empty())
    return it->second;
  if (key.isString) {
    // An all-blank value gives an empty string, since npos + 1 wraps to 0. Only the cell's 8
    // characters are available, even when the variable is wider.
    std::string s(value.c, 8);
    return s.substr(0, std::min<size_t>(s.find_last_not_of(' ') + 1, size_t(var.width)));
  }
  int32_t type = 0, width = 0, decimals = 0;
  DIFDEC(var.prtfmt, type, width, decimals);
  char edited[64];
  // The width is capped at 40 to stay within the 64-character buffer. A result of 0 or less means
  // that nothing was edited, and a fixed format is tried instead.
  int32_t n = OBOCV(value, type, std::min(width, 40), decimals, edited);
  if (n <= 0) n = OBOCV(value, 5, 8, 2, edited);
  std::string_view v(edited, size_t(std::max(n, 0)));
  size_t first = v.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(v.substr(first));
}

}  // namespace

void XYWGTV(WorkArea& /*wa*/, int32_t room, std::span<char> line, int32_t column,
            int32_t& length, bool /*flag*/) {
  length = 0;
  std::string text;
  if (CMNGLB.wgtvar != 0) {
    const Variable* var = variableAt(CMNGLB.wgtvar, "XYWGTV");
    if (var) text = "Weighted by " + var->name;
  }
  // The case selection stands beside the weight: both say which cases the chart is of.
  if (const CaseSelection& s = activeFile().selection; s.active())
    text += (text.empty() ? "Cases where " : "; cases where ") + s.condition;
  if (!text.empty()) length = put(text, line, column, room);
}

void XYVTTL(int32_t variable, int32_t room, std::span<char> line, int32_t& length,
            WorkArea& /*wa*/) {
  length = 0;
  const Variable* var = variableAt(variable, "XYVTTL");
  if (var) length = put(var->label.empty() ? var->name : var->label, line, 1, room);
}

void XYVLLB(int32_t variable, const Cell8& value, int32_t max, std::span<char> line,
            int32_t& length, int32_t room, WorkArea& /*wa*/) {
  length = 0;
  const Variable* var = variableAt(variable, "XYVLLB");
  if (!var) return;
  std::string text = labelOrValue(*var, value);
  // Two limits apply in turn: max cuts the text itself, then room and the line's size cut what is
  // written. The length returned is that of the final cut.
  length = put(std::string_view(text).substr(0, size_t(std::max(max, 0))), line, 1, room);
}

void XYVLLB(int32_t variable, double value, int32_t max, std::span<char> line, int32_t& length,
            int32_t room, WorkArea& wa) {
  Cell8 cell;
  cell.d = value;
  XYVLLB(variable, cell, max, line, length, room, wa);
}

}  // namespace host
