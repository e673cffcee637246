// JSON of the dialogs (templates, event scripts, the web page's messages), read and written with
// nlohmann::json. Objects keep the order of their keys. Code that looks inside a value includes
// <nlohmann/json.hpp> itself; this header declares only the type and the readers.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace host::dlg {

using Json = nlohmann::ordered_json;

// Arrays and objects nested deeper than this are refused: a request is outside input.
inline constexpr int kMaxJsonDepth = 64;

// Parses a whole text; false with a message naming the line and column when it is not valid
// JSON, is nested too deeply, or holds a number out of range.
bool parseJson(std::string_view text, Json& out, std::string& problem);
bool readJsonFile(const std::string& path, Json& out, std::string& problem);
// The compact text of a value. Bytes that are not valid UTF-8 become U+FFFD, so that a reply
// is valid JSON whatever a data file held.
std::string jsonText(const Json& value);

// The member `key` of an object; null when the value is no object or has no such member.
const Json* member(const Json& object, std::string_view key);
// The member as a text; "" when it is absent or no text.
std::string memberText(const Json& object, std::string_view key);
// A whole number within the range of int32, else `fallback`.
int32_t intOf(const Json& value, int32_t fallback = 0);
// The member as a whole number, `fallback` when it is absent or no whole number.
int32_t memberInt(const Json& object, std::string_view key, int32_t fallback = 0);
// The member as a flag, `fallback` when it is absent or no flag.
bool memberFlag(const Json& object, std::string_view key, bool fallback);

}  // namespace host::dlg
