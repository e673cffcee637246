// The system-file reader, and the dump that prints a system file as CSV. The reader checks
// everything it takes in, so a damaged or foreign file is refused with a message and the
// active file is left as it was.
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/sysfile.h"
#include "files/sysfileformat.h"

namespace host {

using sysfile::Statement;

namespace {

// Loads a SQLite system file into an ActiveFile and prints one as CSV. readSystemFile opens the
// database read-only and hands it to a Reader, which fills a local ActiveFile in stages: tables,
// file information, variables, value labels, missing values, cases. The variables must come before
// the last three, which look names up in the dictionary they build. The first stage to return a
// message ends the reading, and the caller's file is replaced only after all have passed.
// dumpSystemFileAsCsv goes through the same reading, then walks the dictionary and rows.
std::string columnText(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  return t ? std::string(reinterpret_cast<const char*>(t),
                         static_cast<size_t>(sqlite3_column_bytes(st, col)))
           : std::string();
}

bool isNumber(sqlite3_stmt* st, int col) {
  int type = sqlite3_column_type(st, col);
  return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

// A value of a string variable into its slots, blank-padded; false when it is too long.
bool putString(Cell8* slots, const Variable& var, std::string_view text) {
  // The slots are blanked in full, not just up to the width, so the bytes past the width in the
  // last slot are blanks too. The length test comes first, so a text that is too long writes
  // nothing.
  auto room = static_cast<size_t>(slotsForWidth(var.width)) * sizeof(Cell8);
  if (text.size() > static_cast<size_t>(var.width)) return false;
  char* bytes = reinterpret_cast<char*>(slots);
  std::memset(bytes, ' ', room);
  std::memcpy(bytes, text.data(), text.size());
  return true;
}

// Reads one opened database; every method returns "" or what is wrong with the file.
class Reader {
 public:
  explicit Reader(sqlite3* db) : db_(db) {}
  std::string read(ActiveFile& file, SystemFileInfo& info);

 private:
  std::string checkTables();
  std::string readInfo(SystemFileInfo& info);
  std::string readVariables(Dictionary& dict);
  std::string readValueLabels(Dictionary& dict);
  std::string readMissingValues(Dictionary& dict);
  std::string casesQuery(const Dictionary& dict, std::string& query);
  std::string readCases(ActiveFile& file);
  std::string sqlError() const { return sqlite3_errmsg(db_); }
  // A variable named in a label or missing-value row.
  Variable* variableNamed(Dictionary& dict, const std::string& name, std::string& error);

  // Borrowed from readSystemFile, which opens and closes it. Each method's statements are locals
  // and so are finalized before the close.
  sqlite3* db_;
};

std::string Reader::checkTables() {
  std::string error;
  // SQLite does not read the file's content when it opens it, so a file that is no database is
  // first noticed here, by the prepare or the step.
  Statement st(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", error);
  if (!st) return "not a database (" + error + ")";
  for (const char* table : sysfile::kTables) {
    sqlite3_bind_text(st.get(), 1, table, -1, SQLITE_STATIC);
    if (sqlite3_step(st.get()) != SQLITE_ROW) return "not a database (" + sqlError() + ")";
    bool present = sqlite3_column_int(st.get(), 0) > 0;
    // The statement is used again for the next table, and SQLite refuses a new binding until it
    // has been reset.
    sqlite3_reset(st.get());
    if (!present) return std::string("it has no table \"") + table + "\"";
  }
  return "";
}

// Keys other than these three are ignored, and a missing key leaves its field as it was. The
// weight is kept as a name here because there is no dictionary yet to look it up in; read() does
// that at the end.
std::string Reader::readInfo(SystemFileInfo& info) {
  std::string error;
  Statement st(db_, "SELECT key, value FROM file", error);
  if (!st) return error;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    std::string key = columnText(st.get(), 0), value = columnText(st.get(), 1);
    if (key == "label") info.label = value.substr(0, 64);
    if (key == "weight") info.weightName = value;
    if (key == "creator") info.creator = value;
  }
  return rc == SQLITE_DONE ? "" : sqlError();
}

std::string Reader::readVariables(Dictionary& dict) {
  std::string error;
  Statement st(db_,
               "SELECT name, width, print_format, write_format, label FROM variables "
               "ORDER BY position",
               error);
  if (!st) return error;
  int rc;
  // Rows arrive by position, and that becomes the order of the dictionary, of the columns in
  // casesQuery and of the CSV fields.
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    Variable v;
    v.name = columnText(st.get(), 0);
    if (!isValidVariableName(v.name) || dict.find(v.name) != 0)
      return "the variable name \"" + v.name + "\" is not valid or not unique";
    for (char& c : v.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (sqlite3_column_type(st.get(), 1) != SQLITE_INTEGER) return "variable " + v.name + " has no width";
    // Checked as 64 bits before it is narrowed: 4294967304 would become 8 in an int32_t and pass
    // the range test.
    int64_t width = sqlite3_column_int64(st.get(), 1);
    if (width < 0 || width > 255) return "variable " + v.name + " has the width " + std::to_string(width);
    v.width = static_cast<int32_t>(width);
    // A NULL or empty format is accepted: columnText gives "" for it, which formatFromText turns
    // into code 0.
    if (!sysfile::formatFromText(columnText(st.get(), 2), v.prtfmt) ||
        !sysfile::formatFromText(columnText(st.get(), 3), v.wrtfmt))
      return "variable " + v.name + " has a format that cannot be read";
    v.label = columnText(st.get(), 4).substr(0, 120);
    dict.add(std::move(v));
  }
  if (rc != SQLITE_DONE) return sqlError();
  // Without variables casesQuery would build a SELECT with no columns, which is not valid SQL.
  if (dict.variableCount() == 0) return "the file holds no variables";
  return "";
}

Variable* Reader::variableNamed(Dictionary& dict, const std::string& name, std::string& error) {
  // Index 0 means not found, as dictionary entries count from 1. A name longer than 8 characters
  // is refused without a lookup.
  int32_t index = name.size() <= 8 ? dict.find(name) : 0;
  if (index == 0) error = "\"" + name + "\" is not a variable of the file";
  return index ? &dict.at(index) : nullptr;
}

std::string Reader::readValueLabels(Dictionary& dict) {
  std::string error;
  Statement st(db_, "SELECT variable, value, label FROM value_labels", error);
  if (!st) return error;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    Variable* v = variableNamed(dict, columnText(st.get(), 0), error);
    if (!v) return "a value label: " + error;
    LabelKey key;
    // The variable decides what type the value must have, not the stored row: a string variable
    // needs text, so the number 1 is refused for it even though it could be converted to "1".
    key.isString = v->isString();
    if (key.isString && sqlite3_column_type(st.get(), 1) == SQLITE_TEXT)
      setStringCell(key.cell, columnText(st.get(), 1));
    else if (!key.isString && isNumber(st.get(), 1))
      key.cell.d = sqlite3_column_double(st.get(), 1);
    else
      return "a value label of " + v->name + " has a value of the wrong type";
    // A later row with an equal key replaces the label of the earlier one.
    v->valueLabels[key] = columnText(st.get(), 2).substr(0, 60);
  }
  return rc == SQLITE_DONE ? "" : sqlError();
}

std::string Reader::readMissingValues(Dictionary& dict) {
  std::string error;
  Statement st(db_, "SELECT variable, kind, value1, value2 FROM missing_values", error);
  if (!st) return error;
  struct Found {
    std::vector<Cell8> discrete;
    std::vector<std::pair<double, double>> ranges;
  };
  // Rows are first gathered by dictionary index, because how many discrete values are allowed
  // depends on whether the variable also has a range, and the rows may come in any order.
  std::map<int32_t, Found> found;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    std::string name = columnText(st.get(), 0), kind = columnText(st.get(), 1);
    Variable* v = variableNamed(dict, name, error);
    if (!v) return "a missing value: " + error;
    Found& f = found[dict.find(v->name)];
    Cell8 value{};
    if (kind == "discrete" && v->isString() && sqlite3_column_type(st.get(), 2) == SQLITE_TEXT) {
      setStringCell(value, columnText(st.get(), 2));
      f.discrete.push_back(value);
    } else if (kind == "discrete" && !v->isString() && isNumber(st.get(), 2)) {
      value.d = sqlite3_column_double(st.get(), 2);
      f.discrete.push_back(value);
    } else if (kind == "range" && !v->isString() && isNumber(st.get(), 2) && isNumber(st.get(), 3)) {
      f.ranges.emplace_back(sqlite3_column_double(st.get(), 2), sqlite3_column_double(st.get(), 3));
    } else {
      // Covers an unknown kind, a range on a string variable and a value of the wrong type. As
      // each row either adds a value or ends here, no entry of found is left empty.
      return "a missing value of " + v->name + " cannot be read";
    }
  }
  if (rc != SQLITE_DONE) return sqlError();
  for (auto& [index, f] : found) {
    Variable& v = dict.at(index);
    // A variable may have up to three discrete values, or one range with at most one discrete
    // value beside it.
    size_t discreteRoom = f.ranges.empty() ? 3 : 1;
    if (f.ranges.size() > 1 || f.discrete.size() > discreteRoom)
      return "variable " + v.name + " has more missing values than a variable may hold";
    MissingSpec& m = v.missing;
    if (!f.ranges.empty()) {
      // The kind is -2 for a range alone and -3 for a range with a discrete value. A range 90 to
      // 99 with the discrete value 0 gives kind -3 and v = 90, 99, 0.
      m.kind = f.discrete.empty() ? -2 : -3;
      m.v[0] = f.ranges[0].first;
      m.v[1] = f.ranges[0].second;
      if (!f.discrete.empty()) m.v[2] = f.discrete[0].d;
      continue;
    }
    // Without a range the kind is the count of discrete values, 1 to 3, held from index 0 on.
    m.kind = static_cast<int32_t>(f.discrete.size());
    for (size_t k = 0; k < f.discrete.size(); ++k) {
      if (v.isString())
        m.s[k] = f.discrete[k];
      else
        m.v[k] = f.discrete[k].d;
    }
  }
  return "";
}

// The upper-case form of an SQL name, for comparing column names as SQLite does.
std::string upperName(std::string_view name) {
  std::string u(name);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The query of the cases in the dictionary's order, each column named, so that a table whose
// columns another tool reordered still gives every variable its own values. A table whose
// columns are not exactly the case number and one per variable is refused.
std::string Reader::casesQuery(const Dictionary& dict, std::string& query) {
  std::string error;
  Statement info(db_, "SELECT name FROM pragma_table_info('cases')", error);
  if (!info) return error;
  std::set<std::string> columns;  // upper case: SQLite names ignore case
  int rc;
  while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) columns.insert(upperName(columnText(info.get(), 0)));
  if (rc != SQLITE_DONE) return sqlError();
  // Each expected column is removed from the set as it is found, so what remains at the end is a
  // column that belongs to no variable.
  auto take = [&](const std::string& name) {
    auto it = columns.find(upperName(name));
    if (it == columns.end()) return false;
    columns.erase(it);
    return true;
  };
  // The case number claims its column first. A variable CASE_NO then looks for CASE_NO_VAR, the
  // name caseColumnName gives it.
  if (!take(std::string(sysfile::kCaseNumberColumn)))
    return "the cases table has no column " + std::string(sysfile::kCaseNumberColumn);
  query = "SELECT ";
  bool first = true;
  for (const Variable& v : dict.entries()) {
    if (v.isContinuation()) continue;
    const std::string column = sysfile::caseColumnName(v.name);
    if (!take(column)) return "the cases table does not have one column for each variable: none for " + v.name;
    // For the variables AGE and NAME the finished query is SELECT "AGE", "NAME" FROM cases ORDER
    // BY case_no. readCases relies on this order, since it fetches values by column number.
    query += (first ? "" : ", ") + sysfile::quoteIdentifier(column);
    first = false;
  }
  if (!columns.empty())
    return "the cases table does not have one column for each variable: \"" + *columns.begin() +
           "\" is no variable of the file";
  query += " FROM cases ORDER BY " + std::string(sysfile::kCaseNumberColumn);
  return "";
}

std::string Reader::readCases(ActiveFile& file) {
  const Dictionary& dict = file.dict;
  std::string query;
  if (std::string error = casesQuery(dict, query); !error.empty()) return error;
  std::string error;
  Statement st(db_, query, error);
  if (!st) return error;
  file.setRowWidth(dict.size());
  // One buffer serves all cases. A slot is written again for each case, so no value carries over:
  // a numeric value sets its own slot, and putString fills all slots of a string.
  std::vector<Cell8> row(static_cast<size_t>(dict.size()));
  int rc;
  int64_t caseNo = 0;
  bool interrupted = false;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    // A Ctrl-C ends the reading, the active file unchanged; the caller reports the interrupt.
    ATNCHK(interrupted);
    if (interrupted) return "the reading was interrupted";
    // Counts the rows as they are read, so a message gives the place of the case in the sequence
    // and not its stored case_no.
    ++caseNo;
    // Columns and dictionary entries advance separately, because a long string takes several
    // entries but one column. If a string fills entries 2 to 4, it is column 1, and the variable
    // at entry 5 is column 2.
    int col = 0;
    for (int32_t e = 1; e <= dict.size(); ++e) {
      const Variable& v = dict.at(e);
      if (v.isContinuation()) continue;
      int type = sqlite3_column_type(st.get(), col);
      bool ok = true;
      if (!v.isString()) {
        // Text is refused outright, since SQLite would otherwise convert it without complaint,
        // "abc" to 0. NULL is allowed and becomes the system-missing value.
        ok = type != SQLITE_TEXT && type != SQLITE_BLOB;
        row[e - 1].d = type == SQLITE_NULL ? kSysmis
                                           : normaliseNumber(sqlite3_column_double(st.get(), col));
      } else {
        // A NULL string arrives from columnText as "" and is stored as all blanks. The type is
        // tested first, so a number is not converted to text and accepted.
        ok = (type == SQLITE_TEXT || type == SQLITE_NULL) &&
             putString(&row[e - 1], v, columnText(st.get(), col));
      }
      if (!ok)
        return "case " + std::to_string(caseNo) + " does not match the dictionary: the value of " +
               v.name + " is not " + (v.isString() ? "a string of its width" : "a number");
      ++col;
    }
    file.appendRow(row.data());
  }
  return rc == SQLITE_DONE ? "" : sqlError();
}

std::string Reader::read(ActiveFile& file, SystemFileInfo& info) {
  std::string error = checkTables();
  if (error.empty()) error = readInfo(info);
  if (error.empty()) error = readVariables(file.dict);
  if (error.empty()) error = readValueLabels(file.dict);
  if (error.empty()) error = readMissingValues(file.dict);
  if (error.empty()) error = readCases(file);
  // An empty name means that the file has no weight. Otherwise the variable must exist and be
  // numeric.
  if (error.empty() && !info.weightName.empty()) {
    file.weightVar = file.dict.find(info.weightName);
    if (file.weightVar == 0 || file.dict.at(file.weightVar).isString())
      error = "the weight variable \"" + info.weightName + "\" is not a numeric variable of the file";
  }
  file.fileLabel = info.label;
  return error;
}

// A field of a CSV line, quoted when it holds a separator, a quote or a line end.
void appendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    // Inner quotes are doubled, so the text a "b" is written as "a ""b""".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// A number in its shortest form that reads back exactly.
void appendNumber(std::string& out, double x) {
  // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308, so
  // the conversion cannot run out of room and ec needs no test.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
  out.append(buffer, end);
}

// Whether a database file is in WAL mode (both format version bytes of its header are 2).
bool isWalDatabase(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[20] = {};
  if (!in.read(header, sizeof header)) return false;
  // Comparing 16 bytes takes in the zero byte that ends the literal, which is part of SQLite's
  // header. A file shorter than 20 bytes has already given false and is opened by its plain name.
  return std::memcmp(header, "SQLite format 3", 16) == 0 && header[18] == 2 && header[19] == 2;
}

// The name to open a file read-only by. Even a read-only connection to a database in WAL mode
// creates its -wal and -shm files and cannot remove them, so such a database without a -wal
// file (everything is in the main file) is opened as immutable: nothing is created beside it.
// A -wal file left by another program holds data not yet in the main file and is read as usual.
std::string readOnlyName(const std::string& path, int& flags) {
  std::error_code ec;
  if (!isWalDatabase(path) || std::filesystem::exists(path + "-wal", ec)) return path;
  const std::string full = std::filesystem::absolute(path, ec).string();
  std::string uri = "file:";
  // In a URI a "?" or "#" would end the path and a "%" would start an escape, so all but plain
  // characters are written as % and two hex digits: a blank, 0x20, gives 2 and 0, hence %20. The
  // unsigned type keeps bytes above 127 valid for isalnum and as indexes into kHex.
  for (unsigned char c : full) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  // Without this flag SQLite may take the whole URI for a file name.
  flags |= SQLITE_OPEN_URI;
  return uri + "?immutable=1";
}

}  // namespace

std::string readSystemFile(const std::string& path, ActiveFile& file, SystemFileInfo* info) {
  std::error_code ec;
  // The error_code overload reports a failure as false instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec))
    return "the file \"" + path + "\" does not exist or is not a file";
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
  const std::string name = readOnlyName(path, flags);
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  std::string error;
  ActiveFile result;
  SystemFileInfo found;
  // SQLite usually returns a connection even when the open fails. It holds the message and still
  // has to be closed; it is null only when there was no memory for it.
  if (rc != SQLITE_OK)
    error = "it cannot be opened (" + std::string(db ? sqlite3_errmsg(db) : "no memory") + ")";
  else
    error = Reader(db).read(result, found);
  sqlite3_close(db);
  if (!error.empty()) return "the file \"" + path + "\" cannot be read as a system file: " + error;
  file = std::move(result);
  if (info) *info = found;
  return "";
}

// On failure the result is "" and error holds the message. On success error is empty.
std::string dumpSystemFileAsCsv(const std::string& path, std::string& error) {
  ActiveFile file;
  error = readSystemFile(path, file, nullptr);
  if (!error.empty()) return "";
  const Dictionary& dict = file.dict;
  std::string out;
  bool first = true;
  for (const Variable& v : dict.entries()) {
    if (v.isContinuation()) continue;
    if (!first) out += ',';
    appendCsvField(out, v.name);
    first = false;
  }
  out += '\n';
  for (int64_t c = 0; c < file.caseCount(); ++c) {
    const Cell8* row = file.row(c);
    first = true;
    for (int32_t e = 1; e <= dict.size(); ++e) {
      const Variable& v = dict.at(e);
      if (v.isContinuation()) continue;
      if (!first) out += ',';
      first = false;
      if (v.isString()) {
        // The view runs over all slots of the string but stops at the width, which leaves out the
        // padding in the last slot. Trailing blanks are then dropped, so a blank value gives an
        // empty field.
        std::string_view text(reinterpret_cast<const char*>(row + e - 1),
                              static_cast<size_t>(v.width));
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        // A system-missing number writes nothing after its comma, so the field stays empty and the
        // columns still line up.
        appendCsvField(out, text);
      } else if (row[e - 1].d != kSysmis) {
        appendNumber(out, row[e - 1].d);
      }
    }
    out += '\n';
  }
  return out;
}

}  // namespace host
