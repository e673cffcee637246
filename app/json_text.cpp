// Writing JSON texts.
#include "json_text.h"

#include <cstdio>

namespace velk {
namespace {

// The length of the valid UTF-8 sequence at `i`, 0 when there is none.
size_t utf8Length(std::string_view s, size_t i) {
  // Plain char may be signed, so bytes are compared as unsigned; otherwise those from 0x80 up
  // would be negative.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte such as 0x80
  // fits no pattern and gives 0.
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  if (n == 2 && b < 0xC2) return 0;  // overlong
  return n;
}

}  // namespace

std::string jsonQuote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    size_t n = utf8Length(s, i);
    // Only the one bad byte is replaced and reading resumes at the next, so in 0xC3 followed by
    // 'A' the 'A' is kept.
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// One flag serves all nesting levels: opening a container sets it, and closing one clears it,
// because the closed container is itself an element that the next sibling must follow with a
// comma.
void JsonOut::separate() {
  if (!first_) out_ += ',';
  first_ = false;
}

JsonOut& JsonOut::beginObject() {
  separate();
  out_ += '{';
  first_ = true;
  return *this;
}

JsonOut& JsonOut::endObject() {
  out_ += '}';
  first_ = false;
  return *this;
}

JsonOut& JsonOut::beginArray() {
  separate();
  out_ += '[';
  first_ = true;
  return *this;
}

JsonOut& JsonOut::endArray() {
  out_ += ']';
  first_ = false;
  return *this;
}

// The comma goes before the key, and the flag is set again so that the value adds none: key a,
// value 1, key b inside an object gives {"a":1,"b": so far.
JsonOut& JsonOut::key(std::string_view name) {
  separate();
  out_ += jsonQuote(name);
  out_ += ':';
  first_ = true;  // the value follows without a comma
  return *this;
}

JsonOut& JsonOut::value(std::string_view text) {
  separate();
  out_ += jsonQuote(text);
  return *this;
}

JsonOut& JsonOut::value(int64_t number) {
  separate();
  out_ += std::to_string(number);
  return *this;
}

JsonOut& JsonOut::value(bool flag) {
  separate();
  out_ += flag ? "true" : "false";
  return *this;
}

JsonOut& JsonOut::null() {
  separate();
  out_ += "null";
  return *this;
}

// The text is neither checked nor escaped; it must be one complete JSON value.
JsonOut& JsonOut::raw(std::string_view json) {
  separate();
  out_ += json;
  return *this;
}

}  // namespace velk
