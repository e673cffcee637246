// Small readers the COXREG subcommand parsers share: token tests, keyword tables, variable
// look-up, skipping to the end of a subcommand and the optional-parameter and value-list
// readers. Every reader works on the current token of the stream in CXBLK.token.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/workarea.h"

namespace cox {

// ---- The current token ----
bool atSlashOrEnd();
bool atEnd();
// A word or symbol token with this code (kCodeSlash, kCodeLParen ...).
bool atCode(int32_t code);
// A plain name: a word that is no symbol and no reserved word.
bool atPlainName();
// Any word: a plain name or a reserved word (TO, BY, WITH ...), not a symbol.
bool atWord();
bool atNumber();
bool atString();
// Reads the next token of the command's stream.
void nextToken(host::WorkArea& wa);
// ERROR(number, 3, severity): a message about the current token.
void reportAtToken(int32_t number, int32_t severity = 3);

// ---- Keywords ----
// A table of 8-character blank-padded stems, as the host's keyword matcher reads it.
std::string stemTable(std::initializer_list<std::string_view> stems);
// 1-based index of the stem the current word matches (abbreviations accepted), 0 for none or
// when the current token is not a word.
int32_t matchKeyword(const std::string& table);
// Whether the current word matches this one stem.
bool atKeyword(std::string_view stem);

// ---- Variables ----
// The dictionary index of the variable the whole name names, 0 when none.
int32_t lookupVariable(std::string_view name);
// 0 for a numeric variable, else the string width.
int32_t variableWidth(int32_t variable);
// The variable's name.
std::string variableName(int32_t variable);
// Makes the message that follows name the variable: its name becomes the current token text.
void showNameAsToken(int32_t variable);

// ---- Subcommand readers ----
// Returns at a slash or the end of the command; otherwise reports 18505 when `report` is
// true and passes over the rest of the subcommand.
void SkipToSubcommandEnd(host::WorkArea& wa, int32_t& stream, bool report);
// An optional parameter "[=] n" or "(n)" or "()": value := the number (integer form
// truncated toward zero) or the default; message 18518 not a number, 18519 no ")".
void CxReadIntParameter(host::WorkArea& wa, int32_t& stream, int32_t defaultValue,
                        bool& isDefault, int32_t& value, int32_t& message);
void CxReadRealParameter(host::WorkArea& wa, double defaultValue, bool& isDefault,
                         double& value, int32_t& message);
// An optional "(v1 v2 ...)" list of numbers into a growing array of doubles at pool level 5.
// none := true when no number was read. message: 0, 18518, 18519, or 1 when memory ran out.
void CxReadValueList(host::WorkArea& wa, int32_t& stream, bool& none, int32_t& index,
                     int32_t& capacity, int32_t& count, int32_t& message);

}  // namespace cox
