// The host commands' token reader.
#include "commands/command_parser.h"

#include <cctype>
#include <cmath>

#include "host/files.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/nodata.h"

namespace velk {
namespace {

// Where a message points: the token's line, column and text; at the command's end no line
// and no text.
struct TokenPlace {
  int32_t line;
  int32_t column;
  std::string token;
};
// The end token keeps its column, although its line becomes 0.
TokenPlace placeOf(const Token& t) {
  if (t.tokclass == host::kTokEnd) return {0, t.column, ""};
  return {t.line, t.column, t.text};
}

}  // namespace

// A number without catalogue text still gives a readable message, such as "Message 810. Expected:
// ON or OFF."
std::string messageWithDetail(int32_t number, std::string_view detail) {
  std::string text = host::messageText(number);
  if (text.empty()) text = "Message " + std::to_string(number) + ".";
  if (!detail.empty()) text += " " + std::string(detail);
  return text;
}

// The parser keeps a reference to the lines, not a copy, so they must outlive it; restopfText
// reads them again.
CommandParser::CommandParser(const std::vector<host::SourceLine>& lines, int32_t skipWords)
    : lines_(lines) {
  std::vector<TokenIssue> issues;
  tokens_ = tokenizeCommand(lines, issues);
  bool fatal = false;
  for (const TokenIssue& i : issues) {
    host::reportHostMessage(i.number, i.severity, messageWithDetail(i.number, ""), i.line, i.column,
                            i.token);
    fatal = fatal || i.severity >= 3;
  }
  // Thrown only after the loop, so that every scanner issue is reported and not just the first
  // fatal one. Issues below severity 3 let the command go on.
  if (fatal) throw CommandError{};
  // Stops at the end token when the command has fewer words than are to be skipped.
  for (int32_t k = 0; k < skipWords && !atEnd(); ++k) ++pos_;
}

// The position never moves beyond the end token, so peek stays valid and repeated calls at the end
// return that same token. The reference remains good after later reads because the token list does
// not change once the constructor is done.
const Token& CommandParser::next() {
  const Token& t = tokens_[pos_];
  if (pos_ + 1 < tokens_.size()) ++pos_;
  return t;
}

// Words and symbols share token class 2, so the first character tells them apart; isSymbol relies
// on this to exclude words.
bool CommandParser::isNameToken() const {
  const Token& t = peek();
  return t.tokclass == 2 && !t.text.empty() &&
         (std::isalpha(static_cast<unsigned char>(t.text[0])) || t.text[0] == '@' ||
          t.text[0] == '#' || t.text[0] == '$');
}

// VAR is taken for VARIABLES but VA is not. A two-letter keyword such as ON must be written whole.
bool CommandParser::isKeyword(std::string_view keyword) const {
  if (!isNameToken()) return false;
  const std::string& w = peek().text;
  if (w == keyword) return true;
  return w.size() >= 3 && w.size() <= keyword.size() && keyword.substr(0, w.size()) == w;
}

// On a mismatch nothing is consumed, so callers can test one alternative after another.
bool CommandParser::acceptKeyword(std::string_view keyword) {
  if (!isKeyword(keyword)) return false;
  next();
  return true;
}

bool CommandParser::acceptSymbol(int32_t code) {
  if (!isSymbol(code)) return false;
  next();
  return true;
}

void CommandParser::expectSymbol(int32_t code, std::string_view what) {
  if (!acceptSymbol(code)) fail(810, std::string("Expected: ") + std::string(what) + ".");
}

// Called once a command has read all it understands, so that leftover tokens are refused instead
// of ignored.
void CommandParser::expectEnd() {
  if (!atEnd()) fail(811);
}

std::string CommandParser::readName(std::string_view what) {
  if (!isNameToken()) fail(810, std::string("Expected: ") + std::string(what) + ".");
  return next().text;
}

std::string CommandParser::readString(std::string_view what) {
  if (peek().tokclass != 4) fail(810, std::string("Expected: ") + std::string(what) + " in quotes.");
  return next().text;
}

double CommandParser::readNumber(std::string_view what) {
  if (peek().tokclass != 3) fail(810, std::string("Expected: ") + std::string(what) + ".");
  return next().value;
}

int64_t CommandParser::readInteger(std::string_view what, int64_t lo, int64_t hi) {
  // Held before the number is read, so that a range error points at the number and not at the
  // token after it.
  const Token& t = peek();
  double v = readNumber(what);
  // The test comes before the cast because converting a double outside the integer's range is
  // undefined. For WIDTH, both 80.5 and 300 are refused here.
  if (v != std::floor(v) || v < double(lo) || v > double(hi))
    failAt(t, 812, std::string(what) + " must be a whole number from " + std::to_string(lo) +
                       " to " + std::to_string(hi) + ".");
  return static_cast<int64_t>(v);
}

std::string CommandParser::readFileSpec() {
  const Token& t = peek();
  if (t.tokclass == 4) {
    if (t.text.empty()) fail(758);
    return next().text;
  }
  if (isNameToken()) {
    std::string path;
    // The name is consumed only after the lookup succeeds, so the error points at the handle
    // itself.
    if (!host::lookupFileHandle(t.text, path)) fail(751);
    next();
    return path;
  }
  fail(758);
}

std::vector<int32_t> CommandParser::readVariables(const host::Dictionary& dict, bool numericOnly,
                                                 std::vector<Token>* places) {
  // With no data loaded no list can be read; that is said once, instead of "not a variable".
  if (const TokenPlace at = placeOf(peek()); host::reportNoData(at.line, at.column, at.token)) throw CommandError{};
  std::vector<int32_t> out;
  // Both lists grow together, so places[i] belongs to out[i]; DESCRIBE depends on this pairing to
  // tell ALL from a named variable.
  auto add = [&](const Token& t, int32_t v) {
    out.push_back(v);
    if (places) places->push_back(t);
  };
  // A string in a range or under ALL is named, since the token the message points at is not it.
  auto check = [&](const Token& t, int32_t v) {
    // Runs before each add, so with numericOnly the first string variable ends the command.
    if (!numericOnly || !dict.at(v).isString()) return;
    if (t.text == dict.at(v).name) failAt(t, 655);
    failAt(t, 655, (t.code == host::kCodeALL ? "ALL holds the string variable " : "The range holds the string variable ") +
                       dict.at(v).name + ".");
  };
  // Variable numbers start at 1, which leaves 0 free to mean that the name was not found.
  auto lookup = [&](const Token& t) {
    if (t.text.size() > 8) failAt(t, 657, host::longNameDetail(dict, t.text));
    int32_t v = dict.find(t.text);
    if (v == 0) failAt(t, 651);
    return v;
  };
  // Variables keep the order written and repeats are not removed. A slash, number or quoted string
  // ends the list and is left for the caller.
  while (!atEnd() && (isNameToken() || peek().code == host::kCodeALL)) {
    const Token& t = next();
    if (t.code == host::kCodeALL) {
      for (int32_t v = 1; v <= dict.size(); ++v)
        if (!dict.at(v).isContinuation()) {
          check(t, v);
          add(t, v);
        }
      continue;
    }
    int32_t first = lookup(t);
    if (peek().code == host::kCodeTO && peek().tokclass == 2) {
      next();
      const Token& u = peek();
      if (!isNameToken()) fail(654);
      next();
      int32_t last = lookup(u);
      // A range follows dictionary order, so its end may not precede its start; equal ends give
      // one variable. With ends 3 and 6 and a continuation at 4, the result is 3, 5, 6.
      if (last < first) failAt(u, 652);
      for (int32_t v = first; v <= last; ++v)
        if (!dict.at(v).isContinuation()) {
          check(u, v);
          add(u, v);
        }
    } else {
      check(t, first);
      add(t, first);
    }
  }
  if (out.empty()) fail(654);
  return out;
}

void CommandParser::fail(int32_t number, std::string_view detail) const { failAt(peek(), number, detail); }

// Severity 3 marks an error. The message goes out before the throw because CommandError carries no
// details of its own.
void CommandParser::failAt(const Token& t, int32_t number, std::string_view detail) const {
  const TokenPlace at = placeOf(t);
  host::reportHostMessage(number, 3, messageWithDetail(number, detail), at.line, at.column, at.token);
  throw CommandError{};
}

// Severity 2 is a warning: the method returns and the command continues.
void CommandParser::warnAt(const Token& t, int32_t number, std::string_view detail) const {
  const TokenPlace at = placeOf(t);
  host::reportHostMessage(number, 2, messageWithDetail(number, detail), at.line, at.column, at.token);
}

std::string CommandParser::restOfText(const Token& from,
                                      std::vector<std::pair<int32_t, int32_t>>& places) const {
  std::string text;
  places.clear();
  bool started = false;
  for (const host::SourceLine& l : lines_) {
    size_t start = 0;
    if (!started) {
      if (l.line != from.line) continue;
      started = true;
      start = static_cast<size_t>(from.column - 1);
    } else {
      text += ' ';
      // Column 0 marks the joining blank, which stands nowhere in the source; compileOrFail checks
      // for it.
      places.push_back({l.line, 0});
    }
    for (size_t i = start; i < l.text.size(); ++i) {
      text += l.text[i];
      places.push_back({l.line, static_cast<int32_t>(i + 1)});
    }
  }
  return text;
}

}  // namespace velk
