// Editing values for the program's own listings and for CSV output.
#include "value_format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "host/blocks.h"
#include "host/dict.h"

namespace velk {

// Without a precision, to_chars gives the shortest digits that read back as the same double; a
// system-missing value gives an empty text.
std::string exactNumber(double x) {
  if (x == host::kSysmis) return "";
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

std::string fixedNumber(double x, int32_t width, int32_t decimals) {
  if (x == host::kSysmis) return ".";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
  std::string s = buf;
  // Rounding can leave only zeros behind a minus: -0.004 with 2 decimals prints as -0.00 and
  // becomes 0.00.
  if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos) {
    if (!s.empty() && s[0] == '-') s.erase(0, 1);  // no negative zero in print
  }
  // Seven places go to the sign, first digit, point and exponent: 123456789 at width 8 becomes
  // 1.2E+08.
  if (static_cast<int32_t>(s.size()) > width) {
    std::snprintf(buf, sizeof buf, "%.*E", std::max(0, width - 7), x);
    s = buf;
  }
  return s;
}

// `v` counts slots from 1; whole slots are copied, then cut to the variable's width before
// trailing blanks go.
std::string stringValue(const host::Variable& var, const host::Cell8* slots, int32_t v) {
  std::string s(reinterpret_cast<const char*>(slots + (v - 1)),
                static_cast<size_t>(host::slotsForWidth(var.width)) * 8);
  s.resize(static_cast<size_t>(var.width));
  size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

std::string editValue(const host::Variable& var, const host::Cell8* slots, int32_t v) {
  if (var.isString()) return stringValue(var, slots, v);
  int32_t type = 0, w = 0, d = 0;
  host::DIFDEC(var.prtfmt, type, w, d);
  if (w <= 0) w = 8, d = 2;
  return fixedNumber(slots[v - 1].d, w, d);
}

}  // namespace velk
