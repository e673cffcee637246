// The CSV reader: a sample of lines types the columns, the data lines are parsed in pieces
// side by side, and string columns are laid out once their widths are known.
#include "csv/csv_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "csv/csv_chunks.h"
#include "csv/csv_source.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "commands/value_format.h"
#include "csv/variable_names.h"

namespace velk {
namespace {

constexpr int32_t kMaxStringWidth = 255;

struct Column {
  std::string header;
  bool isString = false;
  bool forced = false;      // a string by /STRINGS
  bool sawNumber = false;   // the typing lines hold a number in it
  std::string firstText;    // the first field of the typing lines that is no number
  int64_t firstTextLine = 0;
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

void typeColumns(const csv::TextSource& source, int64_t begin, int64_t lineBefore, char delim,
                 std::vector<Column>& cols) {
  csv::LineReader lines(source, begin, source.size(), lineBefore);
  csv::RecordReader records(lines, delim);
  std::vector<std::string> fields;
  std::string_view record;
  for (int64_t n = 0; n < kTypingLines && records.next(record);) {
    if (csv::isBlankLine(record)) continue;
    ++n;
    if (!csv::splitQuoted(record, delim, fields)) continue;  // reported by the parsing pass
    for (size_t c = 0; c < cols.size() && c < fields.size(); ++c) {
      const std::string_view f = csv::trim(fields[c]);
      if (csv::isMissingText(f)) continue;
      double x;
      if (!csv::parseNumber(f, x)) {
        if (!cols[c].isString) {
          cols[c].firstText = std::string(f);
          cols[c].firstTextLine = records.firstLine();
        }
        cols[c].isString = true;
      } else {
        cols[c].sawNumber = true;
        cols[c].decimals = std::max(cols[c].decimals, std::min(csv::decimalsOf(f), 6));
        cols[c].textWidth = std::max(cols[c].textWidth, static_cast<int32_t>(f.size()));
      }
    }
  }
}

// Whether a column made text by `firstText` looks meant as numbers: it holds numbers besides,
// or that field begins as a number does (a decimal comma, a date, a unit after the number).
// A column of words is text as meant and needs no note.
bool meantAsNumbers(const Column& col) {
  if (col.sawNumber) return true;
  std::string_view f = col.firstText;
  if (!f.empty() && (f.front() == '-' || f.front() == '+')) f.remove_prefix(1);
  if (!f.empty() && f.front() == '.') f.remove_prefix(1);
  return !f.empty() && std::isdigit(static_cast<unsigned char>(f.front()));
}

// The field as a note quotes it: on one line (line ends and other controls shown as blanks),
// cut when long, never inside a UTF-8 character.
std::string quotedField(const std::string& f) {
  constexpr size_t kShown = 40;
  std::string shown = f;
  if (shown.size() > kShown) {
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown = shown.substr(0, cut) + "...";
  }
  for (char& ch : shown)
    if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
  return "\"" + shown + "\"";
}

// The notes under the load message, column by column: a column that became text by a field
// that is no number, the empty and NA fields of a text column, and the numbers that could not
// be kept (infinities, nan and numbers beyond the range).
void noteColumns(const std::vector<Column>& cols, const csv::ParsedRows& parsed,
                 const std::vector<std::string>& names, CsvResult& result) {
  for (size_t c = 0; c < cols.size(); ++c) {
    const std::string column = "column " + names[c];
    if (cols[c].isString && !cols[c].forced && meantAsNumbers(cols[c]))
      result.notes.push_back(column + " is text: " + quotedField(cols[c].firstText) + " on line " +
                             std::to_string(cols[c].firstTextLine) + " is not a number");
    if (const int64_t n = parsed.blanked[c]; n > 0)
      result.notes.push_back(column + ": " + std::to_string(n) + (n == 1 ? " field" : " fields") +
                             " empty or NA read as blank, which is made user-missing");
    if (const int64_t n = parsed.nonFinite[c]; n > 0)
      result.notes.push_back(column + ": " + std::to_string(n) + (n == 1 ? " value" : " values") +
                             " inf, nan or beyond the range of numbers read as system-missing");
  }
}

CsvResult parseSource(const csv::TextSource& source, int64_t firstLine, const CsvOptions& options,
                      host::ActiveFile& out) {
  CsvResult result;
  const char delim = options.delimiter;
  int64_t begin = 0;
  {
    char bom[3];
    std::string ignored;
    if (source.size() >= 3 && source.read(0, bom, 3, ignored) && std::memcmp(bom, "\xEF\xBB\xBF", 3) == 0) begin = 3;
  }
  csv::LineReader headerLines(source, begin, source.size(), firstLine - 1);
  csv::RecordReader headerRecords(headerLines, delim);
  std::string_view line;
  bool found = false;
  while ((found = headerRecords.next(line)) && csv::isBlankLine(line)) {
  }
  if (headerLines.failed()) return failure(0, headerLines.error());
  if (!found) return failure(firstLine, "The data have no header line.");
  std::vector<std::string> headerFields;
  if (!csv::splitQuoted(line, delim, headerFields))
    return failure(headerRecords.firstLine(), "A quoted field is not closed.");
  for (std::string& h : headerFields) h = std::string(csv::trim(h));
  const int64_t dataBegin = headerLines.offset();
  const int64_t headerEnd = headerLines.number();
  std::vector<Column> cols(headerFields.size());
  for (size_t c = 0; c < cols.size(); ++c) cols[c].header = headerFields[c];
  csv::RowShape shape;
  shape.delimiter = delim;
  shape.names = makeVariableNames(headerFields);
  for (const std::string& forced : options.stringColumns)
    for (size_t c = 0; c < cols.size(); ++c)
      if (shape.names[c] == forced || cols[c].header == forced) cols[c].isString = cols[c].forced = true;
  typeColumns(source, dataBegin, headerEnd, delim, cols);

  const size_t ncols = cols.size();
  std::vector<size_t> stringCols;
  for (size_t c = 0; c < ncols; ++c) {
    shape.stringIndex.push_back(cols[c].isString ? static_cast<int32_t>(stringCols.size()) : -1);
    if (cols[c].isString) stringCols.push_back(c);
  }
  shape.stringCount = stringCols.size();
  csv::ParsedRows parsed =
      csv::parseDataLines(source, dataBegin, source.size(), headerEnd + 1, shape,
                          csv::chunkCountFor(static_cast<size_t>(source.size() - dataBegin)));
  if (!parsed.ok) return failure(parsed.errorLine, std::move(parsed.error));
  noteColumns(cols, parsed, shape.names, result);
  const int64_t rows = parsed.rows;
  const size_t nstr = stringCols.size();
  auto stringAt = [&](int64_t r, size_t k) -> const std::string& { return parsed.strings[r * nstr + k]; };

  // Widths of string columns, then the final layout.
  int32_t slots = 0;
  bool wide = false;
  for (size_t c = 0; c < ncols; ++c) {
    Column& col = cols[c];
    if (col.isString) {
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
    finalCells.resize(static_cast<size_t>(rows) * static_cast<size_t>(slots));
    for (int64_t r = 0; r < rows; ++r)
      for (size_t c = 0; c < ncols; ++c)
        if (!cols[c].isString) finalCells[static_cast<size_t>(r) * slots + cols[c].slot] = parsed.cells[r * ncols + c];
  } else {
    finalCells = std::move(parsed.cells);
  }
  for (size_t k = 0; k < nstr; ++k) {
    const Column& col = cols[stringCols[k]];
    size_t bytes = static_cast<size_t>(host::slotsForWidth(col.width)) * 8;
    for (int64_t r = 0; r < rows; ++r) {
      char* dst = reinterpret_cast<char*>(finalCells.data() + static_cast<size_t>(r) * slots + col.slot);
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
      // Empty and NA fields are missing, as in a numeric column: the blank they became is
      // made user-missing, so that procedures leave those cases out.
      if (parsed.blanked[c] > 0) {
        v.missing.kind = 1;
        host::setStringCell(v.missing.s[0], "");
      }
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

}  // namespace

CsvResult parseCsv(std::string_view text, int64_t firstLine, const CsvOptions& options,
                   host::ActiveFile& out) {
  csv::TextSource source(text);
  return parseSource(source, firstLine, options, out);
}

CsvResult loadCsvFile(const std::string& path, const CsvOptions& options, host::ActiveFile& out) {
  csv::TextSource source;
  if (std::string problem = source.openFile(path); !problem.empty()) return failure(0, problem);
  if (source.size() == 0) return failure(1, "The data have no header line.");
  return parseSource(source, 1, options, out);
}

}  // namespace velk
