// Listings of the active file: SHOWCASES (the values of chosen variables, case by case) and
// DESCRIBE (count, mean, standard deviation, minimum and maximum of numeric variables).
#include <algorithm>
#include <cmath>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/session.h"
#include "commands/host_commands.h"
#include "commands/text_wrap.h"
#include "commands/value_format.h"

namespace velk {
namespace {

std::string padLeft(const std::string& s, size_t w) { return s.size() >= w ? s : std::string(w - s.size(), ' ') + s; }
std::string padRight(const std::string& s, size_t w) { return s.size() >= w ? s : s + std::string(w - s.size(), ' '); }

size_t pageWidth() { return static_cast<size_t>(host::settings().pageWidth); }

std::vector<int32_t> allVariables(const host::Dictionary& d) {
  std::vector<int32_t> out;
  for (int32_t v = 1; v <= d.size(); ++v)
    if (!d.at(v).isContinuation()) out.push_back(v);
  return out;
}

// Under a case selection, a line naming it before the listing of the cases it keeps.
void selectionLine(const host::ActiveFile& f) {
  if (!f.selection.active()) return;
  std::string text = "Cases where " + f.selection.condition + ": " + std::to_string(f.selection.count) +
                     " of " + std::to_string(f.caseCount()) + ".";
  host::listing().blankLines(1);
  for (const std::string& l : wrapWords(text, pageWidth())) host::listing().line(l);
}

// The rows SHOWCASES lists: the selected cases, at most `limit` of them (all when negative).
std::vector<int64_t> rowsToShow(const host::ActiveFile& f, int64_t limit) {
  std::vector<int64_t> rows;
  for (int64_t c = 0; c < f.caseCount() && (limit < 0 || static_cast<int64_t>(rows.size()) < limit); ++c)
    if (f.isSelected(c)) rows.push_back(c);
  return rows;
}

// A numeric column is as wide as its print format; a string column as its longest value shown,
// up to the room a line has (longer values go on in the lines below).
size_t columnWidth(const host::ActiveFile& f, int32_t v, const std::vector<int64_t>& rows, size_t room) {
  const host::Variable& var = f.dict.at(v);
  if (var.isString()) {
    size_t longest = 1;
    for (int64_t r : rows) longest = std::max(longest, stringValue(var, f.row(r), v).size());
    return std::max(var.name.size(), std::min(longest, std::max<size_t>(room, 1)));
  }
  int32_t type = 0, w = 0, d = 0;
  host::DIFDEC(var.prtfmt, type, w, d);
  return std::max<size_t>(var.name.size(), w > 0 ? static_cast<size_t>(w) : 8);
}

// The string variables of `vars`: refused when named or in a range (the message names the
// variable), left out with a note when they came with ALL.
std::vector<int32_t> numericForDescribe(CommandParser& p, const host::Dictionary& dict,
                                        const std::vector<int32_t>& vars, const std::vector<Token>& places,
                                        std::vector<std::string>& leftOut) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < vars.size(); ++i) {
    const host::Variable& var = dict.at(vars[i]);
    if (!var.isString()) {
      out.push_back(vars[i]);
    } else if (i >= places.size() || places[i].code == host::kCodeALL) {
      leftOut.push_back(var.name);
    } else if (places[i].text != var.name) {
      p.failAt(places[i], 655, "The range holds the string variable " + var.name + ".");
    } else {
      p.failAt(places[i], 655);
    }
  }
  return out;
}

}  // namespace

void runShowCases(CommandParser& p, const CommandText&) {
  const host::ActiveFile& f = host::activeFile();
  std::vector<int32_t> vars;
  int64_t limit = -1;
  if (p.acceptKeyword("VARIABLES")) p.acceptEquals();
  if (!p.atEnd() && !p.atSlash()) vars = p.readVariables(f.dict, false);
  while (p.acceptSymbol(host::kCodeSlash)) {
    if (p.acceptKeyword("LIMIT")) {
      p.acceptEquals();
      limit = p.readInteger("LIMIT", 0, 2147483647);
    } else if (p.acceptKeyword("VARIABLES")) {
      p.acceptEquals();
      vars = p.readVariables(f.dict, false);
    } else {
      p.fail(813);
    }
  }
  p.expectEnd();
  if (vars.empty()) vars = allVariables(f.dict);
  const std::vector<int64_t> rows = rowsToShow(f, limit);
  const int64_t available = f.selection.active() ? f.selection.count : f.caseCount();
  const size_t caseWidth = std::max<size_t>(4, std::to_string(std::max<int64_t>(f.caseCount(), 1)).size());
  const size_t room = pageWidth() > caseWidth + 2 ? pageWidth() - caseWidth - 2 : 1;
  std::vector<size_t> widths;
  for (int32_t v : vars) widths.push_back(columnWidth(f, v, rows, room));
  selectionLine(f);
  // Variables are shown in blocks that fit the page width, each block over all cases.
  size_t first = 0;
  while (first < vars.size()) {
    size_t used = caseWidth, last = first;
    while (last < vars.size() && (last == first || used + 2 + widths[last] <= pageWidth()))
      used += 2 + widths[last++];
    std::string head = padLeft("Case", caseWidth);
    for (size_t i = first; i < last; ++i) {
      const host::Variable& var = f.dict.at(vars[i]);
      head += "  " + (var.isString() ? padRight(var.name, widths[i]) : padLeft(var.name, widths[i]));
    }
    host::listing().blankLines(1);
    host::listing().line(head);
    for (int64_t r : rows) {
      host::throwIfInterrupted();
      const host::Cell8* row = f.row(r);
      // A string longer than its column goes on in the same column of the lines below.
      std::vector<std::vector<std::string>> cells;
      size_t lines = 1;
      for (size_t i = first; i < last; ++i) {
        std::string value = editValue(f.dict.at(vars[i]), row, vars[i]);
        cells.push_back(value.size() > widths[i] ? wrapWords(value, widths[i]) : std::vector<std::string>{value});
        lines = std::max(lines, cells.back().size());
      }
      for (size_t k = 0; k < lines; ++k) {
        std::string line = padLeft(k == 0 ? std::to_string(r + 1) : "", caseWidth);
        for (size_t i = first; i < last; ++i) {
          const std::vector<std::string>& parts = cells[i - first];
          std::string part = k < parts.size() ? parts[k] : "";
          line += "  " + (f.dict.at(vars[i]).isString() ? padRight(part, widths[i]) : padLeft(part, widths[i]));
        }
        size_t end = line.find_last_not_of(' ');
        host::listing().line(end == std::string::npos ? "" : line.substr(0, end + 1));
      }
    }
    first = last;
  }
  host::listing().blankLines(1);
  host::listing().line("Cases shown: " + std::to_string(rows.size()) + " of " + std::to_string(available) +
                       (f.selection.active() ? " selected." : "."));
}

void runDescribe(CommandParser& p, const CommandText&) {
  const host::ActiveFile& f = host::activeFile();
  std::vector<int32_t> vars;
  std::vector<Token> places;
  if (p.acceptKeyword("VARIABLES")) p.acceptEquals();
  if (!p.atEnd()) vars = p.readVariables(f.dict, false, &places);
  p.expectEnd();
  if (vars.empty()) vars = allVariables(f.dict);
  std::vector<std::string> leftOut;
  vars = numericForDescribe(p, f.dict, vars, places, leftOut);
  const bool include = host::settings().userMissingInclude;
  const int32_t wv = f.weightVar;
  auto weightOf = [&](int64_t c, const host::Cell8* row) -> double {
    if (!f.isSelected(c)) return 0.0;
    if (wv == 0) return 1.0;
    double w = row[wv - 1].d;
    return (w == host::kSysmis || host::isMissingValue(f.dict.at(wv), row[wv - 1], include) || w <= 0) ? 0.0 : w;
  };
  selectionLine(f);
  host::listing().blankLines(1);
  host::listing().line("Variable           N        Mean     Std Dev     Minimum     Maximum  Label");
  constexpr size_t kLabelColumn = 68;  // characters before a label beside the figures
  constexpr size_t kLabelIndent = 10;  // a label below them
  for (int32_t v : vars) {
    host::throwIfInterrupted();
    const host::Variable& var = f.dict.at(v);
    double n = 0, lo = HUGE_VAL, hi = -HUGE_VAL;
    auto eachValue = [&](auto use) {
      for (int64_t c = 0; c < f.caseCount(); ++c) {
        const host::Cell8* row = f.row(c);
        double w = weightOf(c, row);
        if (w > 0 && !host::isMissingValue(var, row[v - 1], include)) use(w, row[v - 1].d);
      }
    };
    eachValue([&](double w, double x) {
      n += w;
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    });
    // Values beyond about 1e150 are summed divided by a power of two, so that their squares
    // cannot overflow while the mean and deviation themselves can be shown.
    const double largest = std::max(std::fabs(lo), std::fabs(hi));
    const double scale = n > 0 && largest > 0x1p500 ? std::ldexp(1.0, std::ilogb(largest)) : 1.0;
    double sum = 0;
    eachValue([&](double w, double x) { sum += w * (x / scale); });
    double mean = n > 0 ? sum / n : host::kSysmis;
    double ss = 0;
    if (n > 0) eachValue([&](double w, double x) { ss += w * (x / scale - mean) * (x / scale - mean); });
    double sd = n > 1 ? std::sqrt(ss / (n - 1)) * scale : host::kSysmis;
    if (n > 0) mean *= scale;
    if (n == 0) lo = hi = host::kSysmis;
    std::string line = padRight(var.name, 8) + padLeft(fixedNumber(n, 10, n == std::floor(n) ? 0 : 2), 10);
    for (double x : {mean, sd, lo, hi}) line += padLeft(fixedNumber(x, 11, 3), 12);
    // A label that does not fit beside the figures goes on the lines below them, never cut.
    const size_t room = pageWidth() - kLabelColumn;
    if (var.label.size() <= room) {
      host::listing().line(var.label.empty() ? line : line + "  " + var.label);
      continue;
    }
    host::listing().line(line);
    for (const std::string& l : wrapWords(var.label, pageWidth() - kLabelIndent))
      host::listing().line(std::string(kLabelIndent, ' ') + l);
  }
  if (!leftOut.empty()) {
    std::string names;
    for (const std::string& n : leftOut) names += (names.empty() ? "" : ", ") + n;
    host::listing().blankLines(1);
    std::string text = std::string(leftOut.size() == 1 ? "String variable" : "String variables") +
                       " not described: " + names + ".";
    for (const std::string& l : wrapWords(text, pageWidth())) host::listing().line(l);
  }
}

}  // namespace velk
