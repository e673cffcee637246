// The CSV reader: a sample of lines types the columns, one pass parses every field straight
// into the case rows, and string columns are laid out once their widths are known.
#include "csv_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "host/blocks.h"
#include "host/dict.h"
#include "value_format.h"
#include "variable_names.h"

namespace velk {
namespace {

constexpr int32_t kMaxStringWidth = 255;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool isMissingText(std::string_view s) { return s.empty() || s == "NA"; }

// Parses a whole field as a number; false when it is not one.
bool parseNumber(std::string_view s, double& x) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), x);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Splits a line with quoted fields ("" inside stands for one quote). False when a quote is
// not closed on the line.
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

struct LineCursor {
  const char* p;
  const char* end;
  int64_t number;
  // The next line without its line end; false at the end of the text.
  bool next(std::string_view& line) {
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
};

bool isBlankLine(std::string_view l) { return trim(l).empty(); }

struct Column {
  std::string header;
  bool isString = false;
  int32_t decimals = 0;
  int32_t textWidth = 0;
  std::vector<std::string> strings;  // one per case, for string columns
  int32_t width = 0;                 // final width, 0 numeric
  int32_t slot = 0;                  // 0-based slot in the final row
};

CsvResult failure(int64_t line, std::string message) {
  CsvResult r;
  r.ok = false;
  r.line = line;
  r.error = std::move(message);
  return r;
}

std::string fieldCountError(size_t got, size_t want) {
  return "The line has " + std::to_string(got) + " fields; the header has " + std::to_string(want) + ".";
}

// Decimals written in a number's text (before any exponent).
int32_t decimalsOf(std::string_view s) {
  size_t dot = s.find('.');
  if (dot == std::string_view::npos) return 0;
  size_t e = s.find_first_of("eE", dot);
  size_t stop = e == std::string_view::npos ? s.size() : e;
  return static_cast<int32_t>(stop - dot - 1);
}

void typeColumns(LineCursor cursor, char delim, std::vector<Column>& cols) {
  std::vector<std::string> fields;
  std::string_view line;
  for (int64_t n = 0; n < kTypingLines && cursor.next(line);) {
    if (isBlankLine(line)) continue;
    ++n;
    if (!splitQuoted(line, delim, fields)) continue;  // reported by the parsing pass
    for (size_t c = 0; c < cols.size() && c < fields.size(); ++c) {
      const std::string& f = fields[c];
      if (isMissingText(f)) continue;
      double x;
      if (!parseNumber(f, x))
        cols[c].isString = true;
      else {
        cols[c].decimals = std::max(cols[c].decimals, std::min(decimalsOf(f), 6));
        cols[c].textWidth = std::max(cols[c].textWidth, static_cast<int32_t>(f.size()));
      }
    }
  }
}

}  // namespace

CsvResult parseCsv(std::string_view text, int64_t firstLine, const CsvOptions& options,
                   host::ActiveFile& out) {
  CsvResult result;
  const char delim = options.delimiter;
  if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) text.remove_prefix(3);
  LineCursor cursor{text.data(), text.data() + text.size(), firstLine - 1};
  std::string_view line;
  while (cursor.next(line) && isBlankLine(line)) {
  }
  if (isBlankLine(line)) return failure(firstLine, "The data have no header line.");
  std::vector<std::string> headerFields;
  if (!splitQuoted(line, delim, headerFields))
    return failure(cursor.number, "A quoted field is not closed on its line.");
  std::vector<Column> cols(headerFields.size());
  for (size_t c = 0; c < cols.size(); ++c) cols[c].header = headerFields[c];
  std::vector<std::string> names = makeVariableNames(headerFields);
  for (const std::string& forced : options.stringColumns)
    for (size_t c = 0; c < cols.size(); ++c)
      if (names[c] == forced || cols[c].header == forced) cols[c].isString = true;
  typeColumns(cursor, delim, cols);

  const size_t ncols = cols.size();
  std::vector<size_t> stringCols;
  for (size_t c = 0; c < ncols; ++c)
    if (cols[c].isString) stringCols.push_back(c);
  const int64_t estimate =
      std::count(cursor.p, cursor.end, '\n') + 1;
  std::vector<host::Cell8> cells(static_cast<size_t>(estimate) * ncols);
  for (size_t c : stringCols) cols[c].strings.reserve(static_cast<size_t>(estimate));

  int64_t rows = 0;
  std::vector<std::string> fields;
  auto store = [&](size_t c, std::string_view f, host::Cell8& cell) -> bool {
    f = trim(f);
    if (cols[c].isString) {
      cols[c].strings.emplace_back(f);
      return true;
    }
    double x;
    if (isMissingText(f)) {
      cell.d = host::kSysmis;
    } else if (parseNumber(f, x)) {
      cell.d = host::normaliseNumber(x);
    } else {
      result = failure(cursor.number, "The value \"" + std::string(f) + "\" of column " +
                                          names[c] + " is not a number.");
      return false;
    }
    return true;
  };
  while (cursor.next(line)) {
    if (isBlankLine(line)) continue;
    if (static_cast<size_t>(rows + 1) * ncols > cells.size()) cells.resize(cells.size() + ncols * 1024);
    host::Cell8* row = cells.data() + static_cast<size_t>(rows) * ncols;
    if (std::memchr(line.data(), '"', line.size()) == nullptr) {
      // The common case: no quotes, fields split at the delimiter in place.
      const char* q = line.data();
      const char* e = q + line.size();
      size_t c = 0;
      for (;; ++c) {
        const char* s = q;
        while (q < e && *q != delim) ++q;
        if (c < ncols && !store(c, std::string_view(s, static_cast<size_t>(q - s)), row[c])) return result;
        if (q == e) break;
        ++q;
      }
      if (c + 1 != ncols) return failure(cursor.number, fieldCountError(c + 1, ncols));
    } else {
      if (!splitQuoted(line, delim, fields))
        return failure(cursor.number, "A quoted field is not closed on its line.");
      if (fields.size() != ncols) return failure(cursor.number, fieldCountError(fields.size(), ncols));
      for (size_t c = 0; c < ncols; ++c)
        if (!store(c, fields[c], row[c])) return result;
    }
    ++rows;
  }
  cells.resize(static_cast<size_t>(rows) * ncols);

  // Widths of string columns, then the final layout.
  int32_t slots = 0;
  bool wide = false;
  for (Column& col : cols) {
    if (col.isString) {
      size_t w = 1;
      for (const std::string& s : col.strings) w = std::max(w, s.size());
      if (w > kMaxStringWidth) {
        result.warnings.push_back("The strings of column " + col.header + " are cut to " +
                                  std::to_string(kMaxStringWidth) + " characters.");
        w = kMaxStringWidth;
      }
      col.width = static_cast<int32_t>(w);
      wide = wide || w > 8;
    }
    col.slot = slots;
    slots += host::slotsForWidth(col.width);
  }
  std::vector<host::Cell8> finalCells;
  if (wide) {
    finalCells.resize(static_cast<size_t>(rows) * static_cast<size_t>(slots));
    for (int64_t r = 0; r < rows; ++r)
      for (size_t c = 0; c < ncols; ++c)
        if (!cols[c].isString) finalCells[static_cast<size_t>(r) * slots + cols[c].slot] = cells[r * ncols + c];
  } else {
    finalCells = std::move(cells);
  }
  for (size_t c : stringCols) {
    const Column& col = cols[c];
    size_t bytes = static_cast<size_t>(host::slotsForWidth(col.width)) * 8;
    for (int64_t r = 0; r < rows; ++r) {
      char* dst = reinterpret_cast<char*>(finalCells.data() + static_cast<size_t>(r) * slots + col.slot);
      std::memset(dst, ' ', bytes);
      const std::string& s = col.strings[static_cast<size_t>(r)];
      std::memcpy(dst, s.data(), std::min(s.size(), static_cast<size_t>(col.width)));
    }
  }

  host::ActiveFile file;
  for (size_t c = 0; c < ncols; ++c) {
    host::Variable v;
    v.name = names[c];
    v.width = cols[c].width;
    if (cols[c].isString) {
      v.prtfmt = v.wrtfmt = host::DIFENC(kFormatA, cols[c].width, 0);
    } else {
      int32_t w = std::clamp(cols[c].textWidth + 1, 8, 40);
      v.prtfmt = v.wrtfmt = host::DIFENC(kFormatF, w, cols[c].decimals);
    }
    std::string upperHeader = cols[c].header;
    for (char& ch : upperHeader) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (upperHeader != v.name) v.label = cols[c].header.substr(0, 120);
    file.dict.add(std::move(v));
  }
  file.setRowWidth(slots);
  file.cells() = std::move(finalCells);
  out = std::move(file);
  return result;
}

CsvResult loadCsvFile(const std::string& path, const CsvOptions& options, host::ActiveFile& out) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return failure(0, "The file " + path + " cannot be opened: " + std::strerror(errno) + ".");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return failure(0, "The file " + path + " is not a regular file.");
  }
  if (st.st_size == 0) {
    ::close(fd);
    return failure(1, "The data have no header line.");
  }
  void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return failure(0, "The file " + path + " cannot be read: " + std::strerror(errno) + ".");
  ::madvise(map, static_cast<size_t>(st.st_size), MADV_SEQUENTIAL);
  CsvResult r = parseCsv(std::string_view(static_cast<const char*>(map), static_cast<size_t>(st.st_size)), 1,
                         options, out);
  ::munmap(map, static_cast<size_t>(st.st_size));
  return r;
}

}  // namespace velk
