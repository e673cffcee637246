// The CSV field parser. Lines without quotes (nearly all of a large file) are split in place;
// only a line holding a quote goes through the slower quoted splitter.
#include "csv_fields.h"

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
      while (i < line.size() && line[i] != delim) cur += line[i++];  // text after the quote
    } else {
      while (i < line.size() && line[i] != delim) cur += line[i++];
    }
    fields.push_back(std::string(trim(cur)));
    any = i < line.size();
    if (any) ++i;
  }
  return true;
}

bool LineCursor::next(std::string_view& line) {
  if (p >= end) return false;
  const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
  const char* stop = nl ? nl : end;
  const char* e = stop;
  if (e > p && e[-1] == '\r') --e;
  line = std::string_view(p, static_cast<size_t>(e - p));
  p = nl ? nl + 1 : end;
  ++number;
  return true;
}

namespace {

std::string fieldCountError(size_t got, size_t want) {
  return "The line has " + std::to_string(got) + " fields; the header has " + std::to_string(want) + ".";
}

// Stores one field of column c; false with `error` set for a non-number in a numeric column.
bool storeField(size_t c, std::string_view f, const RowShape& shape, host::Cell8* row, std::string* strings,
                std::string& error) {
  f = trim(f);
  if (int32_t s = shape.stringIndex[c]; s >= 0) {
    strings[s].assign(f);
    return true;
  }
  double x;
  if (isMissingText(f)) {
    row[c].d = host::kSysmis;
  } else if (parseNumber(f, x)) {
    row[c].d = host::normaliseNumber(x);
  } else {
    error = "The value \"" + std::string(f) + "\" of column " + shape.names[c] + " is not a number.";
    return false;
  }
  return true;
}

}  // namespace

bool parseRow(std::string_view line, const RowShape& shape, host::Cell8* row, std::string* strings,
              std::vector<std::string>& scratch, std::string& error) {
  const size_t ncols = shape.columns();
  if (std::memchr(line.data(), '"', line.size()) == nullptr) {
    const char delim = shape.delimiter;
    const char* q = line.data();
    const char* e = q + line.size();
    size_t c = 0;
    for (;; ++c) {
      const char* s = q;
      while (q < e && *q != delim) ++q;
      if (c < ncols && !storeField(c, std::string_view(s, static_cast<size_t>(q - s)), shape, row, strings, error))
        return false;
      if (q == e) break;
      ++q;
    }
    if (c + 1 == ncols) return true;
    error = fieldCountError(c + 1, ncols);
    return false;
  }
  if (!splitQuoted(line, shape.delimiter, scratch)) {
    error = "A quoted field is not closed on its line.";
    return false;
  }
  if (scratch.size() != ncols) {
    error = fieldCountError(scratch.size(), ncols);
    return false;
  }
  for (size_t c = 0; c < ncols; ++c)
    if (!storeField(c, scratch[c], shape, row, strings, error)) return false;
  return true;
}

}  // namespace velk::csv
