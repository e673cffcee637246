// The dialogs' JSON, on nlohmann::json, with the limits outside input needs.
#include "host/dlg/json.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace host::dlg {
namespace {

struct NestedTooDeeply {};
struct KeyGivenTwice {};

// nlohmann's messages begin with "[json.exception.parse_error.101] parse error at line 1,
// column 2: ..."; ours keep what follows the bracket.
std::string withoutExceptionName(const char* what) {
  std::string_view text(what);
  if (text.rfind('[', 0) == 0 && text.find("] ") != std::string_view::npos) text.remove_prefix(text.find("] ") + 2);
  if (text.rfind("parse error at ", 0) == 0) text.remove_prefix(15);
  return std::string(text);
}

}  // namespace

bool parseJson(std::string_view text, Json& out, std::string& problem) {
  // The callback sees each array and object as it opens, at the depth of its parent, and each
  // object as it closes: an object with fewer members than keys was given a key twice, which
  // would leave it open which of the values counts.
  std::vector<size_t> keys;
  auto limits = [&keys](int depth, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxJsonDepth) throw NestedTooDeeply{};
    if (event == Event::object_start) keys.push_back(0);
    if (event == Event::key) ++keys.back();
    if (event == Event::object_end) {
      if (parsed.size() != keys.back()) throw KeyGivenTwice{};
      keys.pop_back();
    }
    return true;
  };
  try {
    out = Json::parse(text.begin(), text.end(), limits);
    return true;
  } catch (const NestedTooDeeply&) {
    problem = "nested too deeply (more than " + std::to_string(kMaxJsonDepth) + " levels of arrays and objects)";
  } catch (const KeyGivenTwice&) {
    problem = "an object gives a key twice";
  } catch (const Json::exception& e) {
    problem = withoutExceptionName(e.what());
  }
  out = Json();
  return false;
}

bool readJsonFile(const std::string& path, Json& out, std::string& problem) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  if (!parseJson(ss.str(), out, problem)) {
    problem = path + ": " + problem;
    return false;
  }
  return true;
}

std::string jsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

std::string memberText(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

int32_t intOf(const Json& value, int32_t fallback) {
  if (!value.is_number()) return fallback;
  double number = value.get<double>();
  if (number != std::floor(number) || std::fabs(number) > 2147483647.0) return fallback;
  return static_cast<int32_t>(number);
}

int32_t memberInt(const Json& object, std::string_view key, int32_t fallback) {
  const Json* v = member(object, key);
  return v ? intOf(*v, fallback) : fallback;
}

bool memberFlag(const Json& object, std::string_view key, bool fallback) {
  const Json* v = member(object, key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

}  // namespace host::dlg
