// The event values of a STATUS subcommand as a message writes them.
#include "host/statusvalues.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "host/blocks.h"

namespace host {
namespace {

// Builds the sentence saying which values a variable never takes, such as "X is never 1, 3 THRU 5
// or 9." statusNeverText joins the entries, quoting strings and writing numbers at or beyond the
// machine extremes as LOWEST or HIGHEST.
std::string numberText(double x) {
  if (x <= CMNMCH.mchlow) return "LOWEST";
  if (x >= CMNMCH.mchhigh) return "HIGHEST";
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
  return std::string(buf, end);
}

std::string valueText(const Cell8& value, bool isString, int32_t width) {
  if (!isString) return numberText(value.d);
  std::string text(value.c, static_cast<size_t>(std::clamp(width, 0, 8)));
  // For an all-blank value npos + 1 wraps to 0, so everything is erased and '' is written.
  text.erase(text.find_last_not_of(' ') + 1);
  return "'" + text + "'";
}

}  // namespace

std::string statusNeverText(std::string_view variable, bool isString, int32_t width,
                            std::span<const StatusValue> values) {
  std::string text = std::string(variable) + " is never ";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += i + 1 == values.size() ? " or " : ", ";
    const StatusValue& v = values[i];
    text += valueText(v.low, isString, width);
    // Strings are compared over all eight bytes, whatever the width shown.
    const bool range = isString ? std::memcmp(v.low.c, v.high.c, 8) != 0 : v.high.d != v.low.d;
    if (range) text += " THRU " + valueText(v.high, isString, width);
  }
  return text + ".";
}

}  // namespace host
