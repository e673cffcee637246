// The dialogs' JSON: what the reader refuses (templates, scripts and the page's requests are
// outside input; a key given twice is ambiguous), key order kept, replies always valid UTF-8, whole numbers read strictly.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "host/dlg/json.h"

using namespace host::dlg;

namespace {

// Literal texts go through the JSON reader, the writer and the typed member readers, and the
// results are compared with what each case expects. A refused text must yield a message that says
// what is wrong and leave the value null, while the typed readers return a fallback for a value of
// the wrong kind. The depth limit is tried from both sides with nested(), where nested(3) gives
// [[[]]].
std::string nested(int levels) { return std::string(static_cast<size_t>(levels), '[') + std::string(static_cast<size_t>(levels), ']'); }

TEST(DialogJson, RefusesMalformedTextsSayingWhere) {
  struct Case {
    const char* what;
    std::string text;
    const char* says;  // "" when the text is valid
  };
  // The text cut short has 13 characters, so its error is placed at column 14, just past the end.
  // The 100000 unclosed brackets must be refused for their depth, before the missing ends matter.
  // A repeated key is refused only within one object; the same key in sibling or nested objects is
  // valid.
  const Case cases[] = {
      {"an object", "{\"dialog\": 76, \"items\": [\"a\", 2.5, true, null]}", ""},
      {"the deepest nesting allowed", nested(kMaxJsonDepth), ""},
      {"one level deeper", nested(kMaxJsonDepth + 1), "nested too deeply"},
      {"deep and unclosed", std::string(100000, '['), "nested too deeply"},
      {"objects too deep", [] {
         std::string t;
         // Runs kMaxJsonDepth + 1 times, one level over the limit. The closing braces match in
         // number, so depth is the only thing wrong with the text.
         for (int i = 0; i <= kMaxJsonDepth; ++i) t += "{\"a\":";
         return t + "1" + std::string(kMaxJsonDepth + 1, '}');
       }(), "nested too deeply"},
      {"cut short", "{\"dialog\":76,", "line 1, column 14"},
      {"an error on line 3", "{\n  \"a\": 1,\n  \"b\": }\n", "line 3"},
      {"nothing", "", "unexpected end of input"},
      {"text after the value", "{\"a\":1} x", "line 1"},
      {"two values", "{} {}", "line 1"},
      {"a trailing comma", "[1,]", "line 1"},
      {"apostrophes", "{'a':1}", "line 1"},
      {"a line end inside a text", "[\"a\nb\"]", "control character"},
      {"an unknown escape", "[\"a\\qb\"]", "line 1"},
      {"a lone surrogate", "[\"\\ud800\"]", "surrogate"},
      {"a number out of range", "[1e400]", "number overflow"},
      {"a bare word", "[nul]", "line 1"},
      {"a key given twice", "{\"dialog\": 76, \"dialog\": 78}", "a key twice"},
      {"a key given twice deeper down", "[{\"a\": {\"b\": 1, \"c\": 2, \"b\": 3}}]", "a key twice"},
      {"the same key in two objects", "[{\"a\": 1}, {\"a\": 2, \"b\": {\"a\": 3}}]", ""},
  };
  for (const Case& c : cases) {
    Json j;
    std::string problem;
    bool read = parseJson(c.text, j, problem);
    // An empty `says` marks a valid text, for which the checks on a refusal below do not apply.
    if (*c.says == 0) {
      EXPECT_TRUE(read) << c.what << ": " << problem;
      continue;
    }
    EXPECT_FALSE(read) << c.what;
    EXPECT_NE(problem.find(c.says), std::string::npos) << c.what << ": " << problem;
    // The JSON library puts its exception name in front of its messages; that prefix must not
    // reach the user.
    EXPECT_EQ(problem.find("json.exception"), std::string::npos) << c.what << ": " << problem;
    EXPECT_TRUE(j.is_null()) << c.what << ": a refused text leaves a value behind";
  }
}

TEST(DialogJson, ReadsEscapesAndKeepsKeyOrder) {
  Json j;
  std::string problem;
  // The keys are deliberately not in alphabetical order, so a reader that sorted them would fail.
  // The surrogate pair joins into one four-byte character, which is written back as plain UTF-8,
  // while the tab and the quote are escaped again.
  ASSERT_TRUE(parseJson("{\"z\":1,\"a\":\"\\u00e9\\t\\\"\",\"m\":[\"\\ud83d\\ude00\"]}", j, problem)) << problem;
  EXPECT_EQ(memberText(j, "a"), "\xc3\xa9\t\"");
  EXPECT_EQ((*member(j, "m"))[0].get<std::string>(), "\xf0\x9f\x98\x80");
  EXPECT_EQ(jsonText(j), "{\"z\":1,\"a\":\"\xc3\xa9\\t\\\"\",\"m\":[\"\xf0\x9f\x98\x80\"]}");
}

TEST(DialogJson, WritesValidUtf8WhateverATextHolds) {
  struct Case {
    std::string text;
    std::string written;
  };
  // Each invalid byte is replaced separately, so the two bytes of the overlong form give two
  // U+FFFD. Some literals are split before b because C++ would otherwise read it as one more hex
  // digit of the escape.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"a\xff" "b", "\"a\xef\xbf\xbd" "b\""},         // not UTF-8: U+FFFD
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},   // an overlong form
      {"line\nend\x01", "\"line\\nend\\u0001\""},
      {"</script>", "\"</script>\""},
  };
  for (const Case& c : cases) {
    std::string written = jsonText(Json(c.text));
    EXPECT_EQ(written, c.written);
    // Whatever the input held, the written text must be readable again by the same parser.
    Json back;
    std::string problem;
    EXPECT_TRUE(parseJson(written, back, problem)) << written << ": " << problem;
  }
}

TEST(DialogJson, WholeNumbersAreReadStrictly) {
  struct Case {
    const char* text;
    int32_t read;  // -1: the fallback
  };
  // What counts is the value, not the spelling: 76.0 is whole and accepted, 76.5 is not.
  // 3000000000 exceeds the 32-bit maximum of 2147483647 and gives the fallback instead of
  // wrapping, and a number inside quotes is not converted.
  const Case cases[] = {{"76", 76},          {"76.0", 76},         {"-2147483647", -2147483647}, {"2147483647", 2147483647},
                        {"76.5", -1},        {"3000000000", -1},   {"1e300", -1},                {"\"76\"", -1},
                        {"true", -1},        {"null", -1},         {"18446744073709551615", -1}};
  for (const Case& c : cases) {
    Json j;
    std::string problem;
    ASSERT_TRUE(parseJson(c.text, j, problem)) << c.text << ": " << problem;
    EXPECT_EQ(intOf(j, -1), c.read) << c.text;
  }
  Json object;
  std::string problem;
  ASSERT_TRUE(parseJson("{\"n\":3,\"t\":\"x\",\"f\":false}", object, problem));
  EXPECT_EQ(memberInt(object, "n", 0), 3);
  EXPECT_EQ(memberInt(object, "t", 9), 9);
  EXPECT_EQ(memberText(object, "n"), "");
  // The fallback is the opposite of the stored value, so false can only have come from the object.
  EXPECT_FALSE(memberFlag(object, "f", true));
  EXPECT_TRUE(memberFlag(object, "n", true));
  EXPECT_EQ(member(object, "none"), nullptr);
  // Asking an array for a named member gives a null pointer, just as a missing key does.
  EXPECT_EQ(member(Json::array({1}), "n"), nullptr);
}

TEST(DialogJson, AFileThatCannotBeReadIsSaid) {
  Json j;
  std::string problem;
  EXPECT_FALSE(readJsonFile("/nonexistent/velk/template.json", j, problem));
  EXPECT_NE(problem.find("cannot read /nonexistent/velk/template.json"), std::string::npos) << problem;
}

}  // namespace
