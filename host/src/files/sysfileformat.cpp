// The text form of format codes and the SQLite helpers the system-file reader and writer share.
#include "files/sysfileformat.h"

#include <cctype>
#include <charconv>

#include "host/dict.h"

namespace host::sysfile {
namespace {

// Turns format codes into text and back, and wraps the SQLite calls that need cleaning up.
// formatToText and formatFromText both go through type, width and decimals, using DIFDEC and
// DIFENC, and share these two type numbers, so a text form added to one needs its counterpart in
// the other. A Statement whose SQL could not be prepared is empty and has filled the caller's
// error string, so it is tested before it is stepped.
inline constexpr int32_t kTypeA = 1, kTypeF = 5;

// Reads a whole non-negative number from the front of text; false when there is none.
bool readCount(std::string_view& text, int32_t& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || value < 0) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

}  // namespace

std::string formatToText(int32_t code) {
  if (code == 0) return "";
  int32_t type = 0, width = 0, decimals = 0;
  DIFDEC(code, type, width, decimals);
  // An A format that carries decimals falls through to the plain number, because the form "A12"
  // has no place for them.
  if (type == kTypeA && decimals == 0) return "A" + std::to_string(width);
  if (type == kTypeF) return "F" + std::to_string(width) + "." + std::to_string(decimals);
  return std::to_string(code);
}

bool formatFromText(std::string_view text, int32_t& code) {
  if (text.empty()) {
    code = 0;
    return true;
  }
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
  if (letter != 'A' && letter != 'F') {
    std::string_view rest = text;
    // The number must use up the whole text: "12x" leaves "x" in rest and is refused.
    return readCount(rest, code) && rest.empty();
  }
  text.remove_prefix(1);
  int32_t width = 0, decimals = 0;
  if (!readCount(text, width) || width < 1 || width > 255) return false;
  // "F8" is taken as F8.0 and "F8.2" gives width 8 with 2 decimals, while "F2.3" fails because the
  // decimals exceed the width.
  if (letter == 'F' && !text.empty()) {
    if (text.front() != '.') return false;
    text.remove_prefix(1);
    if (!readCount(text, decimals) || decimals > width) return false;
  }
  if (!text.empty()) return false;
  code = DIFENC(letter == 'A' ? kTypeA : kTypeF, width, decimals);
  return true;
}

std::string caseColumnName(const std::string& variableName) {
  std::string lower;
  for (char c : variableName) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Variable names have at most 8 characters, so the longer name cannot meet another variable.
  return lower == kCaseNumberColumn ? variableName + "_VAR" : variableName;
}

std::string quoteIdentifier(std::string_view name) {
  std::string q = "\"";
  for (char c : name) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + '"';
}

Statement::Statement(sqlite3* db, const std::string& sql, std::string& error) {
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    // Frees the statement held so far. Without the test for self-assignment this would finalize
    // the very statement that is kept.
    sqlite3_finalize(stmt_);
    stmt_ = o.stmt_;
    o.stmt_ = nullptr;
  }
  return *this;
}

std::string execute(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return "";
  // The text is copied before sqlite3_free releases SQLite's buffer.
  std::string error = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return error;
}

}  // namespace host::sysfile
