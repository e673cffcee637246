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
// An empty field or NA (after trimming): system-missing in a numeric column.
inline bool isMissingText(std::string_view s) { return s.empty() || s == "NA"; }
// A missing string field: one blank or empty, or an NA not in quotes (a quoted "NA" is the
// word). It is stored as the blank, which the reader makes a user-missing value of the column.
inline bool isMissingString(std::string_view s, bool quoted) {
  return s.find_first_not_of(' ') == std::string_view::npos || (!quoted && s == "NA");
}
inline bool isBlankLine(std::string_view line) { return trim(line).empty(); }
// Parses a whole field as a number (a leading '+' allowed); false when it is not one. A number
// too small for a double reads as 0 and one too large as an infinity, as strtod gives them.
bool parseNumber(std::string_view s, double& x);
// Decimals written in a number's text (before any exponent).
int32_t decimalsOf(std::string_view s);
// Splits a record with quoted fields ("" inside stands for one quote). Unquoted fields are
// trimmed; what stands between quotes is kept as it is, line ends included. `quoted`, when
// given, tells per field whether it began with a quote. False when a quote is not closed.
bool splitQuoted(std::string_view line, char delim, std::vector<std::string>& fields,
                 std::vector<char>* quoted = nullptr);

// Where a scan of a record stands, by the rules of splitQuoted.
enum class QuoteState { FieldStart, Unquoted, Quoted, QuoteSeen, AfterQuote };
// Moves the state over `text`; true when it ends inside a quoted field (the record runs on
// past this line end).
bool scanQuotes(std::string_view text, char delim, QuoteState& state);

// What parsing a data line needs to know of the columns.
struct RowShape {
  char delimiter = ',';
  std::vector<std::string> names;    // variable names, for messages
  std::vector<int32_t> stringIndex;  // per column: its index among the string columns, -1 numeric
  size_t stringCount = 0;
  size_t columns() const { return stringIndex.size(); }
};

// What parseRow reuses from one row to the next, and what it counts.
struct RowScratch {
  std::vector<std::string> fields;
  std::vector<char> quoted;        // per field of a quoted line: it began with a quote
  std::vector<int64_t> nonFinite;  // per column: inf, nan or out-of-range numbers, made sysmis
  std::vector<int64_t> blanked;    // per column: string fields empty or NA, stored blank
  bool unclosedQuote = false;      // the last fault was a quote not closed
};

// Parses one non-blank data record: numbers into row[column] (sysmis when missing), string
// fields into strings[stringIndex] (empty when missing). False with `error` set when the
// record is at fault.
bool parseRow(std::string_view line, const RowShape& shape, host::Cell8* row, std::string* strings,
              RowScratch& scratch, std::string& error);

}  // namespace velk::csv
