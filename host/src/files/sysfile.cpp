// The system-file writer: one SQLite database per file, written inside one transaction into a
// temporary file beside the target and renamed over it at the end. The whole-file save and the
// procedures' output units both write through SystemFileWriter.
#include "host/sysfile.h"

#include "host/blocks.h"
#include "host/errors.h"
#include "host/replacement.h"
#include "files/sysfileformat.h"

namespace host {

using sysfile::quoteIdentifier;
using sysfile::Statement;

namespace {

// Where one variable's value sits in a case.
struct ColumnLayout {
  int32_t slot = 0;   // 0-based first slot
  int32_t width = 0;  // 0 numeric, else the string's width
};

// Text without its trailing blanks.
std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // The result points into the caller's bytes and lives no longer than they do. A text of blanks
  // only becomes empty.
  return s;
}

std::string_view cellText(const Cell8& cell) {
  return trimRight(std::string_view(cell.c, sizeof cell.c));
}

// Binds a value-label key or a missing value of a variable: text for strings, else a number.
void bindValue(sqlite3_stmt* st, int index, bool isString, double number, const Cell8& text) {
  // Only the argument that fits the type is used, so callers may pass both views of the same cell.
  // The text is copied by SQLite (SQLITE_TRANSIENT), so the cell need not outlive the call.
  if (isString) {
    std::string_view t = cellText(text);
    sqlite3_bind_text(st, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_double(st, index, number);
  }
}

// Runs a bound statement that returns no rows and resets it for the next use.
std::string stepOnce(sqlite3* db, sqlite3_stmt* st) {
  // The result is taken from the step, before the reset makes the statement usable again. A reset
  // keeps the bound values, so each caller must bind every parameter anew for each row, including
  // those that are to be NULL.
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? "" : std::string(sqlite3_errmsg(db));
}

void bindText(sqlite3_stmt* st, int index, std::string_view text) {
  sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

// Everything that belongs to one open output file. It exists from a successful open until commit
// or abandon drops it, and the writer's methods treat a missing state or a null db as closed.
struct SystemFileWriter::State {
  sqlite3* db = nullptr;
  ReplacementFile file;  // the database is written into its temporary
  // Filled by createCases in the order of the columns of the cases table; writeCase walks it to
  // bind its parameters in that same order.
  std::vector<ColumnLayout> columns;
  int32_t slots = 0;
  int64_t cases = 0;
  bool dictionaryWritten = false;
  // Prepared once and reused for each case. It must be finalized before db is closed, since
  // sqlite3_close refuses a connection that still has statements.
  Statement insertCase;
  std::string failure;  // the first failure; later steps repeat it

  std::string fail(const std::string& what) {
    // Later failures are often consequences of the first, so the first text is kept and returned
    // whatever is passed in.
    if (failure.empty()) failure = what;
    return failure;
  }
  std::string writeTables(const Dictionary& dict, const SystemFileInfo& info);
  std::string writeVariables(const Dictionary& dict);
  std::string writeValueLabels(const Dictionary& dict);
  std::string writeMissingValues(const Dictionary& dict);
  std::string createCases(const Dictionary& dict);
};

SystemFileWriter::SystemFileWriter() = default;
// A writer that goes out of scope without a commit discards its temporary and leaves the target as
// it was.
SystemFileWriter::~SystemFileWriter() { abandon(); }

bool SystemFileWriter::isOpen() const { return s_ && s_->db; }
bool SystemFileWriter::dictionaryWritten() const { return s_ && s_->dictionaryWritten; }
// Stays 0 until the dictionary is written, because createCases sets it.
int32_t SystemFileWriter::slotsPerCase() const { return s_ ? s_->slots : 0; }
const std::string& SystemFileWriter::temporaryPath() const {
  static const std::string none;
  return s_ ? s_->file.temporaryPath() : none;
}

std::string SystemFileWriter::open(const std::string& target) {
  abandon();
  auto state = std::make_unique<State>();
  // On failure the local state is dropped here and the writer stays closed.
  if (std::string problem = state->file.open(target); !problem.empty()) return problem;
  // There is no SQLITE_OPEN_CREATE because the ReplacementFile has already made the empty file.
  // NOMUTEX means that one thread at a time may use the connection.
  int rc = sqlite3_open_v2(state->file.temporaryPath().c_str(), &state->db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::string error;
  if (rc != SQLITE_OK) error = state->db ? sqlite3_errmsg(state->db) : "no memory";
  // The file is private until it is renamed and discarded on any failure, so it needs no
  // journal; one transaction holds everything.
  if (error.empty())
    error = sysfile::execute(state->db,
                             "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                             "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-65536; BEGIN;");
  // The state is stored before the error is looked at, so that abandon can close the handle;
  // SQLite may hand one out even when opening fails.
  s_ = std::move(state);
  if (!error.empty()) {
    abandon();
    return "the output file \"" + target + "\" cannot be created: " + error;
  }
  return "";
}

std::string SystemFileWriter::State::writeTables(const Dictionary& dict,
                                                 const SystemFileInfo& info) {
  // The variable tables are filled first and the cases table is made last, after which insertCase
  // is ready for writeCase. An error at any step returns at once; the half-written tables go when
  // the temporary is discarded.
  std::string error = sysfile::execute(
      db,
      "CREATE TABLE file(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE variables(position INTEGER PRIMARY KEY, name TEXT NOT NULL, width INTEGER "
      "NOT NULL, print_format TEXT, write_format TEXT, label TEXT);"
      "CREATE TABLE value_labels(variable TEXT NOT NULL, value, label TEXT);"
      "CREATE TABLE missing_values(variable TEXT NOT NULL, kind TEXT NOT NULL, value1, value2);");
  if (!error.empty()) return error;
  Statement put(db, "INSERT INTO file(key, value) VALUES(?, ?)", error);
  if (!put) return error;
  // The label is cut to its first 64 bytes; the other entries are stored whole, and an empty one
  // still gets its row.
  const std::pair<const char*, std::string> entries[] = {
      {"label", info.label.substr(0, 64)}, {"weight", info.weightName}, {"creator", info.creator}};
  for (const auto& [key, value] : entries) {
    bindText(put.get(), 1, key);
    bindText(put.get(), 2, value);
    if (error = stepOnce(db, put.get()); !error.empty()) return error;
  }
  if (error = writeVariables(dict); !error.empty()) return error;
  if (error = writeValueLabels(dict); !error.empty()) return error;
  if (error = writeMissingValues(dict); !error.empty()) return error;
  return createCases(dict);
}

std::string SystemFileWriter::State::writeVariables(const Dictionary& dict) {
  std::string error;
  Statement put(db,
                "INSERT INTO variables(position, name, width, print_format, write_format, label) "
                "VALUES(?, ?, ?, ?, ?, ?)",
                error);
  if (!put) return error;
  // Counts variables, not dictionary entries: a long string with two continuation entries followed
  // by a number gives positions 1 and 2, not 1 and 4.
  int32_t position = 0;
  for (const Variable& v : dict.entries()) {
    if (v.isContinuation()) continue;
    sqlite3_bind_int(put.get(), 1, ++position);
    bindText(put.get(), 2, v.name);
    sqlite3_bind_int(put.get(), 3, v.width);
    bindText(put.get(), 4, sysfile::formatToText(v.prtfmt));
    bindText(put.get(), 5, sysfile::formatToText(v.wrtfmt));
    bindText(put.get(), 6, v.label);
    if (error = stepOnce(db, put.get()); !error.empty()) return error;
  }
  return "";
}

std::string SystemFileWriter::State::writeValueLabels(const Dictionary& dict) {
  std::string error;
  Statement put(db, "INSERT INTO value_labels(variable, value, label) VALUES(?, ?, ?)", error);
  if (!put) return error;
  for (const Variable& v : dict.entries()) {
    // One row per label; a variable without labels adds none. The value column has no declared
    // type, so it keeps text or number as bindValue bound it.
    for (const auto& [key, label] : v.valueLabels) {
      bindText(put.get(), 1, v.name);
      bindValue(put.get(), 2, v.isString(), key.cell.d, key.cell);
      bindText(put.get(), 3, label);
      if (error = stepOnce(db, put.get()); !error.empty()) return error;
    }
  }
  return "";
}

std::string SystemFileWriter::State::writeMissingValues(const Dictionary& dict) {
  std::string error;
  Statement put(db,
                "INSERT INTO missing_values(variable, kind, value1, value2) VALUES(?, ?, ?, ?)",
                error);
  if (!put) return error;
  // Writes one row: v[k] alone, or v[k] to v[k + 1] for a range. value2 is set to NULL explicitly,
  // or a discrete row would repeat the upper bound left from an earlier range.
  auto row = [&](const Variable& v, const char* kind, int k, bool range) {
    bindText(put.get(), 1, v.name);
    bindText(put.get(), 2, kind);
    bindValue(put.get(), 3, v.isString(), v.missing.v[k], v.missing.s[k]);
    if (range)
      sqlite3_bind_double(put.get(), 4, v.missing.v[k + 1]);
    else
      sqlite3_bind_null(put.get(), 4);
    return stepOnce(db, put.get());
  };
  for (const Variable& v : dict.entries()) {
    // A negative kind is a range in v[0] and v[1], and -3 adds a single value in v[2]. A positive
    // kind counts single values: 2 writes v[0] and v[1] as two rows. Zero writes nothing.
    const int32_t kind = v.missing.kind;
    if (kind < 0 && v.isString()) continue;  // ranges are numeric only
    if (kind < 0 && error.empty()) error = row(v, "range", 0, true);
    if (kind == -3 && error.empty()) error = row(v, "discrete", 2, false);
    for (int k = 0; k < kind && k < 3 && error.empty(); ++k) error = row(v, "discrete", k, false);
    if (!error.empty()) return error;
  }
  return "";
}

std::string SystemFileWriter::State::createCases(const Dictionary& dict) {
  // The table and its insert statement grow in the same loop as columns, so that column, parameter
  // and layout entry stay in step. The first parameter is the case number.
  std::string create = "CREATE TABLE cases(" + std::string(sysfile::kCaseNumberColumn) +
                       " INTEGER PRIMARY KEY";
  std::string insert = "INSERT INTO cases VALUES(?";
  columns.clear();
  for (int32_t e = 1; e <= dict.size(); ++e) {
    const Variable& v = dict.at(e);
    if (v.isContinuation()) continue;
    // Entries are numbered from 1 but slots from 0. A number, a string with two continuation
    // entries and another number take entries 1, 2 and 5, giving slots 0, 1 and 4.
    columns.push_back({e - 1, v.width});
    create += ", " + quoteIdentifier(sysfile::caseColumnName(v.name)) +
              (v.isString() ? " TEXT" : " REAL");
    insert += ", ?";
  }
  if (static_cast<int32_t>(columns.size()) > sysfile::kMaxVariables)
    return "a system file holds at most " + std::to_string(sysfile::kMaxVariables) +
           " variables";
  std::string error = sysfile::execute(db, (create + ");").c_str());
  if (!error.empty()) return error;
  // The table must exist by now, because SQLite resolves its name and column count when the
  // statement is prepared.
  insertCase = Statement(db, insert + ")", error);
  // Counts continuation entries too, so it is the width of the array writeCase expects and can
  // exceed the number of columns.
  slots = dict.size();
  return error;
}

std::string SystemFileWriter::writeDictionary(const Dictionary& dict, const SystemFileInfo& info) {
  if (!isOpen()) return "the output file is not open";
  if (!s_->failure.empty()) return s_->failure;
  // A second dictionary is recorded as a failure, so the cases that follow and the commit are
  // refused as well.
  if (s_->dictionaryWritten) return s_->fail("the dictionary of the output file is already written");
  std::string error = s_->writeTables(dict, info);
  if (!error.empty()) return s_->fail("the dictionary cannot be written: " + error);
  // Set only after every table is complete, since writeCase relies on insertCase and columns.
  s_->dictionaryWritten = true;
  return "";
}

// slots must point to at least slotsPerCase() cells in dictionary order. After a failure each
// further call returns the first message without touching the database.
std::string SystemFileWriter::writeCase(const Cell8* slots) {
  if (!isOpen()) return "the output file is not open";
  if (!s_->failure.empty()) return s_->failure;
  if (!s_->dictionaryWritten) return s_->fail("a case was written before the dictionary");
  sqlite3_stmt* st = s_->insertCase.get();
  // Cases are numbered from 1 in the order they are written.
  sqlite3_bind_int64(st, 1, ++s_->cases);
  // Parameter 1 is the case number, so the variables start at 2.
  int index = 2;
  for (const ColumnLayout& c : s_->columns) {
    if (c.width == 0) {
      double x = slots[c.slot].d;
      // The system-missing value is stored as NULL, so a reader of the table does not take it for
      // a number.
      if (x == kSysmis)
        sqlite3_bind_null(st, index);
      else
        sqlite3_bind_double(st, index, x);
    } else {
      // A long string runs on through the slots of its continuation entries.
      const char* bytes = reinterpret_cast<const char*>(slots + c.slot);
      // Reads exactly the declared width: a string of width 20 in 8-byte cells takes two cells and
      // the first 4 bytes of a third. Trailing blanks are not stored.
      std::string_view text = trimRight(std::string_view(bytes, static_cast<size_t>(c.width)));
      // SQLITE_STATIC spares a copy of each string. This holds because the statement is stepped
      // before this method returns, while the caller's slots are still there, and the next case
      // binds every parameter again.
      sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    ++index;
  }
  std::string error = stepOnce(s_->db, st);
  if (!error.empty()) return s_->fail("a case cannot be written: " + error);
  return "";
}

std::string SystemFileWriter::commit() {
  if (!isOpen()) return "the output file is not open";
  // A commit straight after open still gives a complete file, with all tables but no variables or
  // cases. The result is not needed here, as a failure is recorded and seen by the next line.
  if (s_->failure.empty() && !s_->dictionaryWritten) writeDictionary(Dictionary{}, {});
  // The writer stays open after this return; abandon, a new open or the destructor then discards
  // the temporary.
  if (!s_->failure.empty()) return s_->failure;
  // Finalizes the insert statement, without which the close below would be refused.
  s_->insertCase = Statement();
  std::string error = sysfile::execute(s_->db, "COMMIT;");
  if (sqlite3_close(s_->db) != SQLITE_OK && error.empty()) error = "the file cannot be closed";
  // Cleared so that a later abandon cannot close the same handle twice.
  s_->db = nullptr;
  if (!error.empty()) {
    s_->file.abandon();
    s_.reset();
    return "the output file cannot be completed: " + error;
  }
  // Renamed only once SQLite has written and closed the database. With synchronous off SQLite does
  // not sync, so the fsync in this commit is what puts the data on disk before the rename.
  error = s_->file.commit();
  s_.reset();
  return error;
}

void SystemFileWriter::abandon() {
  if (!s_) return;
  // The statement goes before its connection, and the connection before the file it writes to.
  s_->insertCase = Statement();
  if (s_->db) sqlite3_close(s_->db);
  s_->db = nullptr;
  s_->file.abandon();
  s_.reset();
}

std::string writeSystemFile(const std::string& path, const ActiveFile& file,
                            const SystemFileInfo& info) {
  // writeCase finds its cells by dictionary position, so a narrower row would be read past its
  // end. Without cases the row width does not matter.
  if (file.caseCount() > 0 && file.rowWidth() != file.dict.size())
    return "the cases are not as wide as the dictionary";
  // Each error below simply ends the sequence; the writer's destructor then removes the temporary.
  SystemFileWriter writer;
  std::string error = writer.open(path);
  if (error.empty()) error = writer.writeDictionary(file.dict, info);
  bool interrupted = false;
  for (int64_t c = 0; error.empty() && c < file.caseCount(); ++c) {
    // A Ctrl-C ends the writing with the target untouched; the caller reports the interrupt.
    ATNCHK(interrupted);
    // The interrupt becomes an ordinary error text, which ends the loop and skips the commit.
    error = interrupted ? "the writing was interrupted" : writer.writeCase(file.row(c));
  }
  if (error.empty()) error = writer.commit();
  return error;
}

}  // namespace host
