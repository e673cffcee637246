// Fields and lines of CSV text: the one parser that both the typing sample and the parsing
// of the data lines use, so every line is read by the same rules.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/workarea.h"

namespace velk::csv {

// Removes blanks and tabs at both ends.
inline std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}
// An empty field or NA: system-missing (blank for a string).
inline bool isMissingText(std::string_view s) { return s.empty() || s == "NA"; }
inline bool isBlankLine(std::string_view line) { return trim(line).empty(); }
// Parses a whole field as a number (a leading '+' allowed); false when it is not one.
inline bool parseNumber(std::string_view s, double& x) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), x);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
// Decimals written in a number's text (before any exponent).
int32_t decimalsOf(std::string_view s);
// Splits a line with quoted fields ("" inside stands for one quote), fields trimmed. False
// when a quote is not closed on the line.
bool splitQuoted(std::string_view line, char delim, std::vector<std::string>& fields);

// Walks the lines of a text; a line ends at '\n', a '\r' before it is dropped.
struct LineCursor {
  const char* p;
  const char* end;
  int64_t number;  // file line of the line last returned
  // The next line without its line end; false at the end of the text.
  bool next(std::string_view& line);
};

// What parsing a data line needs to know of the columns.
struct RowShape {
  char delimiter = ',';
  std::vector<std::string> names;    // variable names, for messages
  std::vector<int32_t> stringIndex;  // per column: its index among the string columns, -1 numeric
  size_t stringCount = 0;
  size_t columns() const { return stringIndex.size(); }
};

// Parses one non-blank data line: numbers into row[column] (sysmis when missing), string
// fields into strings[stringIndex]. False with `error` set when the line is at fault.
// `scratch` is reused between calls.
bool parseRow(std::string_view line, const RowShape& shape, host::Cell8* row, std::string* strings,
              std::vector<std::string>& scratch, std::string& error);

}  // namespace velk::csv
