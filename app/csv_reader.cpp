// The CSV reader: a sample of lines types the columns, the data lines are parsed in pieces
// side by side, and string columns are laid out once their widths are known.
#include "csv_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "csv_chunks.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "value_format.h"
#include "variable_names.h"

namespace velk {
namespace {

// Reads a CSV text into a new active file. parseCsv takes a text in memory and loadCsvFile maps a
// file; both end in parseText, which finds the header, lets typeColumns choose column types from a
// sample, has parseDataLines read the rows, and then fixes string widths and builds cells and
// dictionary. The types must be settled before the rows are parsed, and the widths are known only
// afterwards. The output file is replaced in the last step, so a failure leaves it as it was.
constexpr int32_t kMaxStringWidth = 255;

struct Column {
  std::string header;
  bool isString = false;
  int32_t decimals = 0;
  int32_t textWidth = 0;
  int32_t width = 0;  // final width, 0 numeric
  int32_t slot = 0;   // 0-based slot in the final row
};

CsvResult failure(int64_t line, std::string message) {
  CsvResult r;
  r.ok = false;
  r.line = line;
  r.error = std::move(message);
  return r;
}

// The cursor is a copy, so the caller's stays at the first data line. One non-number makes a
// column a string, while a column with only missing values in the sample stays numeric. A
// non-number that first turns up after the sample is an error in the parsing pass.
void typeColumns(csv::LineCursor cursor, char delim, std::vector<Column>& cols) {
  std::vector<std::string> fields;
  std::string_view line;
  for (int64_t n = 0; n < kTypingLines && cursor.next(line);) {
    if (csv::isBlankLine(line)) continue;
    ++n;
    if (!csv::splitQuoted(line, delim, fields)) continue;  // reported by the parsing pass
    for (size_t c = 0; c < cols.size() && c < fields.size(); ++c) {
      const std::string& f = fields[c];
      if (csv::isMissingText(f)) continue;
      double x;
      if (!csv::parseNumber(f, x))
        cols[c].isString = true;
      else {
        // Decimals and text width are the largest seen, with decimals held to 6; "12.345" counts 3
        // decimals and 6 characters.
        cols[c].decimals = std::max(cols[c].decimals, std::min(csv::decimalsOf(f), 6));
        cols[c].textWidth = std::max(cols[c].textWidth, static_cast<int32_t>(f.size()));
      }
    }
  }
}

// Parses the text; `done` may drop the pages of a mapped file as the parsing moves on.
CsvResult parseText(std::string_view text, int64_t firstLine, const CsvOptions& options, host::ActiveFile& out,
                    const csv::TextDone& done) {
  CsvResult result;
  const char delim = options.delimiter;
  // A UTF-8 byte order mark would otherwise become part of the first header.
  if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) text.remove_prefix(3);
  // The cursor's number is that of the line last returned, so it starts one below firstLine.
  csv::LineCursor cursor{text.data(), text.data() + text.size(), firstLine - 1};
  std::string_view line;
  while (cursor.next(line) && csv::isBlankLine(line)) {
  }
  // The line is still blank here when the text ran out before a header was found.
  if (csv::isBlankLine(line)) return failure(firstLine, "The data have no header line.");
  std::vector<std::string> headerFields;
  if (!csv::splitQuoted(line, delim, headerFields))
    return failure(cursor.number, "A quoted field is not closed on its line.");
  std::vector<Column> cols(headerFields.size());
  for (size_t c = 0; c < cols.size(); ++c) cols[c].header = headerFields[c];
  csv::RowShape shape;
  shape.delimiter = delim;
  shape.names = makeVariableNames(headerFields);
  // A forced column may be given by its variable name or its header, in exact spelling; a name
  // that matches neither has no effect.
  for (const std::string& forced : options.stringColumns)
    for (size_t c = 0; c < cols.size(); ++c)
      if (shape.names[c] == forced || cols[c].header == forced) cols[c].isString = true;
  typeColumns(cursor, delim, cols);

  const size_t ncols = cols.size();
  std::vector<size_t> stringCols;
  for (size_t c = 0; c < ncols; ++c) {
    // String columns are numbered among themselves: numeric, string, numeric, string gives -1, 0,
    // -1, 1.
    shape.stringIndex.push_back(cols[c].isString ? static_cast<int32_t>(stringCols.size()) : -1);
    if (cols[c].isString) stringCols.push_back(c);
  }
  shape.stringCount = stringCols.size();
  const std::string_view data(cursor.p, static_cast<size_t>(cursor.end - cursor.p));
  csv::ParsedRows parsed = csv::parseDataLines(data, cursor.number + 1, shape, csv::chunkCountFor(data.size()), done);
  if (!parsed.ok) return failure(parsed.errorLine, std::move(parsed.error));
  const int64_t rows = parsed.rows;
  const size_t nstr = stringCols.size();
  // The strings lie row by row: with two string columns, row 3 and k = 1 is element 7.
  auto stringAt = [&](int64_t r, size_t k) -> const std::string& { return parsed.strings[r * nstr + k]; };

  // Widths of string columns, then the final layout.
  int32_t slots = 0;
  // Set once a string needs more than the 8 bytes of one cell, since the rows then no longer have
  // one slot per column.
  bool wide = false;
  for (size_t c = 0; c < ncols; ++c) {
    Column& col = cols[c];
    if (col.isString) {
      // Starting from 1 gives a string column a width even when all its values are empty or there
      // are no rows.
      size_t w = 1;
      for (int64_t r = 0; r < rows; ++r) w = std::max(w, stringAt(r, shape.stringIndex[c]).size());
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
    // The numbers move to new places: a column's slot grows by the extra slots of the wide strings
    // before it.
    finalCells.resize(static_cast<size_t>(rows) * static_cast<size_t>(slots));
    for (int64_t r = 0; r < rows; ++r)
      for (size_t c = 0; c < ncols; ++c)
        if (!cols[c].isString) finalCells[static_cast<size_t>(r) * slots + cols[c].slot] = parsed.cells[r * ncols + c];
  } else {
    // Every column takes one slot here, so the parsed cells already have the final layout and are
    // not copied.
    finalCells = std::move(parsed.cells);
  }
  for (size_t k = 0; k < nstr; ++k) {
    const Column& col = cols[stringCols[k]];
    size_t bytes = static_cast<size_t>(host::slotsForWidth(col.width)) * 8;
    for (int64_t r = 0; r < rows; ++r) {
      char* dst = reinterpret_cast<char*>(finalCells.data() + static_cast<size_t>(r) * slots + col.slot);
      // The parser left these cells unset, so all bytes of the slots are blanked, not just the
      // column width; "abc" at width 5 is followed by five blanks.
      std::memset(dst, ' ', bytes);
      const std::string& s = stringAt(r, k);
      std::memcpy(dst, s.data(), std::min(s.size(), static_cast<size_t>(col.width)));
    }
  }

  host::ActiveFile file;
  for (size_t c = 0; c < ncols; ++c) {
    host::Variable v;
    v.name = shape.names[c];
    v.width = cols[c].width;
    if (cols[c].isString) {
      v.prtfmt = v.wrtfmt = host::DIFENC(kFormatA, cols[c].width, 0);
    } else {
      // One more than the longest sampled text, between 8 and 40: 6 characters give 8, and 10 give
      // 11.
      int32_t w = std::clamp(cols[c].textWidth + 1, 8, 40);
      v.prtfmt = v.wrtfmt = host::DIFENC(kFormatF, w, cols[c].decimals);
    }
    std::string upperHeader = cols[c].header;
    for (char& ch : upperHeader) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The header is kept as a label only when the variable name differs from it by more than case.
    if (upperHeader != v.name) v.label = cols[c].header.substr(0, 120);
    file.dict.add(std::move(v));
  }
  file.setRowWidth(slots);
  file.cells() = std::move(finalCells);
  out = std::move(file);
  return result;
}

// Drops the mapped pages wholly inside a stretch already parsed; they are read again from
// the file should anything touch them, so this only keeps the resident memory small.
void dropMappedPages(const char* begin, const char* end) {
  // The start is rounded up and the end down, since an edge page may hold text still to be read.
  // With 4096-byte pages, offsets 5000 to 20000 drop 8192 to 16384.
  static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  uintptr_t b = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
  uintptr_t e = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
  if (b < e) ::madvise(reinterpret_cast<void*>(b), e - b, MADV_DONTNEED);
}

}  // namespace

CsvResult parseCsv(std::string_view text, int64_t firstLine, const CsvOptions& options,
                   host::ActiveFile& out) {
  return parseText(text, firstLine, options, out, {});
}

CsvResult loadCsvFile(const std::string& path, const CsvOptions& options, host::ActiveFile& out) {
  // Opened without waiting: a pipe with no writer is refused below rather than waited for.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failure(0, "The file " + path + " cannot be opened: " + std::strerror(errno) + ".");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return failure(0, "The file " + path + " is not a regular file.");
  }
  // An empty file is answered here because mmap refuses a length of 0.
  if (st.st_size == 0) {
    ::close(fd);
    return failure(1, "The data have no header line.");
  }
  void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return failure(0, "The file " + path + " cannot be read: " + std::strerror(errno) + ".");
  ::madvise(map, static_cast<size_t>(st.st_size), MADV_SEQUENTIAL);
  // The text is a view of the mapping, so it must stay mapped until parseText returns; strings and
  // cells are copies and outlive it.
  CsvResult r = parseText(std::string_view(static_cast<const char*>(map), static_cast<size_t>(st.st_size)), 1,
                          options, out, dropMappedPages);
  ::munmap(map, static_cast<size_t>(st.st_size));
  return r;
}

}  // namespace velk
