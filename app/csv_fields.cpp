// The CSV field parser. Lines without quotes (nearly all of a large file) are split in place;
// only a line holding a quote goes through the slower quoted splitter.
#include "csv_fields.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/activefile.h"
#include "host/blocks.h"

namespace velk::csv {

// Turns one CSV line into numbers and strings. parseRow cuts the line at the delimiter itself or,
// when it holds a quote, through splitQuoted, and hands each field to storeField, which keeps text
// or calls parseNumber as shape.stringIndex says. Faults come back as false with a message;
// scratch carries the field list, the unclosed-quote flag and the counts of non-finite numbers.
// scanQuotes follows the quoting rules of splitQuoted without building fields, so the two must
// change together.
int32_t decimalsOf(std::string_view s) {
  size_t dot = s.find('.');
  if (dot == std::string_view::npos) return 0;
  size_t e = s.find_first_of("eE", dot);
  size_t stop = e == std::string_view::npos ? s.size() : e;
  // For "1.25e3" the dot is at 1 and the exponent at 4, which gives 4 - 1 - 1 = 2 decimals.
  return static_cast<int32_t>(stop - dot - 1);
}

bool parseNumber(std::string_view s, double& x) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), x);
  // The whole field must be used up: "12abc" stops after "12" and is no number.
  if (r.ptr != s.data() + s.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves x unset when the value is out of range, so strtod supplies it.
    x = std::strtod(std::string(s).c_str(), nullptr);  // 0 on underflow, HUGE_VAL beyond the range
    return true;
  }
  return r.ec == std::errc();
}

// Each pass reads one field; stopping at a delimiter means another follows, so "a," gives "a" and
// an empty field, and an empty line gives one empty field.
bool splitQuoted(std::string_view line, char delim, std::vector<std::string>& fields) {
  fields.clear();
  std::string cur;
  size_t i = 0;
  bool any = true;
  while (any) {
    cur.clear();
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < line.size() && line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            cur += '"';
            i += 2;
            continue;
          }
          closed = true;
          ++i;
          break;
        }
        cur += line[i++];
      }
      if (!closed) return false;
      size_t after = i;
      while (i < line.size() && line[i] != delim) ++i;
      // The blanks inside the quotes are kept, and only the tail is trimmed: "ab" cd becomes abcd.
      cur += trim(line.substr(after, i - after));  // text after the closing quote
      fields.push_back(cur);
    } else {
      while (i < line.size() && line[i] != delim) cur += line[i++];
      fields.push_back(std::string(trim(cur)));
    }
    any = i < line.size();
    if (any) ++i;
  }
  return true;
}

// The state is carried in and out, so a text can be fed in pieces, even with a doubled quote cut
// in two.
bool scanQuotes(std::string_view text, char delim, QuoteState& state) {
  using enum QuoteState;
  for (char c : text) {
    switch (state) {
      case FieldStart:
        // A quote opens a field only at its start, after blanks at most; in 5"x it is plain text.
        state = c == '"' ? Quoted : c == delim || c == ' ' ? FieldStart : Unquoted;
        break;
      case Unquoted:
      case AfterQuote:
        if (c == delim) state = FieldStart;
        break;
      case Quoted:
        if (c == '"') state = QuoteSeen;
        break;
      case QuoteSeen:  // "" stands for a quote; anything else closed the field
        state = c == '"' ? Quoted : c == delim ? FieldStart : AfterQuote;
        break;
    }
  }
  return state == Quoted;
}

namespace {

std::string fieldCountError(size_t got, size_t want) {
  return "The line has " + std::to_string(got) + " fields; the header has " + std::to_string(want) + ".";
}

// Stores one field of column c; false with `error` set for a non-number in a numeric column.
// String fields come as they are to be kept; numeric ones are trimmed here.
bool storeField(size_t c, std::string_view f, const RowShape& shape, host::Cell8* row, std::string* strings,
                RowScratch& scratch, std::string& error) {
  if (int32_t s = shape.stringIndex[c]; s >= 0) {
    strings[s].assign(f);
    return true;
  }
  f = trim(f);
  double x;
  if (isMissingText(f)) {
    row[c].d = host::kSysmis;
  } else if (parseNumber(f, x)) {
    if (!std::isfinite(x)) {
      // The counters are sized at the first non-finite number.
      if (scratch.nonFinite.size() < shape.columns()) scratch.nonFinite.resize(shape.columns());
      ++scratch.nonFinite[c];
    }
    row[c].d = host::normaliseNumber(x);
  } else {
    error = "The value \"" + std::string(f) + "\" of column " + shape.names[c] + " is not a number.";
    return false;
  }
  return true;
}

}  // namespace

// On false, row and strings may already hold the fields before the faulty one.
bool parseRow(std::string_view line, const RowShape& shape, host::Cell8* row, std::string* strings,
              RowScratch& scratch, std::string& error) {
  const size_t ncols = shape.columns();
  scratch.unclosedQuote = false;
  if (std::memchr(line.data(), '"', line.size()) == nullptr) {
    const char delim = shape.delimiter;
    const char* q = line.data();
    const char* e = q + line.size();
    size_t c = 0;
    for (;; ++c) {
      const char* s = q;
      while (q < e && *q != delim) ++q;
      // Fields beyond the last column are counted but not stored, as they have no place in row.
      if (c < ncols &&
          !storeField(c, trim(std::string_view(s, static_cast<size_t>(q - s))), shape, row, strings, scratch, error))
        return false;
      if (q == e) break;
      ++q;
    }
    // c is the index of the last field, so "1,2,3" ends with c = 2 and matches three columns.
    if (c + 1 == ncols) return true;
    error = fieldCountError(c + 1, ncols);
    return false;
  }
  if (!splitQuoted(line, shape.delimiter, scratch.fields)) {
    error = "A quoted field is not closed.";
    scratch.unclosedQuote = true;
    return false;
  }
  if (scratch.fields.size() != ncols) {
    error = fieldCountError(scratch.fields.size(), ncols);
    return false;
  }
  for (size_t c = 0; c < ncols; ++c)
    if (!storeField(c, scratch.fields[c], shape, row, strings, scratch, error)) return false;
  return true;
}

}  // namespace velk::csv
