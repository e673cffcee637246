// What the system-file writer and reader share: the table layout, the text form of format
// codes, and small SQLite helpers.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace host::sysfile {

// The tables of a system file, in the order they are created.
inline constexpr const char* kTables[] = {"file", "variables", "value_labels", "missing_values",
                                          "cases"};
// The key column of the cases table.
inline constexpr std::string_view kCaseNumberColumn = "case_no";
// SQLite's column limit, less the case number.
inline constexpr int32_t kMaxVariables = 1999;

// A format code as text: "F8.2", "A12"; "" for code 0; other types as the plain code number.
std::string formatToText(int32_t code);
// The inverse; false when the text is none of those forms.
bool formatFromText(std::string_view text, int32_t& code);

// The column of the cases table that holds a variable. SQLite compares column names without
// regard to case, so a variable named CASE_NO gets a column name of its own.
std::string caseColumnName(const std::string& variableName);
// A name quoted for SQL ("..." with inner quotes doubled).
std::string quoteIdentifier(std::string_view name);

// Owns a prepared statement.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const std::string& sql, std::string& error);
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& o) noexcept : stmt_(o.stmt_) { o.stmt_ = nullptr; }
  Statement& operator=(Statement&& o) noexcept;
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs SQL without results; "" or SQLite's message.
std::string execute(sqlite3* db, const char* sql);

}  // namespace host::sysfile
