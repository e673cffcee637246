// Fields and lines of CSV text: the one parser that both the typing sample and the parsing
// of the data lines use, so every line is read by the same rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/workarea.h"

namespace velk::csv {

// Removes blanks and tabs at both ends.
std::string_view trim(std::string_view s);
// An empty field or NA: system-missing (blank for a string).
bool isMissingText(std::string_view s);
bool isBlankLine(std::string_view line);
// Parses a whole field as a number (a leading '+' allowed); false when it is not one.
bool parseNumber(std::string_view s, double& x);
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
