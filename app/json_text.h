// Writing JSON texts: quoted strings and a small builder of objects and arrays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

// The text as a JSON string, quotes included; bytes that are not valid UTF-8 become U+FFFD,
// so that a reply is always valid JSON whatever a data file held.
std::string jsonQuote(std::string_view text);

// Appends members or elements with the commas between them.
class JsonOut {
 public:
  JsonOut& beginObject();
  JsonOut& endObject();
  JsonOut& beginArray();
  JsonOut& endArray();
  JsonOut& key(std::string_view name);
  JsonOut& value(std::string_view text);
  JsonOut& value(const char* text) { return value(std::string_view(text)); }
  JsonOut& value(int64_t number);
  JsonOut& value(int32_t number) { return value(static_cast<int64_t>(number)); }
  JsonOut& value(bool flag);
  JsonOut& null();
  // A JSON text made elsewhere, written as it stands.
  JsonOut& raw(std::string_view json);
  const std::string& text() const { return out_; }

 private:
  void separate();
  std::string out_;
  bool first_ = true;
};

}  // namespace velk
