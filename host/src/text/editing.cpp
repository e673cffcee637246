// Number editing: values into fixed fields of text.
#include "host/editing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/blocks.h"
#include "text/numberforms.h"
#include "core/textfield.h"

namespace host {
namespace {

// printf into a std::string.
template <typename... Args>
std::string format(const char* fmt, Args... args) {
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, fmt, args...);
  return std::string(buf, static_cast<size_t>(std::clamp(n, 0, int(sizeof buf) - 1)));
}

bool allDigitsZero(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return c >= '1' && c <= '9'; });
}

std::string integerText(int32_t value) { return std::to_string(value); }

// The shortest decimal text that reads back as v (v >= 0), in fixed or exponent notation.
std::string shortestText(double v, std::chars_format form) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, form);
  return std::string(buf, r.ptr);
}

// Rounds a plain decimal "ddd.ddd" to d decimals, half away from zero. The digits are those
// users see (the shortest text of the value), so 2.5 and 0.125 round up as written, although
// printf would round them to even.
std::string roundDecimals(std::string s, int32_t d) {
  size_t point = s.find('.');
  if (point == std::string::npos) {
    point = s.size();
    s += '.';
  }
  size_t have = s.size() - point - 1, want = static_cast<size_t>(d);
  if (have <= want) {
    s.append(want - have, '0');
  } else {
    bool up = s[point + 1 + want] >= '5';
    s.resize(point + 1 + want);
    for (size_t i = s.size(); up && i-- > 0;) {
      if (s[i] == '.') continue;
      up = s[i] == '9';
      s[i] = up ? '0' : static_cast<char>(s[i] + 1);
    }
    if (up) s.insert(0, "1");
  }
  if (want == 0) s.pop_back();
  return s;
}

}  // namespace

namespace detail {

std::string rightJustify(std::string_view s, int32_t width) {
  return std::string(static_cast<size_t>(width) - s.size(), ' ') + std::string(s);
}

std::string fixedForm(double v, int32_t d, int32_t width) {
  std::string s = roundDecimals(shortestText(std::fabs(v), std::chars_format::fixed), d);
  if (v < 0 && !allDigitsZero(s)) s.insert(0, "-");  // never "-0.000"
  if (static_cast<int32_t>(s.size()) > width && d > 0) {
    size_t zero = s[0] == '-' ? 1 : 0;
    if (s.compare(zero, 2, "0.") == 0) s.erase(zero, 1);
  }
  if (static_cast<int32_t>(s.size()) > width) return {};
  if (d > 0) s[s.find('.')] = decimalPoint();
  return s;
}

// A mantissa with as many decimals as fit (at most 16), then E, the exponent's sign and two
// digits, or three for |exponent| >= 100.
std::string exponentForm(double v, int32_t width) {
  const std::string shortest = shortestText(std::fabs(v), std::chars_format::scientific);
  const size_t e = shortest.find('e');
  const int exponent = std::atoi(shortest.c_str() + e + 1);
  for (int32_t m = 16; m >= 0; --m) {
    std::string mantissa = roundDecimals(shortest.substr(0, e), m);
    int shown = exponent;
    if (mantissa.compare(0, 2, "10") == 0) {  // 9.99 rounded up to 10.0: one more power of ten
      mantissa = roundDecimals("1", m);
      ++shown;
    }
    if (m > 0) mantissa[1] = decimalPoint();
    std::string s = (v < 0 ? "-" : "") + mantissa + format("E%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
    if (static_cast<int32_t>(s.size()) <= width) return s;
  }
  return {};
}

std::string editReal(double value, int32_t width, int32_t decimals, double limit) {
  if (value == kSysmis) return rightJustify(".", width);
  if (!std::isfinite(value)) return std::string(static_cast<size_t>(width), '*');
  double mag = std::fabs(value);
  std::string s;
  if (!(mag > 0 && mag < limit)) {
    for (int32_t d = std::clamp(decimals, 0, 40); d >= 0 && s.empty(); --d)
      s = fixedForm(value, d, width);
  }
  if (s.empty() && mag > 0) s = exponentForm(value, width);
  if (s.empty()) return std::string(static_cast<size_t>(width), '*');
  return rightJustify(s, width);
}

}  // namespace detail

using detail::putField;
using detail::rightJustify;

void ENCDCC(double value, std::span<char> line, int32_t column, int32_t width, int32_t decimals,
            double limit) {
  if (width <= 0) return;
  putField(line, column, detail::editReal(value, width, decimals, limit), "ENCDCC");
}

void ENCDRC(float value, std::span<char> line, int32_t column, int32_t width, int32_t decimals,
            double limit) {
  ENCDCC(widen4(value), line, column, width, decimals, limit);
}

void ENCDIC(int32_t value, std::span<char> line, int32_t column, int32_t width,
            int32_t& status) {
  status = 0;
  if (width <= 0) return;
  std::string s = integerText(value);
  if (static_cast<int32_t>(s.size()) > width) {
    status = 1;
    s = std::string(static_cast<size_t>(width), '*');
  }
  putField(line, column, rightJustify(s, width), "ENCDIC");
}

void ENCDIC(int32_t value, std::span<char> line, int32_t column, int32_t width) {
  int32_t status = 0;
  ENCDIC(value, line, column, width, status);
}

void ENCODL(int32_t value, std::span<char> line, int32_t column, int32_t& length) {
  std::string s = integerText(value);
  putField(line, column, s, "ENCODL");
  length = static_cast<int32_t>(s.size());
}

void ENCDLC(int32_t value, std::span<char> field10, int32_t& digits) {
  std::string s = integerText(value);
  digits = static_cast<int32_t>(s.size());
  putField(field10, 1, s + std::string(10 - s.size(), ' '), "ENCDLC");
}

void ENCDIN(int32_t value, std::span<char> text8) { ENCDIC(value, text8, 1, 8); }

namespace {

// The compact spelling of a printf number: "0.5" -> ".5", "1.5e+07" -> "1.5E7".
std::string compactNumber(std::string s) {
  if (size_t e = s.find('e'); e != std::string::npos)
    s = s.substr(0, e) + format("E%d", std::atoi(s.c_str() + e + 1));
  if (s.starts_with("0.")) s.erase(0, 1);
  if (s.starts_with("-0.")) s.erase(1, 1);
  if (size_t p = s.find('.'); p != std::string::npos) s[p] = detail::decimalPoint();
  return s;
}

// v with the given decimals, less the zeros that end its fraction: digits cut to fit can
// round up to a shorter number (.0999999940 to 6 digits is .100000, read as .1).
std::string plainDigits(double v, int decimals) {
  std::string s = format("%.*f", decimals, v);
  if (s.find('.') == std::string::npos) return s;
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// The text of at most w characters for a single-precision value, "" when none: plain where it
// fits (axis labels read 1000, not 1E3), else the shortest spelling.
std::string generalForm(float x, int32_t w) {
  const double v = x;
  int exact = 9;  // fewest significant digits that read back as the same value
  for (int digits = 1; digits <= 9; ++digits) {
    if (std::strtof(format("%.*g", digits, v).c_str(), nullptr) == x) {
      exact = digits;
      break;
    }
  }
  // With the exact digits when they fit, else with as many as fit: the plain spelling when it
  // fits, else the shorter of the general and exponent spellings.
  for (int digits = exact; digits >= 1; --digits) {
    std::string exponent = format("%.*e", digits - 1, v);
    int magnitude = std::atoi(exponent.c_str() + exponent.find('e') + 1);
    std::string candidates[] = {
        compactNumber(plainDigits(v, std::max(0, digits - 1 - magnitude))),
        compactNumber(format("%.*g", digits, v)), compactNumber(exponent)};
    std::string* best = nullptr;
    for (std::string& c : candidates) {
      if (static_cast<int32_t>(c.size()) > w) continue;
      if (!best || c.size() < best->size()) best = &c;
      if (&c == &candidates[0]) break;
    }
    if (best) return *best;
  }
  return {};
}

}  // namespace

void GCONVR(double x, int32_t w, std::span<char> text) {
  if (w <= 0) return;
  std::string s;
  if (x == kSysmis || static_cast<float>(x) == kSysmis4)
    s = ".";
  else if (std::isfinite(static_cast<float>(x)))
    s = generalForm(static_cast<float>(x), w);
  if (s.empty() || static_cast<int32_t>(s.size()) > w) s = std::string(static_cast<size_t>(w), '*');
  putField(text, 1, rightJustify(s, w), "GCONVR");
}

int32_t OBOCV(const Cell8& value, int32_t type, int32_t width, int32_t decimals,
              std::span<char> text) {
  if (width < 1 || width > static_cast<int32_t>(text.size())) return 0;
  switch (type) {
    case 5:
      ENCDCC(value.d, text, 1, width, decimals, 0.0);
      return width;
    case 1:
      // A long string runs on through the cells that follow this one.
      std::copy_n(reinterpret_cast<const char*>(&value), width, text.begin());
      return width;
    default:
      return 0;
  }
}

int32_t OBOCV(double value, int32_t type, int32_t width, int32_t decimals,
              std::span<char> text) {
  if (type != 5) return 0;  // a number has no text form
  Cell8 cell{};
  cell.d = value;
  return OBOCV(cell, type, width, decimals, text);
}

int32_t OBOCV(const Cell8& value, int32_t format, std::span<char> text) {
  return OBOCV(value, format / 65536, (format / 256) % 256, format % 256, text);
}

int32_t FSTDGT(double value) {
  if (value == kSysmis || !std::isfinite(value) || value == 0) return 0;
  std::string s = format("%.6e", std::fabs(value));
  return s[0] - '0';
}

}  // namespace host
