// Editing values for the program's own listings and for CSV output.
#include "commands/value_format.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/editing.h"

namespace velk {

// Edits single values as text: editValue passes strings to stringValue and numbers, with the width
// and decimals of their print format, to fixedNumber; exactNumber uses no format.
std::string exactNumber(double x) {
  if (x == host::kSysmis) return "";
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

std::string fixedNumber(double x, int32_t width, int32_t decimals) {
  std::vector<char> field(static_cast<size_t>(std::max(width, 1)));
  host::ENCDCC(x, field, 1, static_cast<int32_t>(field.size()), decimals, 0.0);
  std::string s(field.begin(), field.end());
  return s.substr(s.find_first_not_of(' '));
}

std::string stringValue(const host::Variable& var, const host::Cell8* slots, int32_t v) {
  // v counts from 1, and the string's bytes run on through adjacent 8-byte slots from there.
  std::string s(reinterpret_cast<const char*>(slots + (v - 1)),
                static_cast<size_t>(host::slotsForWidth(var.width)) * 8);
  // Drops the bytes past the declared width: if width 10 takes two slots, 10 of 16 remain.
  s.resize(static_cast<size_t>(var.width));
  size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

std::string editValue(const host::Variable& var, const host::Cell8* slots, int32_t v) {
  if (var.isString()) return stringValue(var, slots, v);
  int32_t type = 0, w = 0, d = 0;
  host::DIFDEC(var.prtfmt, type, w, d);
  // A width of zero or less falls back to 8 with 2 decimals; both assignments depend on the
  // condition.
  if (w <= 0) w = 8, d = 2;
  return fixedNumber(slots[v - 1].d, w, d);
}

}  // namespace velk
