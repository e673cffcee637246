// Row printers of the logistic procedure.
#include "host/rowprint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/blocks.h"
#include "host/listing.h"
#include "text/numberforms.h"
#include "core/textfield.h"

namespace host {
namespace {

using detail::fieldOf;

// Builds print lines out of texts and numbers and passes each finished line to the listing.
// Free-standing values go through shortReal, while table values go through rowValue, which turns
// to exponent form when a flagged nonzero value would show no digit from 1 to 9. The table
// printers share tableRow, which composes the line in the caller's own buffer; the other printers
// build a string of their own. PUTFMT, PUTRIT and CHWRPC print nothing: they choose a column
// format, right-justify a text and split a text into lines for callers to use.
bool printsAsZero(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return c >= '1' && c <= '9'; });
}

// A double in its short free form: 4 decimals with trailing zeros and a bare point dropped;
// exponent form (4 mantissa decimals, trailing zeros dropped) only for tiny or huge values.
std::string shortReal(double d) {
  if (d == kSysmis) return ".";
  double mag = std::fabs(d);
  const char point = detail::decimalPoint();
  // Zero is kept out of the exponent form by mag > 0 and ends up as "0" below. The value 0.0001
  // still takes the fixed form, being the smallest that four decimals can show.
  if ((mag > 0 && mag < 1.0e-4) || mag >= 1.0e15) {
    // A form such as 1.2345E-05 fills 10 places; a negative value gets one more for its sign, so
    // both keep the same mantissa digits.
    std::string s = detail::exponentForm(d, d < 0 ? 11 : 10);
    // The exponent is split off first because only mantissa zeros may go: 1.5000E+20 becomes
    // 1.5E+20, and the zero of the exponent stays.
    std::string tail = s.substr(s.find('E'));
    std::string mantissa = s.substr(0, s.find('E'));
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == point) mantissa.pop_back();
    return mantissa + tail;
  }
  // With four decimals always present, the zero stripping stops at the point at the latest, so
  // 100.0000 becomes 100 and not 1.
  std::string s = detail::fixedForm(d, 4, 40);
  while (s.back() == '0') s.pop_back();
  if (s.back() == point) s.pop_back();
  if (s.empty() || s == "-") return "0";  // ".0000" after its leading zero was dropped
  if (s[0] == point) s.insert(0, "0");
  if (s.starts_with(std::string("-") + point)) s.insert(1, "0");
  return s;
}

// Places s into line from column (1-based), widening the line with blanks as needed.
void placeAt(std::string& line, int32_t column, std::string_view s) {
  // Characters that would fall left of column 1 are cut off: "abcd" at column -1 loses two and
  // "cd" lands in column 1. The 64-bit subtraction keeps an extreme negative column from
  // overflowing.
  if (column < 1) {
    size_t skip = std::min(s.size(), static_cast<size_t>(1 - int64_t(column)));
    s.remove_prefix(skip);
    column = 1;
  }
  size_t at = static_cast<size_t>(column) - 1;
  // The line only grows here and never shrinks, so a later piece overwrites what it overlaps and
  // leaves the rest of the line standing.
  if (line.size() < at + s.size()) line.resize(at + s.size(), ' ');
  line.replace(at, s.size(), s);
}

// The value edited for a table row; `exponentWhenHidden` is the per-value option of PUTIRS.
std::string rowValue(double v, int32_t width, int32_t decimals, bool exponentWhenHidden) {
  // A true zero is excluded so that it prints as zero. A value such as 0.00003 at 2 decimals would
  // show only zeros and goes to the exponent form instead; if that comes back empty, asterisks
  // fill the width.
  if (exponentWhenHidden && v != kSysmis && v != 0 && std::isfinite(v)) {
    std::string fixed = detail::fixedForm(v, std::max(decimals, 0), width);
    if (fixed.empty() || printsAsZero(fixed)) {
      std::string e = detail::exponentForm(v, width);
      return e.empty() ? std::string(static_cast<size_t>(width), '*')
                       : detail::rightJustify(e, width);
    }
  }
  return detail::editReal(v, width, decimals, 0.0);
}

// The shared body of PUTQRW, PUTIRW and PUTIRS.
void tableRow(std::span<char> line, int32_t length, std::string_view label, int32_t labelLength,
              int32_t labelColumn, int32_t n, const double* values, const int32_t* widths,
              const int32_t* decimals, const int32_t* stops, const bool* flags,
              const char* service) {
  // The caller's buffer is blanked up to length first, since it may still hold the previous row.
  std::span<char> body = fieldOf(line, 1, length, service);
  std::fill(body.begin(), body.end(), ' ');
  detail::putField(line, labelColumn, fieldOf(label, 1, labelLength, service), service);
  for (int32_t i = 0; i < n; ++i) {
    // A width of zero or less leaves the column out; the other columns keep their places because
    // each has its own stop.
    if (widths[i] <= 0) continue;
    std::string v = rowValue(values[i], widths[i], decimals[i], flags && flags[i]);
    // A stop is the column just after its field: with stop 30 and width 8 the value fills columns
    // 22 to 29.
    detail::putField(line, stops[i] - widths[i], v, service);
  }
  listing().line(std::string_view(body.data(), body.size()));
}

}  // namespace

// Each flag tells whether the number after its text is printed. Nothing is put between the parts,
// so any spacing must come from the texts.
void PUT2SI(std::string_view t1, int32_t l1, bool f1, int32_t i1, std::string_view t2, int32_t l2,
            bool f2, int32_t i2) {
  std::string s(fieldOf(t1, 1, l1, "PUT2SI"));
  if (f1) s += std::to_string(i1);
  s += fieldOf(t2, 1, l2, "PUT2SI");
  if (f2) s += std::to_string(i2);
  listing().line(s);
}

void PUT2SR(std::string_view t1, int32_t l1, bool f1, double d1, std::string_view t2,
            int32_t l2, bool f2, double d2) {
  std::string s(fieldOf(t1, 1, l1, "PUT2SR"));
  if (f1) s += shortReal(d1);
  s += fieldOf(t2, 1, l2, "PUT2SR");
  if (f2) s += shortReal(d2);
  listing().line(s);
}

void PUT3S(std::string_view t1, int32_t l1, std::string_view t2, int32_t l2, std::string_view t3,
           int32_t l3) {
  std::string s(fieldOf(t1, 1, l1, "PUT3S"));
  s += fieldOf(t2, 1, l2, "PUT3S");
  s += fieldOf(t3, 1, l3, "PUT3S");
  listing().line(s);
}

// Places three texts at their own columns. Gaps are filled with blanks, and where texts overlap
// the later one wins.
void PUT3SA(std::string_view t1, int32_t l1, int32_t c1, int32_t, std::string_view t2,
            int32_t l2, int32_t c2, int32_t, std::string_view t3, int32_t l3, int32_t c3,
            int32_t) {
  std::string s;
  placeAt(s, c1, fieldOf(t1, 1, l1, "PUT3SA"));
  placeAt(s, c2, fieldOf(t2, 1, l2, "PUT3SA"));
  placeAt(s, c3, fieldOf(t3, 1, l3, "PUT3SA"));
  // The line is cut at the page width; the max turns a negative width into an empty line instead
  // of a huge size.
  if (static_cast<int32_t>(s.size()) > CMNGLB.pagewidth)
    s.resize(static_cast<size_t>(std::max(CMNGLB.pagewidth, 0)));
  listing().line(s);
}

void PUTQRQ(std::string_view prefix, int32_t prefixLength, int32_t n, const double* values,
            const int32_t* widths, const int32_t* decimals, std::string_view symbol,
            int32_t symbolLength, int32_t column) {
  std::string s(fieldOf(prefix, 1, prefixLength, "PUTQRQ"));
  for (int32_t i = 0; i < n; ++i) {
    // Value fields start every 9 columns from column 21, so the third one (i = 2) starts at 39.
    int32_t start = 21 + 9 * i;
    if (widths[i] <= 0) continue;
    // A value whose field covers the symbol's column is dropped whole: with width 8 the second
    // field spans 30 to 37, so a symbol in column 33 replaces that value.
    if (column >= start && column < start + widths[i]) continue;  // the symbol goes here
    placeAt(s, start, detail::editReal(values[i], widths[i], decimals[i], 0.0));
  }
  placeAt(s, column, fieldOf(symbol, 1, symbolLength, "PUTQRQ"));
  listing().line(s);
}

void PUTQRW(std::span<char> line, int32_t length, std::string_view label, int32_t labelLength,
            int32_t, int32_t n, const double* values, const int32_t* widths,
            const int32_t* decimals, const int32_t* stops, bool) {
  tableRow(line, length, label, labelLength, 1, n, values, widths, decimals, stops, nullptr,
           "PUTQRW");
}

void PUTIRW(std::span<char> line, int32_t length, std::string_view label, int32_t labelLength,
            int32_t labelColumn, int32_t n, const double* values, const int32_t* widths,
            const int32_t* decimals, const int32_t* stops, bool) {
  tableRow(line, length, label, labelLength, labelColumn, n, values, widths, decimals, stops,
           nullptr, "PUTIRW");
}

// Alone among the three table printers, this one passes flags, which permit the exponent form
// value by value.
void PUTIRS(std::span<char> line, int32_t length, std::string_view label, int32_t labelLength,
            int32_t labelColumn, int32_t n, const double* values, const int32_t* widths,
            const int32_t* decimals, const int32_t* stops, const bool* flags) {
  tableRow(line, length, label, labelLength, labelColumn, n, values, widths, decimals, stops,
           flags, "PUTIRS");
}

// Picks one format for a whole column: decimals from the smallest nonzero magnitude, width from
// the largest. With 0.25 and 12.5 that gives 4 decimals and width 7. A column without usable
// values gets 0 decimals and width 1.
void PUTFMT(const double* column, int32_t n, int32_t& width, int32_t& decimals) {
  constexpr int32_t kMaxWidth = 12, kMaxDecimals = 5, kSignificant = 4;
  double largest = 0, smallest = 0;
  bool negative = false;
  for (int32_t i = 0; i < n; ++i) {
    double v = column[i];
    if (v == kSysmis || !std::isfinite(v)) continue;
    double mag = std::fabs(v);
    negative = negative || v < 0;
    largest = std::max(largest, mag);
    if (mag > 0 && (smallest == 0 || mag < smallest)) smallest = mag;
  }
  decimals = 0;
  if (smallest > 0) {
    // Counts the digits before the point, going negative for small values: 123.4 gives 3 and so 1
    // decimal, while 0.002 gives -2 and so 6 decimals, clamped to 5.
    int32_t leading = static_cast<int32_t>(std::floor(std::log10(smallest))) + 1;
    decimals = std::clamp(kSignificant - leading, 0, kMaxDecimals);
  }
  auto widthFor = [&](int32_t d) {
    // Integer digits of the largest magnitude as it rounds at d decimals.
    double rounded = std::round(largest * std::pow(10.0, d)) / std::pow(10.0, d);
    // Rounding comes first because it can add a digit: 99.996 at 2 decimals becomes 100.00 and
    // needs three integer digits.
    int32_t digits = rounded >= 1 ? static_cast<int32_t>(std::floor(std::log10(rounded))) + 1 : 1;
    return digits + (negative ? 1 : 0) + (d > 0 ? d + 1 : 0);
  };
  while (decimals > 0 && widthFor(decimals) > kMaxWidth) --decimals;
  width = std::min(widthFor(decimals), kMaxWidth);
}

// The position is the column of the last character: a text of 5 characters at position 20 starts
// in column 16. Trailing blanks are dropped first so that they do not shift it.
void PUTRIT(std::string_view text, int32_t length, std::span<char> line, int32_t position) {
  std::string_view t = detail::trimRight(fieldOf(text, 1, length, "PUTRIT"));
  detail::putField(line, position - static_cast<int32_t>(t.size()) + 1, t, "PUTRIT");
}

// Returns the lines as 1-based inclusive start and end positions in text. "alpha beta gamma" at
// width 10 gives 1 to 10 and 12 to 16. Text left over after maxLines lines is not reported.
void CHWRPC(std::string_view text, int32_t first, int32_t last, int32_t width, int32_t maxLines,
            int32_t* starts, int32_t* ends, int32_t& count) {
  count = 0;
  if (width <= 0) return;
  std::string_view t = fieldOf(text, 1, last, "CHWRPC");
  // From here on last is the length of the view actually obtained, which keeps at() within it.
  last = static_cast<int32_t>(t.size());
  auto at = [&](int32_t p) { return t[static_cast<size_t>(p) - 1]; };
  int32_t pos = std::max(first, 1);
  while (count < maxLines) {
    while (pos <= last && at(pos) == ' ') ++pos;
    if (pos > last) break;
    int32_t end, next;
    if (last - pos + 1 <= width) {
      end = last;
      next = last + 1;
    } else {
      // The last blank that leaves the line within the width (a blank just after a full line
      // counts), else the word is cut.
      int32_t blank = pos + width;
      while (blank > pos && at(blank) != ' ') --blank;
      if (blank > pos) {
        end = blank - 1;
        next = blank + 1;
      } else {
        // A word longer than the width is cut, and the next line starts right behind the cut so
        // that no character is lost.
        end = pos + width - 1;
        next = end + 1;
      }
    }
    while (end > pos && at(end) == ' ') --end;
    starts[count] = pos;
    ends[count] = end;
    ++count;
    pos = next;
  }
}

}  // namespace host
