// The output-line builder: appends that cut at the field's end and keep the count in the
// line's first character.
#include "coxreg/shared/output_line.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "host/blocks.h"
#include "host/editing.h"
#include "host/listing.h"

namespace velkreg {

namespace {

// Builds a listing line inside a caller's character field by appending pieces behind a cursor,
// then hands it to the listing. The cursor is the count in the first character, so with count c
// the text fills 1-based positions 2 to c + 1 and the next piece starts at c + 2. Numbers are
// first edited into a local buffer and then appended as text. A line must be started before its
// first append, since the count is read from the field itself.
int32_t fieldLength(std::span<const char> line) { return static_cast<int32_t>(line.size()); }

void setCount(std::span<char> line, int32_t c) {
  line[0] = static_cast<char>(static_cast<unsigned char>(c));
}

// Writes text into positions from..n (1-based), cut at the end and blank-padded.
void writeFrom(std::span<char> line, int32_t from, std::string_view text) {
  const int32_t n = fieldLength(line);
  for (int32_t p = from; p <= n; ++p) {
    const size_t k = static_cast<size_t>(p - from);
    line[static_cast<size_t>(p - 1)] = k < text.size() ? text[k] : ' ';
  }
}

// Edited numbers are searched for this character rather than a fixed '.', so trimming follows the
// host's current setting.
char decimalPoint() { return static_cast<char>(host::CMNLOC.cells[0] & 0xff); }

}  // namespace

int32_t LineCount(std::span<const char> line) {
  // Read as unsigned, because a count above 127 would come out negative where char is signed.
  return line.empty() ? 0 : static_cast<unsigned char>(line[0]);
}

std::string_view LineText(std::span<const char> line) {
  const int32_t c = std::min(LineCount(line), fieldLength(line) - 1);
  return c <= 0 ? std::string_view() : std::string_view(line.data() + 1, static_cast<size_t>(c));
}

void LineStart(std::span<char> line) { setCount(line, 0); }

void LineAppendLine(std::span<char> line, std::span<const char> second) {
  const int32_t n = fieldLength(line);
  const int32_t c = LineCount(line);
  const std::string_view text =
      second.size() > 1 ? std::string_view(second.data() + 1, second.size() - 1)
                        : std::string_view();
  writeFrom(line, c + 2, text);
  // Only the second line's count moves the cursor; characters behind its own cursor are not
  // counted and the next append overwrites them.
  setCount(line, std::min(n - 1, c + LineCount(second)));
}

void LineAppendText(std::span<char> line, std::string_view text) {
  const int32_t n = fieldLength(line);
  const int32_t c = LineCount(line);
  if (n < c + 2) return;
  writeFrom(line, c + 2, text);
  // With n = 10 and c = 7, a text of 5 characters fills positions 9 and 10 and the count stops at
  // 9.
  setCount(line, static_cast<int32_t>(std::min<int64_t>(n - 1, int64_t(c) + int64_t(text.size()))));
}

void LineAppendName(std::span<char> line, std::string_view source, int32_t start,
                    int32_t maximum) {
  const int32_t n = fieldLength(line);
  const int32_t c = LineCount(line);
  const int32_t e = std::min(maximum, n - c - 1);
  if (e <= 0 || start < 1) return;
  int32_t moved = 0;
  host::CHMVNC(source, start, line, c + 2, e, moved);
  setCount(line, c + moved);
}

void LineAppendFill(std::span<char> line, int32_t k, std::string_view pattern) {
  const int32_t n = fieldLength(line);
  const int32_t c = LineCount(line);
  // The 1-based position of the last fill character: c = 8 and k = 3 give 12, so positions 10 to
  // 12 are filled and the count becomes 11. A k of zero or less ends at or before c + 1 and
  // returns, which is what LineFillToColumn relies on.
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(n, int64_t(c) + k + 1));
  if (c + 1 >= end) return;
  const bool blank =
      pattern.empty() || std::all_of(pattern.begin(), pattern.end(), [](char ch) { return ch == ' '; });
  for (int32_t p = c + 2; p <= end; ++p) {
    line[static_cast<size_t>(p - 1)] =
        blank ? ' ' : pattern[static_cast<size_t>(p - c - 2) % pattern.size()];
  }
  setCount(line, end - 1);
}

void LineFillToColumn(std::span<char> line, int32_t column, std::string_view pattern) {
  LineAppendFill(line, column - LineCount(line), pattern);
}

void LineAppendInteger(std::span<char> line, int32_t value, int32_t width) {
  std::array<char, 50> buffer;
  buffer.fill(' ');
  if (width > 0) {
    const int32_t w = std::min(width, 50);
    int32_t status = 0;
    host::ENCDIC(value, buffer, 1, w, status);
    LineAppendText(line, std::string_view(buffer.data(), static_cast<size_t>(w)));
  } else {
    int32_t length = 0;
    host::ENCODL(value, buffer, 1, length);
    LineAppendText(line, std::string_view(buffer.data(), static_cast<size_t>(length)));
  }
}

void LineAppendReal(std::span<char> line, double value, int32_t width, int32_t decimals,
                    double limit) {
  std::array<char, 25> buffer;
  buffer.fill(' ');
  if (width > 0) {
    const int32_t w = std::min(width, 25);
    host::ENCDCC(value, buffer, 1, w, decimals, limit);
    LineAppendText(line, std::string_view(buffer.data(), static_cast<size_t>(w)));
    return;
  }
  // Free form: edit with the requested decimals when the value is large enough for them and
  // small enough to fit, else without decimals in a wider field (which may take an exponent).
  const double a = std::fabs(value);
  int32_t base = 5;
  int32_t d = 0;
  // With 4 decimals, 12.5 lies below 9999.5 and is edited with d = 4 in width 5, while 20000 gets
  // d = 0 in width 9. A negative value gets one more position.
  if (!(limit > a) && std::pow(10.0, decimals) - 0.5 > a) {
    base = 1;
    d = decimals;
  }
  if (value < 0.0) base += 1;
  const int32_t w = std::max(1, std::min(21, decimals + base));
  host::ENCDCC(value, buffer, 1, w, d, limit);
  const std::string_view field(buffer.data(), static_cast<size_t>(w));
  const size_t first = std::min(field.find_first_not_of(' '), field.size());
  const char point = decimalPoint();
  auto append = [&](size_t from, size_t to) {  // 0-based, inclusive
    if (to + 1 > from) LineAppendText(line, field.substr(from, to + 1 - from));
  };
  // Without a decimal point the zeros are significant: trimming would turn 100 into 1. An
  // all-blank field appends nothing here.
  if (field.find(point) == std::string_view::npos) {
    append(first, static_cast<size_t>(w - 1));
    return;
  }
  auto lastNonZero = [&](int32_t upto) {  // 0-based index of the last non-'0' in 0..upto
    int32_t p = upto;
    while (p >= 0 && field[static_cast<size_t>(p)] == '0') --p;
    return p;
  };
  // A four-character exponent is kept whole and only the digits ahead of it are trimmed:
  // "1.2500E+05" becomes "1.25" and then "E+05".
  if (w >= 4 && std::string_view("Ee+-").find(field[static_cast<size_t>(w - 4)]) !=
                    std::string_view::npos) {
    int32_t p = lastNonZero(w - 5);
    if (p >= 0 && field[static_cast<size_t>(p)] == point) --p;
    if (p >= static_cast<int32_t>(first)) append(first, static_cast<size_t>(p));
    append(static_cast<size_t>(w - 4), static_cast<size_t>(w - 1));
    return;
  }
  // "2.5000" becomes "2.5" and "3.000" becomes "3". For ".0000" nothing is left after the point is
  // dropped, so a single "0" is written.
  int32_t p = lastNonZero(w - 1);
  if (p >= 0 && field[static_cast<size_t>(p)] == point) --p;
  if (p >= static_cast<int32_t>(first)) {
    append(first, static_cast<size_t>(p));
  } else {
    LineAppendText(line, "0");
  }
}

void LineTrim(std::span<char> line) {
  const int32_t c = LineCount(line);
  if (c <= 0) return;
  // The search starts at position 2 because the count character itself equals a blank when the
  // count is 32.
  setCount(line, host::ICHWDC(std::string_view(line.data(), line.size()), 2, c + 1, 32));
}

void LineEmit(int32_t a1, int32_t a2, std::span<const char> line) {
  const std::string_view text = line.size() > 1
                                    ? std::string_view(line.data() + 1, line.size() - 1)
                                    : std::string_view();
  host::DSPLST(a1, a2, text, std::min(LineCount(line), static_cast<int32_t>(text.size())));
}

}  // namespace velkreg
