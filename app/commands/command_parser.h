// Reading a host command's tokens: keywords, names, numbers, strings and variable lists, with
// messages that name the line and column of the offending token.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_tokens.h"
#include "host/activefile.h"

namespace velk {

// Thrown after an error has been reported: the command stops, the next one runs.
struct CommandError {};

class CommandParser {
 public:
  // `skipWords` command words are passed over (1 or 2).
  CommandParser(const std::vector<host::SourceLine>& lines, int32_t skipWords);

  const Token& peek() const { return tokens_[pos_]; }
  const Token& next();  // returns the current token and moves past it
  bool atEnd() const { return peek().tokclass == 1; }
  bool atSlash() const { return isSymbol(host::kCodeSlash); }
  bool isSymbol(int32_t code) const { return peek().tokclass == 2 && peek().code == code && !isNameToken(); }
  bool isNameToken() const;
  // The current token is this keyword (a word of at least 3 characters that begins it, or
  // the whole keyword).
  bool isKeyword(std::string_view keyword) const;
  // Reads past the keyword when it stands here.
  bool acceptKeyword(std::string_view keyword);
  bool acceptSymbol(int32_t code);
  void acceptEquals() { acceptSymbol(host::kCodeEQ); }
  void expectSymbol(int32_t code, std::string_view what);
  void expectEnd();

  std::string readName(std::string_view what);  // a word that is not a symbol
  std::string readString(std::string_view what);
  double readNumber(std::string_view what);
  int64_t readInteger(std::string_view what, int64_t lo, int64_t hi);
  // A quoted path or a file-handle name.
  std::string readFileSpec();
  // Names and "a TO b" ranges of the active file (ALL for every variable), up to a "/", a
  // symbol or the end; at least one.
  // `places`, when given, gets the token that named each variable.
  std::vector<int32_t> readVariables(const host::Dictionary& dict, bool numericOnly,
                                     std::vector<Token>* places = nullptr);

  // Reports an error at the current token (or at `at`) and throws CommandError.
  [[noreturn]] void fail(int32_t number, std::string_view detail = {}) const;
  [[noreturn]] void failAt(const Token& at, int32_t number, std::string_view detail = {}) const;
  void warnAt(const Token& at, int32_t number, std::string_view detail = {}) const;

  // The raw text of the command from token `from` to the end, lines joined by blanks; the
  // columns map back to the lines through placeOf.
  std::string restOfText(const Token& from, std::vector<std::pair<int32_t, int32_t>>& places) const;

 private:
  const std::vector<host::SourceLine>& lines_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
};

// Text of a message from the catalogue followed by a detail.
std::string messageWithDetail(int32_t number, std::string_view detail);

}  // namespace velk
