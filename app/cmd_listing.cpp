// Listings of the active file: SHOWCASES (the values of chosen variables, case by case) and
// DESCRIBE (count, mean, standard deviation, minimum and maximum of numeric variables).
#include <algorithm>
#include <cmath>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/session.h"
#include "host_commands.h"
#include "value_format.h"

namespace velk {
namespace {

// Prints the active file's data as text: one command lists values case by case, the other prints a
// line of statistics per variable. Both parse the whole command before they print, fall back to
// allVariables() when no variable was named, and read a cell as row[v - 1], because variable
// indices start at 1 and cells at 0. Headings and cells take their width from the same
// columnWidth(), so that the case listing lines up. The statistics come from repeated passes over
// the cases with one shared filter for weights and missing values, and a result that cannot be
// computed is carried as kSysmis.
constexpr size_t kMaxShownStringWidth = 40;

std::string padLeft(const std::string& s, size_t w) { return s.size() >= w ? s : std::string(w - s.size(), ' ') + s; }
std::string padRight(const std::string& s, size_t w) { return s.size() >= w ? s : s + std::string(w - s.size(), ' '); }

// Continuation entries are left out, so the indices returned can have gaps.
std::vector<int32_t> allVariables(const host::Dictionary& d, bool numericOnly) {
  std::vector<int32_t> out;
  for (int32_t v = 1; v <= d.size(); ++v)
    if (!d.at(v).isContinuation() && !(numericOnly && d.at(v).isString())) out.push_back(v);
  return out;
}

// The name sets the least width, so that a heading is not wider than its column: INCOME with a
// print width of 4 gets 6. A numeric format without a positive width counts as 8.
size_t columnWidth(const host::Variable& var) {
  if (var.isString()) return std::max(var.name.size(), std::min<size_t>(var.width, kMaxShownStringWidth));
  int32_t type = 0, w = 0, d = 0;
  host::DIFDEC(var.prtfmt, type, w, d);
  return std::max<size_t>(var.name.size(), w > 0 ? static_cast<size_t>(w) : 8);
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
  if (vars.empty()) vars = allVariables(f.dict, false);
  int64_t cases = limit < 0 ? f.caseCount() : std::min(limit, f.caseCount());
  const size_t caseWidth = std::max<size_t>(4, std::to_string(std::max<int64_t>(cases, 1)).size());
  const size_t pageWidth = static_cast<size_t>(host::settings().pageWidth);
  // Variables are shown in blocks that fit the page width, each block over all cases.
  size_t first = 0;
  while (first < vars.size()) {
    size_t used = caseWidth, last = first;
    // The test last == first takes a variable even when it is wider than the page; without it the
    // block would stay empty and the outer loop would not end. With a page of 80, a case column of
    // 4 and columns of 8, seven variables fit: 4 + 7 * 10 = 74, while an eighth would need 84.
    while (last < vars.size() && (last == first || used + 2 + columnWidth(f.dict.at(vars[last])) <= pageWidth))
      used += 2 + columnWidth(f.dict.at(vars[last++]));
    std::string head = padLeft("Case", caseWidth);
    for (size_t i = first; i < last; ++i) {
      const host::Variable& var = f.dict.at(vars[i]);
      size_t w = columnWidth(var);
      head += "  " + (var.isString() ? padRight(var.name, w) : padLeft(var.name, w));
    }
    host::listing().blankLines(1);
    host::listing().line(head);
    for (int64_t c = 0; c < cases; ++c) {
      host::throwIfInterrupted();
      const host::Cell8* row = f.row(c);
      std::string line = padLeft(std::to_string(c + 1), caseWidth);
      for (size_t i = first; i < last; ++i) {
        const host::Variable& var = f.dict.at(vars[i]);
        size_t w = columnWidth(var);
        std::string value = editValue(var, row, vars[i]).substr(0, kMaxShownStringWidth);
        line += "  " + (var.isString() ? padRight(value, w) : padLeft(value, w));
      }
      host::listing().line(line);
    }
    first = last;
  }
  host::listing().blankLines(1);
  host::listing().line("Cases shown: " + std::to_string(cases) + " of " + std::to_string(f.caseCount()) + ".");
}

void runDescribe(CommandParser& p, const CommandText&) {
  const host::ActiveFile& f = host::activeFile();
  std::vector<int32_t> vars;
  if (p.acceptKeyword("VARIABLES")) p.acceptEquals();
  if (!p.atEnd()) vars = p.readVariables(f.dict, true);
  p.expectEnd();
  if (vars.empty()) vars = allVariables(f.dict, true);
  const bool include = host::settings().userMissingInclude;
  const int32_t wv = f.weightVar;
  // Gives 1 when no weight variable is set and 0 for a missing, zero or negative weight;
  // eachValue() then passes over that case.
  auto weightOf = [&](const host::Cell8* row) -> double {
    if (wv == 0) return 1.0;
    double w = row[wv - 1].d;
    return (w == host::kSysmis || host::isMissingValue(f.dict.at(wv), row[wv - 1], include) || w <= 0) ? 0.0 : w;
  };
  host::listing().blankLines(1);
  host::listing().line("Variable           N        Mean     Std Dev     Minimum     Maximum  Label");
  for (int32_t v : vars) {
    host::throwIfInterrupted();
    const host::Variable& var = f.dict.at(v);
    double n = 0, lo = HUGE_VAL, hi = -HUGE_VAL;
    auto eachValue = [&](auto use) {
      for (int64_t c = 0; c < f.caseCount(); ++c) {
        const host::Cell8* row = f.row(c);
        double w = weightOf(row);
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
    // A largest value of 1e200 gives a scale of 2^664, so that x / scale stays below 2 in
    // magnitude. The n > 0 test keeps the infinities that lo and hi start with away from ilogb().
    const double scale = n > 0 && largest > 0x1p500 ? std::ldexp(1.0, std::ilogb(largest)) : 1.0;
    double sum = 0;
    eachValue([&](double w, double x) { sum += w * (x / scale); });
    double mean = n > 0 ? sum / n : host::kSysmis;
    double ss = 0;
    if (n > 0) eachValue([&](double w, double x) { ss += w * (x / scale - mean) * (x / scale - mean); });
    // The divisor is the sum of weights less one, so an n of 1 or less has no deviation.
    // Unweighted values 2, 4 and 6 give mean 4, ss 8 and deviation 2.
    double sd = n > 1 ? std::sqrt(ss / (n - 1)) * scale : host::kSysmis;
    // The mean has to stay in scaled units until ss has been summed with it.
    if (n > 0) mean *= scale;
    if (n == 0) lo = hi = host::kSysmis;
    std::string line = padRight(var.name, 8) + padLeft(fixedNumber(n, 10, n == std::floor(n) ? 0 : 2), 10);
    for (double x : {mean, sd, lo, hi}) line += padLeft(fixedNumber(x, 11, 3), 12);
    if (!var.label.empty()) line += "  " + var.label;
    host::listing().line(line.substr(0, static_cast<size_t>(host::settings().pageWidth)));
  }
}

}  // namespace velk
