// A small JSON reader (objects keep their key order; numbers are doubles).
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/dlg/json.h"

namespace host::dlg {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view t) : t_(t) {}

  bool document(Json& out, std::string& problem) {
    if (!value(out, 0) || (skip(), pos_ != t_.size())) {
      if (error_.empty()) error_ = "unexpected text after the value";
      problem = "line " + std::to_string(line()) + ": " + error_;
      return false;
    }
    return true;
  }

 private:
  std::string_view t_;
  size_t pos_ = 0;
  std::string error_;

  int line() const {
    int n = 1;
    for (size_t i = 0; i < pos_ && i < t_.size(); ++i) n += t_[i] == '\n';
    return n;
  }
  void skip() {
    while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\n' || t_[pos_] == '\t' || t_[pos_] == '\r')) ++pos_;
  }
  bool fail(const char* what) {
    if (error_.empty()) error_ = what;
    return false;
  }
  bool literal(std::string_view word) {
    if (t_.substr(pos_, word.size()) != word) return fail("unknown word");
    pos_ += word.size();
    return true;
  }
  bool value(Json& out, int depth) {
    if (depth > 64) return fail("nested too deeply");
    skip();
    if (pos_ >= t_.size()) return fail("a value is missing");
    char c = t_[pos_];
    if (c == '{') return object(out, depth);
    if (c == '[') return array(out, depth);
    if (c == '"') {
      out.type = Json::Type::String;
      return string(out.string);
    }
    if (c == 't' || c == 'f') {
      out.type = Json::Type::Bool;
      out.boolean = c == 't';
      return literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') return literal("null");
    return number(out);
  }
  bool number(Json& out) {
    const char* begin = t_.data() + pos_;
    std::string text(begin, std::min<size_t>(t_.size() - pos_, 64));
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(v)) return fail("a value is not valid");
    pos_ += static_cast<size_t>(end - text.c_str());
    out.type = Json::Type::Number;
    out.number = v;
    return true;
  }
  bool string(std::string& out) {
    ++pos_;
    while (pos_ < t_.size() && t_[pos_] != '"') {
      char c = t_[pos_++];
      if (c == '\n') return fail("a text is not closed on its line");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= t_.size()) break;
      char e = t_[pos_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '"': case '\\': case '/': out += e; break;
        case 'u': {
          if (pos_ + 4 > t_.size()) return fail("a \\u escape is cut short");
          unsigned long code = std::strtoul(std::string(t_.substr(pos_, 4)).c_str(), nullptr, 16);
          pos_ += 4;
          if (code > 0x7f) return fail("only ASCII \\u escapes are read");
          out += static_cast<char>(code);
          break;
        }
        default: return fail("an unknown escape");
      }
    }
    if (pos_ >= t_.size()) return fail("a text is not closed");
    ++pos_;
    return true;
  }
  bool array(Json& out, int depth) {
    out.type = Json::Type::Array;
    ++pos_;
    skip();
    if (pos_ < t_.size() && t_[pos_] == ']') return ++pos_, true;
    for (;;) {
      out.array.emplace_back();
      if (!value(out.array.back(), depth + 1)) return false;
      skip();
      if (pos_ < t_.size() && t_[pos_] == ',') { ++pos_; continue; }
      if (pos_ < t_.size() && t_[pos_] == ']') return ++pos_, true;
      return fail("',' or ']' expected");
    }
  }
  bool object(Json& out, int depth) {
    out.type = Json::Type::Object;
    ++pos_;
    skip();
    if (pos_ < t_.size() && t_[pos_] == '}') return ++pos_, true;
    for (;;) {
      skip();
      if (pos_ >= t_.size() || t_[pos_] != '"') return fail("a key is expected");
      std::string key;
      if (!string(key)) return false;
      skip();
      if (pos_ >= t_.size() || t_[pos_] != ':') return fail("':' expected");
      ++pos_;
      out.object.emplace_back(std::move(key), Json{});
      if (!value(out.object.back().second, depth + 1)) return false;
      skip();
      if (pos_ < t_.size() && t_[pos_] == ',') { ++pos_; continue; }
      if (pos_ < t_.size() && t_[pos_] == '}') return ++pos_, true;
      return fail("',' or '}' expected");
    }
  }
};

}  // namespace

const Json* Json::get(std::string_view key) const {
  for (const auto& [k, v] : object)
    if (k == key) return &v;
  return nullptr;
}

int32_t Json::asInt(int32_t fallback) const {
  if (type != Type::Number || number != std::floor(number) || std::fabs(number) > 2147483647.0) return fallback;
  return static_cast<int32_t>(number);
}

bool parseJson(std::string_view text, Json& out, std::string& problem) {
  out = Json{};
  return Reader(text).document(out, problem);
}

bool readJsonFile(const std::string& path, Json& out, std::string& problem) {
  std::ifstream in(path);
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

}  // namespace host::dlg
