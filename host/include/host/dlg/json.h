// A small JSON reader for dialog templates and event scripts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host::dlg {

struct Json {
  enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> array;
  std::vector<std::pair<std::string, Json>> object;  // in file order

  const Json* get(std::string_view key) const;
  bool isString() const { return type == Type::String; }
  bool isNumber() const { return type == Type::Number; }
  bool isArray() const { return type == Type::Array; }
  bool isObject() const { return type == Type::Object; }
  int32_t asInt(int32_t fallback = 0) const;
};

// Parses a whole text; false with a message naming the line when it is not valid JSON.
bool parseJson(std::string_view text, Json& out, std::string& problem);
bool readJsonFile(const std::string& path, Json& out, std::string& problem);

}  // namespace host::dlg
