// The scanner: a command's lines into words, numbers, strings and symbols.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "host/blocks.h"
#include "host/tokens.h"

namespace host {
namespace {

// Turns command lines into a flat list of tokens plus a list of scan faults. tokenize gives each
// line its own LineScanner, which appends to the two shared vectors, so no token spans lines.
// Within a line, run skips separators and lets one() take the next name, number, quoted string or
// symbol by its first characters. Faults do not stop the scan: each is filed under the index of
// the token about to be pushed, so a token's own fault has to be diagnosed before its push.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool beginsName(char c) { return isLetter(c) || c == '@' || c == '#' || c == '$'; }
bool continuesName(char c) { return beginsName(c) || isDigit(c) || c == '_' || c == '.'; }

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct ReservedWord {
  const char* word;
  int32_t code;
};
// Words are in capitals because reservedCode compares them with text already passed through
// upper().
constexpr ReservedWord kReserved[] = {
    {"LT", kCodeLT},   {"GT", kCodeGT},    {"EQ", kCodeEQ},   {"LE", kCodeLE},
    {"GE", kCodeGE},   {"NE", kCodeNE},    {"TO", kCodeTO},   {"WITH", kCodeWITH},
    {"BY", kCodeBY},   {"ALL", kCodeALL},  {"AND", kCodeAND}, {"OR", kCodeOR},
    {"NOT", kCodeNOT}};

int32_t reservedCode(const std::string& word) {
  for (const ReservedWord& r : kReserved)
    if (word == r.word) return r.code;
  return kCodeName;
}

// Two-character symbols first, so "<=" is not read as "<" "=".
struct Symbol {
  const char* text;
  int32_t code;
};
// Symbols share codes with the reserved words, and both are pushed as kTokWord, so a parser
// testing for kCodeGE accepts ">=" and "GE" alike.
constexpr Symbol kSymbols[] = {
    {"<=", kCodeLE}, {">=", kCodeGE},    {"~=", kCodeNE},     {"<>", kCodeNE},
    {"<", kCodeLT},  {">", kCodeGT},     {"=", kCodeEQ},      {"+", kCodePlus},
    {"-", kCodeMinus}, {"*", kCodeStar}, {"/", kCodeSlash},   {"(", kCodeLParen},
    {")", kCodeRParen}, {"&", kCodeAmp}, {"|", kCodeBar},     {"~", kCodeTilde}};

constexpr double kNumberLimit = 1.0e300;

// Scans one line; `tokens` and `diags` grow.
class LineScanner {
 public:
  LineScanner(const SourceLine& src, std::vector<Token>& tokens,
              std::vector<ScanDiagnostic>& diags)
      : s_(src.text), line_(src.line), tokens_(tokens), diags_(diags) {}

  void run(bool commandWordFirst) {
    skipSeparators();
    // The command word has its own rule because a hyphen belongs to it: "T-TEST" is one token
    // here, but elsewhere would split at the hyphen. It is also not looked up among the reserved
    // words.
    if (commandWordFirst && i_ < s_.size() && isLetter(s_[i_])) commandWord();
    while (true) {
      skipSeparators();
      if (i_ >= s_.size()) return;
      one();
    }
  }

 private:
  // Reading past the end gives '\0', which is no digit, sign or quote, so look-ahead needs no
  // bounds checks.
  char at(size_t k) const { return k < s_.size() ? s_[k] : '\0'; }
  void skipSeparators() {
    while (i_ < s_.size() && isSeparator(s_[i_])) ++i_;
  }
  // The returned reference holds only until the next push, which may reallocate the vector.
  // Columns are 1-based, start is 0-based.
  Token& push(int32_t cls, int32_t code, std::string text, size_t start) {
    Token t;
    t.tokclass = cls;
    t.code = code;
    t.text = std::move(text);
    t.line = line_;
    t.column = static_cast<int32_t>(start) + 1;
    tokens_.push_back(std::move(t));
    return tokens_.back();
  }
  void diagnose(int32_t number, int32_t severity, size_t start, std::string text) {
    // The current token count is the index the next pushed token will get; for a stray character
    // that is the token after it, or the end of the command.
    diags_.push_back({number, severity, line_, static_cast<int32_t>(start) + 1, std::move(text),
                      static_cast<int32_t>(tokens_.size())});
  }

  void commandWord() {
    size_t start = i_;
    while (i_ < s_.size() && (isLetter(s_[i_]) || isDigit(s_[i_]) || s_[i_] == '-')) ++i_;
    push(kTokWord, kCodeName, upper(s_.substr(start, i_ - start)), start);
  }

  // Length of a number starting at k (digits, fraction, exponent), 0 when none starts there.
  size_t numberLength(size_t k) const {
    size_t j = k;
    while (isDigit(at(j))) ++j;
    // A point needs a digit on one side: "5." and ".5" are numbers, a lone "." is not.
    if (at(j) == '.' && (j > k || isDigit(at(j + 1)))) {
      ++j;
      while (isDigit(at(j))) ++j;
    }
    if (j == k) return 0;
    if (at(j) == 'E' || at(j) == 'e') {
      size_t e = j + 1;
      if (at(e) == '+' || at(e) == '-') ++e;
      // The exponent is taken only if a digit follows, so "2E" gives the number 2 and then the
      // word "E".
      if (isDigit(at(e))) {
        while (isDigit(at(e))) ++e;
        j = e;
      }
    }
    return j - k;
  }

  void number(size_t start, size_t length) {
    std::string text = s_.substr(start, length);
    double v = std::strtod(text.c_str(), nullptr);
    // Written as a negation so that a NaN would count as outside too. "1E400" overflows to
    // infinity in strtod, is reported as 603 and goes on as 1.0e300 with its text unchanged.
    bool outside = !(std::fabs(v) <= kNumberLimit);
    if (outside) v = v < 0 ? -kNumberLimit : kNumberLimit;
    i_ = start + length;
    if (outside) diagnose(603, 3, start, text);
    push(kTokNumber, kCodeName, upper(std::move(text)), start).value = v;
  }

  void quoted(size_t start) {
    char q = s_[start];
    std::string text;
    size_t j = start + 1;
    bool closed = false;
    while (j < s_.size()) {
      if (s_[j] == q) {
        // A doubled quote stands for one quote inside the string: 'it''s' yields it's. The other
        // kind of quote needs no doubling.
        if (at(j + 1) == q) {
          text += q;
          j += 2;
          continue;
        }
        closed = true;
        ++j;
        break;
      }
      text += s_[j++];
    }
    i_ = j;
    // An unclosed string runs to the end of its line and is still pushed, so the fault has a token
    // to belong to.
    if (!closed) diagnose(601, 3, start, text);
    push(kTokString, kCodeName, std::move(text), start);
  }

  void one() {
    size_t start = i_;
    char c = s_[i_];
    // Names are tried before numbers; the two cannot clash, since no name begins with a digit,
    // point or sign.
    if (beginsName(c)) {
      while (i_ < s_.size() && continuesName(s_[i_])) ++i_;
      std::string word = upper(s_.substr(start, i_ - start));
      int32_t code = reservedCode(word);
      push(kTokWord, code, std::move(word), start);
      return;
    }
    if (size_t n = numberLength(start)) return number(start, n);
    // No account is taken of what came before, so "5-3" becomes the numbers 5 and -3, while "5 -
    // 3" becomes 5, "-" and 3.
    if (c == '+' || c == '-') {
      // A sign that directly begins a number belongs to it.
      if (size_t n = numberLength(start + 1)) return number(start, n + 1);
    }
    if (c == '\'' || c == '"') return quoted(start);
    for (const Symbol& sym : kSymbols) {
      std::string_view t(sym.text);
      if (std::string_view(s_).substr(start, t.size()) == t) {
        i_ += t.size();
        push(kTokWord, sym.code, std::string(t), start);
        return;
      }
    }
    // Stepping over the character keeps run's loop moving; no token is pushed for it.
    ++i_;
    diagnose(602, 2, start, std::string(1, c));
  }

  // A reference to the caller's line, which must outlive the scanner; tokenize uses each scanner
  // within a single statement.
  const std::string& s_;
  int32_t line_;
  std::vector<Token>& tokens_;
  std::vector<ScanDiagnostic>& diags_;
  size_t i_ = 0;
};

}  // namespace

std::vector<Token> tokenize(const std::vector<SourceLine>& lines,
                            std::vector<ScanDiagnostic>& diagnostics, bool commandWordFirst) {
  std::vector<Token> tokens;
  for (const SourceLine& l : lines) {
    // The command word is looked for until some token exists, so leading blank lines do not use up
    // the chance.
    LineScanner(l, tokens, diagnostics).run(commandWordFirst && tokens.empty());
  }
  return tokens;
}

}  // namespace host
