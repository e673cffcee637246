// The CSV field parser. Lines without quotes (nearly all of a large file) are split in place;
// only a line holding a quote goes through the slower quoted splitter.
#include "csv/csv_fields.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/activefile.h"
#include "host/blocks.h"

namespace velk::csv {

int32_t decimalsOf(std::string_view s) {
  size_t dot = s.find('.');
  if (dot == std::string_view::npos) return 0;
  size_t e = s.find_first_of("eE", dot);
  size_t stop = e == std::string_view::npos ? s.size() : e;
  return static_cast<int32_t>(stop - dot - 1);
}

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Reads a plain decimal ("-12.375", "3", "0.25", the form of nearly every data file) from p
// up to the first byte that is none of its characters: that byte's place, or nullptr (x
// untouched) when the text there is no such decimal or one past the quick path's limits.
// When the digits make an integer of at most 2^53 with at most 22 of them after the point,
// both that integer and the power of ten are exact doubles, and one division rounds
// correctly, as from_chars does; anything else (exponents, long mantissas, words) is left
// to from_chars.
const char* scanPlainDecimal(const char* p, const char* e, double& x) {
  const bool negative = p < e && *p == '-';
  if (negative) ++p;
  uint64_t m = 0;
  int digits = 0, after = 0;
  for (; p < e && unsigned(*p - '0') < 10; ++p, ++digits) m = m * 10 + uint64_t(*p - '0');
  if (p < e && *p == '.') {
    for (++p; p < e && unsigned(*p - '0') < 10; ++p, ++digits, ++after) m = m * 10 + uint64_t(*p - '0');
  }
  // 19 digits cannot overflow 64 bits.
  if (digits == 0 || digits > 19 || after > 22 || m > (uint64_t(1) << 53)) return nullptr;
  const double v = after == 0 ? double(m) : double(m) / kPowersOfTen[after];
  x = negative ? -v : v;
  return p;
}

bool parsePlainDecimal(std::string_view s, double& x) {
  double v;
  const char* e = s.data() + s.size();
  if (scanPlainDecimal(s.data(), e, v) != e) return false;
  x = v;
  return true;
}

}  // namespace

bool parseNumber(std::string_view s, double& x) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  if (parsePlainDecimal(s, x)) return true;
  auto r = std::from_chars(s.data(), s.data() + s.size(), x);
  if (r.ptr != s.data() + s.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    x = std::strtod(std::string(s).c_str(), nullptr);  // 0 on underflow, HUGE_VAL beyond the range
    return true;
  }
  return r.ec == std::errc();
}

bool splitQuoted(std::string_view line, char delim, std::vector<std::string>& fields, std::vector<char>* quoted) {
  fields.clear();
  if (quoted) quoted->clear();
  std::string cur;
  size_t i = 0;
  bool any = true;
  while (any) {
    cur.clear();
    while (i < line.size() && line[i] == ' ') ++i;
    const bool isQuoted = i < line.size() && line[i] == '"';
    if (quoted) quoted->push_back(isQuoted);
    if (isQuoted) {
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

bool scanQuotes(std::string_view text, char delim, QuoteState& state) {
  using enum QuoteState;
  for (char c : text) {
    switch (state) {
      case FieldStart:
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

// Counts are sized on first use: most rows count nothing.
void countPerColumn(std::vector<int64_t>& counts, size_t c, const RowShape& shape) {
  if (counts.size() < shape.columns()) counts.resize(shape.columns());
  ++counts[c];
}

// Stores one field of column c; false with `error` set for a non-number in a numeric column.
// String fields come as they are to be kept; numeric ones are trimmed here.
bool storeField(size_t c, std::string_view f, bool quoted, const RowShape& shape, host::Cell8* row,
                std::string* strings, RowScratch& scratch, std::string& error) {
  if (int32_t s = shape.stringIndex[c]; s >= 0) {
    if (isMissingString(f, quoted)) {
      strings[s].clear();
      countPerColumn(scratch.blanked, c, shape);
    } else {
      strings[s].assign(f);
    }
    return true;
  }
  f = trim(f);
  double x;
  if (isMissingText(f)) {
    row[c].d = host::kSysmis;
  } else if (parseNumber(f, x)) {
    if (!std::isfinite(x)) countPerColumn(scratch.nonFinite, c, shape);
    row[c].d = host::normaliseNumber(x);
  } else {
    error = "The value \"" + std::string(f) + "\" of column " + shape.names[c] + " is not a number.";
    return false;
  }
  return true;
}

}  // namespace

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
      // A plain number that the delimiter or the line's end follows at once is stored as it
      // is read; any other field goes the general way below.
      if (c < ncols && shape.stringIndex[c] < 0) {
        double x;
        const char* after = scanPlainDecimal(q, e, x);
        if (after && (after == e || *after == delim)) {
          row[c].d = x == 0.0 ? 0.0 : x;  // normaliseNumber's rule for a finite number
          q = after;
          if (q == e) break;
          ++q;
          continue;
        }
      }
      const char* s = q;
      while (q < e && *q != delim) ++q;
      if (c < ncols &&
          !storeField(c, trim(std::string_view(s, static_cast<size_t>(q - s))), false, shape, row, strings, scratch,
                      error))
        return false;
      if (q == e) break;
      ++q;
    }
    if (c + 1 == ncols) return true;
    error = fieldCountError(c + 1, ncols);
    return false;
  }
  if (!splitQuoted(line, shape.delimiter, scratch.fields, &scratch.quoted)) {
    error = "A quoted field is not closed.";
    scratch.unclosedQuote = true;
    return false;
  }
  if (scratch.fields.size() != ncols) {
    error = fieldCountError(scratch.fields.size(), ncols);
    return false;
  }
  for (size_t c = 0; c < ncols; ++c)
    if (!storeField(c, scratch.fields[c], scratch.quoted[c] != 0, shape, row, strings, scratch, error)) return false;
  return true;
}

}  // namespace velk::csv
