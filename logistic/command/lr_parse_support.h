// Readers the LOGISTIC REGRESSION subcommand parsers share: tests of the current token, keyword
// tables, variable look-up, the end of a subcommand, the optional-value readers and the value
// list. Tokens come from the command's implicit stream (SSNXT2).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/workarea.h"

namespace lgr {

// ---- The current token ----
bool LrAtEnd();
bool LrAtSlashOrEnd();
// A word or symbol token with this code (host::kCodeSlash, host::kCodeLParen ...).
bool LrAtCode(int32_t code);
bool LrAtPlainName();
bool LrAtNumber();
void LrNextToken(host::WorkArea& wa);
// ERROR(number, 3, severity): a message about the current token.
void LrReportAtToken(int32_t number, int32_t severity = 3);
// Names the variable that the subcommand word opening the command also names (the dependent
// the user may have meant), so that errors of that subcommand say how to use the variable;
// an empty name ends this.
void LrSetSubcommandVariable(std::string_view name);

// ---- Keywords ----
// A table of 8-character blank-padded entries, as the host's keyword matcher reads it.
std::string LrKeywordTable(std::initializer_list<std::string_view> entries);
// 1-based index of the entry the current word matches (abbreviations as the host accepts
// them), 0 for none or when the current token is no word.
int32_t LrMatchKeyword(const std::string& table);

// ---- Variables ----
// The current token's 8-character name looked up in the dictionary: index 0 and message 18514
// for an unknown name, the index and message 18541 for a string wider than 8 characters.
void LrLookupListVariable(int32_t& index, int32_t& message);
// 0 for a numeric variable, else the string width.
int32_t LrVariableWidth(int32_t variable);
// Makes the next message name the variable: its name becomes the current token text.
void LrShowNameAsToken(int32_t variable);

// ---- Subcommand readers ----
// Returns at "/" or the end of the command; otherwise reports 18505 when `report` is set and
// passes over the rest of the subcommand.
void LrEndSubcommand(host::WorkArea& wa, bool report);
// "[=] n", "(n)" or "()": value := the number (truncated toward zero) or the default;
// message 18518 not a number, 18519 no ")".
void LrReadIntegerValue(host::WorkArea& wa, int32_t defaultValue, bool& isDefault,
                        int32_t& value, int32_t& message);
void LrReadRealValue(host::WorkArea& wa, double defaultValue, bool& isDefault, double& value,
                     int32_t& message);
// An optional "(v1 v2 ...)" list of numbers into a growing block of doubles at pool level 1:
// handle (Idx8), size (doubles obtained) and count (values read). allDefault is true when no
// list was read. message: 0, 18518 or 18519; status 1 when the work area is exhausted.
void LrReadValueList(host::WorkArea& wa, bool& allDefault, int32_t& handle, int32_t& size,
                     int32_t& count, int32_t& message, int32_t& status);
// A zeroed block of count cells at the level, appended to `list` (made at the level when 0).
void LrNewListBlock(host::WorkArea& wa, int32_t level, int32_t count, int32_t& list,
                    int32_t& index, int32_t& status);

}  // namespace lgr
