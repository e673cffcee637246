// Sizes with K/M/G suffixes.
#include "commands/settings_parse.h"

#include <cctype>
#include <charconv>

namespace velk {

// Turns a size such as 64M into bytes: the leading digits are read first, then whatever follows is
// upper-cased and must match a known unit.
bool parseSize(const std::string& text, int64_t& bytes) {
  int64_t n = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), n);
  if (r.ec != std::errc() || n <= 0) return false;
  std::string unit(r.ptr, text.data() + text.size());
  for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int shift = 0;
  if (unit.empty() || unit == "B") shift = 0;
  else if (unit == "K" || unit == "KB") shift = 10;
  else if (unit == "M" || unit == "MB") shift = 20;
  else if (unit == "G" || unit == "GB") shift = 30;
  else return false;
  // Tested before the shift so that the shift cannot overflow: for G the limit is 8 GiB >> 30 = 8,
  // so 9G stops here.
  if (n > (int64_t(8) << 30) >> shift) return false;
  bytes = n << shift;
  return bytes >= (int64_t(1) << 20) && bytes <= (int64_t(8) << 30);
}

}  // namespace velk
