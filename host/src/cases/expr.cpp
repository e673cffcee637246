// Numeric expressions: a small lexer, a recursive-descent compiler to a postfix program, and
// its evaluation over one case; and the time program that runs such programs in order.
#include "host/expr.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/nodata.h"

namespace host {

namespace {

// Turns the text of a numeric expression into a postfix program and runs that program on one
// case's slots. lex() cuts the text into tokens, ExpressionCompiler walks them with one method per
// precedence level and appends nodes in the order they must run, and Expression::evaluate()
// replays the nodes on a stack of doubles. Errors travel as a thrown CompileError, which
// Expression::compile() turns into a message and a column. Missing values travel through
// evaluation as kSysmis. The time program is one shared list of compiled steps, each writing its
// result back into the slots.
enum class Op : uint8_t {
  // Var turns a user-missing value into kSysmis as it is loaded; RawVar loads the stored number as
  // it stands.
  Const, Var, RawVar, Neg, Add, Sub, Mul, Div, Pow,
  Lt, Gt, Le, Ge, Eq, Ne, And, Or, Not,
  Ln, Exp, Sqrt, Abs, Lg10, Rnd, Trunc, Mod, Min, Max, Missing, Sysmis,
  StringRelation  // pushes 1 or 0; its relation, in `relation`, compares two string operands
};

// One limit with two effects: a literal beyond it is a compile error, while a computed result
// beyond it becomes missing.
inline constexpr double kLargest = 1.0e300;

}  // namespace

// A string variable's value in the case's slots, or a quoted value.
struct StringOperand {
  // Zero-based, one less than the variable's number in the dictionary.
  int32_t slot = -1;  // -1: the quoted `text`
  int32_t width = 0;
  std::string text;
  MissingSpec missing;
};

// One postfix instruction. Which fields count depends on op; the compiler leaves the others at
// their defaults.
struct Expression::Node {
  Op op = Op::Const;
  // The compiler sizes the stack from this count and evaluate() pops by it, so it must equal what
  // the operator really consumes. Nodes that only push a value keep 0.
  int32_t argc = 0;    // operands taken from the stack (MIN and MAX take any number)
  double value = 0.0;  // Const
  int32_t slot = 0;    // Var, RawVar: slot of the case
  MissingSpec missing; // Var: its user-missing values
  Op relation = Op::Eq;               // StringRelation
  StringOperand left, right;          // StringRelation
};

// Defined here because destroying the vector of nodes needs the complete Node type.
Expression::~Expression() = default;

namespace {

// ---- Lexer ----

enum class Tok { End, Number, Name, Symbol, String };

// The column travels with the token so that an error found long after lexing can still point into
// the text.
struct Token {
  Tok kind = Tok::End;
  std::string text;  // names upper case; symbols and quoted values as written
  double number = 0.0;
  int32_t column = 1;  // 1-based
};

// Thrown by the lexer and the compiler alike and caught in Expression::compile.
struct CompileError {
  std::string message;
  int32_t column;
};

// The cast matters: the character classification functions are undefined for negative char values.
bool nameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '@' || c == '#' || c == '$';
}
bool nameChar(char c) {
  return nameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// The list ends with an End token, so the parser can look at the current token without a bounds
// check, and at the next one whenever the current one is not End.
std::vector<Token> lex(std::string_view text) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    auto column = static_cast<int32_t>(i + 1);
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    Token t;
    t.column = column;
    // A point begins a number only before a digit: .5 is a number, while a lone point is refused
    // as a character.
    bool digitNext = i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]));
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && digitNext)) {
      size_t j = i;
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      if (j < text.size() && text[j] == '.') ++j;
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      if (j < text.size() && (text[j] == 'E' || text[j] == 'e')) {
        // The exponent is taken only when a digit follows, so 2E+3 is one number, but 2E gives the
        // number 2 and then the name E.
        size_t k = j + 1;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
        if (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) {
          while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
          j = k;
        }
      }
      std::string digits(text.substr(i, j - i));
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), t.number);
      // from_chars reports a value that a double cannot hold through ec; the second test catches
      // those that fit but pass the limit.
      if (ec != std::errc() || std::fabs(t.number) > kLargest)
        throw CompileError{"The number " + digits + " is outside the range -1.0E300 to 1.0E300.",
                           column};
      t.kind = Tok::Number;
      t.text = digits;
      i = j;
    } else if (c == '\'' || c == '"') {
      // A quoted value; a doubled quote stands for one.
      size_t j = i + 1;
      // With 'it''s' the first inner quote is followed by another, so one quote is added and both
      // are skipped; the last quote has no partner and ends the value as it's.
      for (;; ++j) {
        if (j >= text.size()) throw CompileError{"A quoted value is not closed.", column};
        if (text[j] != c) {
          t.text += text[j];
        } else if (j + 1 < text.size() && text[j + 1] == c) {
          t.text += c;
          ++j;
        } else {
          break;
        }
      }
      t.kind = Tok::String;
      i = j + 1;
    } else if (nameStart(c)) {
      size_t j = i;
      while (j < text.size() && nameChar(text[j])) ++j;
      t.kind = Tok::Name;
      // Names are folded to upper case here, so the later comparisons with function names and
      // keywords are plain equality.
      for (char ch : text.substr(i, j - i))
        t.text += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      i = j;
    } else {
      // Pairs are tried before single characters, so <= never reaches the parser as < and =. With
      // a blank between them they are two symbols.
      static const char* const twoChar[] = {"**", "<=", ">=", "~=", "<>"};
      t.kind = Tok::Symbol;
      for (const char* s : twoChar)
        if (text.substr(i, 2) == s) t.text = s;
      if (t.text.empty()) {
        if (std::string_view("+-*/()<>=&|~,").find(c) == std::string_view::npos)
          throw CompileError{std::string("The character '") + c + "' cannot stand in an expression.",
                             column};
        t.text = std::string(1, c);
      }
      i += t.text.size();
    }
    out.push_back(std::move(t));
  }
  Token end;
  // One past the last character, so an error at the end of the text has a place to point to.
  end.column = static_cast<int32_t>(text.size() + 1);
  out.push_back(end);
  return out;
}

// ---- Compiler ----

struct FunctionInfo {
  const char* name;
  Op op;
  int32_t minArgs, maxArgs;  // maxArgs -1: any number
};

// The argument counts in this table protect the evaluator: Min and Max read their first operand
// unconditionally, and the other functions must have exactly one or two.
const FunctionInfo* findFunction(std::string_view name) {
  static const FunctionInfo functions[] = {
      {"LN", Op::Ln, 1, 1},       {"EXP", Op::Exp, 1, 1},   {"SQRT", Op::Sqrt, 1, 1},
      {"ABS", Op::Abs, 1, 1},     {"LG10", Op::Lg10, 1, 1}, {"RND", Op::Rnd, 1, 1},
      {"TRUNC", Op::Trunc, 1, 1}, {"MOD", Op::Mod, 2, 2},   {"MIN", Op::Min, 1, -1},
      {"MAX", Op::Max, 1, -1},    {"MISSING", Op::Missing, 1, 1}, {"SYSMIS", Op::Sysmis, 1, 1}};
  for (const FunctionInfo& f : functions)
    if (name == f.name) return &f;
  return nullptr;
}

}  // namespace

// Deeper nesting (parentheses, function arguments, runs of signs, NOTs and **) is refused, so
// that no expression can exhaust the stack of the recursive compiler.
inline constexpr int32_t kMaxNesting = 256;

// Recursive descent from the loosest operator to the tightest: OR, AND, NOT, relations, sums,
// products, signs, **, then single values. Each method leaves pos after what it consumed and adds
// nodes whose net effect is one value on the stack.
struct ExpressionCompiler {
  const Dictionary& dict;
  std::vector<Token> tokens;
  size_t pos = 0;
  std::vector<Expression::Node> program;
  int32_t nesting = 0;

  // Counts one level of nesting for as long as it lives.
  struct Nested {
    ExpressionCompiler& c;
    explicit Nested(ExpressionCompiler& compiler) : c(compiler) {
      // The outermost orExpr takes a level itself, so 255 nested parentheses pass and the 256th is
      // refused. When this throws, the destructor does not run and the count stays raised, which
      // is harmless because compile() then drops the whole compiler.
      if (++c.nesting > kMaxNesting) c.fail("The expression is nested too deeply.");
    }
    ~Nested() { --c.nesting; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
  };

  const Token& peek() const { return tokens[pos]; }
  bool isSymbol(std::string_view s) const {
    return peek().kind == Tok::Symbol && peek().text == s;
  }
  bool isWord(std::string_view s) const { return peek().kind == Tok::Name && peek().text == s; }
  // Moves past the current token only on a match; otherwise pos is unchanged and the caller can
  // try the next alternative.
  bool accept(std::initializer_list<std::string_view> symbols,
              std::initializer_list<std::string_view> words = {}) {
    for (auto s : symbols)
      if (isSymbol(s)) return ++pos, true;
    for (auto w : words)
      if (isWord(w)) return ++pos, true;
    return false;
  }
  [[noreturn]] void fail(const std::string& message) const {
    throw CompileError{message, peek().column};
  }
  void emit(Op op, int32_t argc) {
    Expression::Node n;
    n.op = op;
    n.argc = argc;
    program.push_back(n);
  }

  void orExpr() {
    Nested level(*this);
    andExpr();
    // The operator is emitted after its right operand, which groups to the left: a | b | c becomes
    // a b | c |.
    while (accept({"|"}, {"OR"})) {
      andExpr();
      emit(Op::Or, 2);
    }
  }
  void andExpr() {
    notExpr();
    while (accept({"&"}, {"AND"})) {
      notExpr();
      emit(Op::And, 2);
    }
  }
  void notExpr() {
    // NOT sits above the relations, so NOT a = b negates the whole comparison.
    if (accept({"~"}, {"NOT"})) {
      Nested level(*this);
      notExpr();
      emit(Op::Not, 1);
      return;
    }
    relation();
  }
  // Leaves op untouched when it returns false.
  bool relationOperator(Op& op) {
    if (accept({"<"}, {"LT"}))
      op = Op::Lt;
    else if (accept({">"}, {"GT"}))
      op = Op::Gt;
    else if (accept({"<="}, {"LE"}))
      op = Op::Le;
    else if (accept({">="}, {"GE"}))
      op = Op::Ge;
    else if (accept({"="}, {"EQ"}))
      op = Op::Eq;
    else if (accept({"~=", "<>"}, {"NE"}))
      op = Op::Ne;
    else
      return false;
    return true;
  }
  void relation() {
    if (atStringOperand())
      stringRelation();
    else
      sum();
    // Relations chain from the left on their 1 or 0 results: 3 > 2 > 1 is first 1 > 1 and so gives
    // 0.
    for (;;) {
      Op op;
      if (!relationOperator(op)) return;
      if (atStringOperand()) fail("A number cannot be compared with a string.");
      sum();
      emit(op, 2);
    }
  }
  bool isCall() const {
    // Requires that the current token is not End, since it reads the one after it.
    return tokens[pos + 1].kind == Tok::Symbol && tokens[pos + 1].text == "(";
  }
  // Returns the 1-based variable number, or 0 for an unknown name or one longer than 8 characters,
  // which is not looked up at all.
  int32_t lookup(const std::string& name) const { return name.size() <= 8 ? dict.find(name) : 0; }
  // A quoted value, or the name of a string variable (not a function call).
  bool atStringOperand() const {
    const Token& t = peek();
    if (t.kind == Tok::String) return true;
    if (t.kind != Tok::Name || isCall()) return false;
    int32_t v = lookup(t.text);
    return v > 0 && dict.at(v).isString();
  }
  StringOperand stringOperand() {
    // The reference stays good after pos moves, because the token list does not change during
    // compilation.
    const Token& t = peek();
    StringOperand s;
    if (t.kind == Tok::String) {
      s.text = t.text;
      s.width = static_cast<int32_t>(t.text.size());
    } else {
      int32_t v = lookup(t.text);
      s.slot = v - 1;
      s.width = dict.at(v).width;
      s.missing = dict.at(v).missing;
    }
    ++pos;
    // Caught here to give the message about strings, at the operand's column and not the
    // operator's.
    for (const char* op : {"+", "-", "*", "/", "**"})
      if (isSymbol(op)) throw CompileError{inArithmetic(t), t.column};
    return s;
  }
  static std::string inArithmetic(const Token& t) {
    return (t.kind == Tok::String ? std::string("A quoted value") : t.text + " is a string variable; it") +
           " can only be compared (= <> < > <= >=) with a string variable or a quoted value, not used "
           "in arithmetic.";
  }
  // Strings are compared only with strings, by their bytes, the shorter padded with blanks.
  void stringRelation() {
    const Token first = peek();
    Expression::Node n;
    // Both operands live inside the node, so argc stays 0 and the node simply pushes one value.
    n.op = Op::StringRelation;
    n.left = stringOperand();
    if (!relationOperator(n.relation)) throw CompileError{inArithmetic(first), first.column};
    if (!atStringOperand()) {
      const Token& r = peek();
      // This call does not return: a name that lookup() answers with 0 is one that variable()
      // refuses.
      if (r.kind == Tok::Name && !isCall() && lookup(r.text) == 0) variable(Op::Var);  // says why
      fail("A string cannot be compared with a number.");
    }
    n.right = stringOperand();
    program.push_back(std::move(n));
  }
  void sum() {
    product();
    // The loop makes equal operators group to the left: 7 - 2 - 1 is 7 2 - 1 -, which is 4.
    for (;;) {
      if (accept({"+"}))
        product(), emit(Op::Add, 2);
      else if (accept({"-"}))
        product(), emit(Op::Sub, 2);
      else
        return;
    }
  }
  void product() {
    unary();
    for (;;) {
      if (accept({"*"}))
        unary(), emit(Op::Mul, 2);
      else if (accept({"/"}))
        unary(), emit(Op::Div, 2);
      else
        return;
    }
  }
  // Unary minus binds less tightly than **: -2**2 is -4.
  void unary() {
    if (accept({"-"})) {
      Nested level(*this);
      unary();
      emit(Op::Neg, 1);
    } else if (accept({"+"})) {
      Nested level(*this);
      unary();
    } else {
      power();
    }
  }
  // ** groups to the right: 2**3**2 is 2**9; its exponent may carry a sign.
  void power() {
    primary();
    if (accept({"**"})) {
      // Needed because a chain of ** recurses through unary() and back here without passing
      // orExpr.
      Nested level(*this);
      unary();
      emit(Op::Pow, 2);
    }
  }
  void primary() {
    const Token& t = peek();
    if (t.kind == Tok::Number) {
      Expression::Node n;
      n.op = Op::Const;
      n.value = t.number == 0.0 ? 0.0 : t.number;
      program.push_back(n);
      ++pos;
      return;
    }
    if (accept({"("})) {
      orExpr();
      if (!accept({")"})) fail("A ')' is expected here.");
      return;
    }
    if (t.kind == Tok::Name) {
      bool call = tokens[pos + 1].kind == Tok::Symbol && tokens[pos + 1].text == "(";
      if (call) {
        // A function name counts as one only before '(', so a variable may be called MIN. Any
        // other name before '(' is tried as a variable, and the '(' is then left over as an error.
        if (const FunctionInfo* f = findFunction(t.text)) return function(*f);
      }
      variable(Op::Var);
      return;
    }
    if (t.kind == Tok::String) fail(inArithmetic(t));
    if (t.kind == Tok::End) fail("The expression ends where a value is expected.");
    fail("A number, a variable, a function or '(' is expected here.");
  }
  void variable(Op op) {
    const Token& t = peek();
    // Tested before the length and the dictionary, so that a misplaced operator word gets a
    // message about the absent value.
    static const char* const keywords[] = {"AND", "OR", "NOT", "EQ", "NE", "LT", "GT", "LE", "GE"};
    for (const char* k : keywords)
      if (t.text == k) fail("A value is expected before or after " + t.text + ".");
    if (t.text.size() > 8) fail("A variable name has at most 8 characters. " + longNameDetail(dict, t.text));
    int32_t v = dict.find(t.text);
    if (v == 0) {
      bool call = tokens[pos + 1].kind == Tok::Symbol && tokens[pos + 1].text == "(";
      std::string why = noDataLoaded() ? " " + noDataText() : "";
      fail(t.text + (call ? " is neither a function nor a variable." : " is not a variable.") + why);
    }
    const Variable& var = dict.at(v);
    if (var.isString()) fail(inArithmetic(t));
    Expression::Node n;
    n.op = op;
    // Dictionary numbers start at 1, slots at 0.
    n.slot = v - 1;
    n.missing = var.missing;
    program.push_back(n);
    ++pos;
  }
  void function(const FunctionInfo& f) {
    // Name and column are kept now because the argument count is only known, and can only be
    // reported, after the arguments have been passed.
    std::string name = peek().text;
    int32_t column = peek().column;
    pos += 2;  // the name and '('
    int32_t argc = 0;
    if (!isSymbol(")")) {
      do {
        // SYSMIS of a variable looks at the stored value, not at its user-missing status.
        bool bareVariable = peek().kind == Tok::Name &&
                            tokens[pos + 1].kind == Tok::Symbol &&
                            (tokens[pos + 1].text == ")" || tokens[pos + 1].text == ",");
        // Only a name standing alone as an argument is loaded raw. With a user-missing X,
        // SYSMIS(X) is 0 but SYSMIS(X+1) is 1, since there X is loaded as missing.
        if (f.op == Op::Sysmis && bareVariable)
          variable(Op::RawVar);
        else
          orExpr();
        ++argc;
      } while (accept({","}));
    }
    if (!accept({")"})) fail("A ',' or ')' is expected here.");
    if (argc < f.minArgs || (f.maxArgs >= 0 && argc > f.maxArgs)) {
      std::string want = f.maxArgs < 0   ? "at least " + std::to_string(f.minArgs)
                         : f.minArgs == f.maxArgs ? std::to_string(f.minArgs)
                                                  : std::to_string(f.minArgs) + " to " +
                                                        std::to_string(f.maxArgs);
      throw CompileError{name + " takes " + want + " argument" + (want == "1" ? "" : "s") + ".",
                         column};
    }
    emit(f.op, argc);
  }
};

std::unique_ptr<Expression> Expression::compile(std::string_view text, const Dictionary& dict,
                                                std::string& error, int32_t& errorColumn) {
  error.clear();
  errorColumn = 0;
  try {
    // Lexing happens inside the try because it throws the same error type as the parser.
    ExpressionCompiler c{dict, lex(text), 0, {}};
    if (c.peek().kind == Tok::End) c.fail("An expression is expected.");
    c.orExpr();
    // Without this test, text such as "1 2" would compile as 1 and the rest would be ignored.
    if (c.peek().kind != Tok::End) c.fail("An operator or the end of the expression is expected here.");
    std::unique_ptr<Expression> e(new Expression());
    int32_t depth = 0;
    for (const Node& n : c.program) {
      // Each node pops argc values and pushes one. For 2 + 3 * 4 the depth runs 1, 2, 3, 2, 1, so
      // the stack needs 3 places.
      depth += 1 - n.argc;
      e->maxDepth_ = std::max(e->maxDepth_, depth);
    }
    e->nodes_ = std::move(c.program);
    return e;
  } catch (const CompileError& err) {
    error = err.message;
    errorColumn = err.column;
    return nullptr;
  }
}

namespace {

// Exact equality is right here: kSysmis is a marker that is copied, not computed.
bool missing(double x) { return x == kSysmis; }

// A result that is not a finite number within +-1.0E300 is missing; -0 becomes +0.
double checked(double r) {
  if (!std::isfinite(r) || std::fabs(r) > kLargest) return kSysmis;
  return r == 0.0 ? 0.0 : r;
}

double truth(bool b) { return b ? 1.0 : 0.0; }

// The view points into the node or the slots and must not outlive them. A variable is read for its
// full width, starting at its slot.
std::string_view stringValue(const StringOperand& s, const Cell8* slots) {
  if (s.slot < 0) return s.text;
  return {slots[s.slot].c, static_cast<size_t>(s.width)};
}

// A string variable's user-missing values are its first 8 characters, as the dictionary keeps them.
bool isUserMissingString(const StringOperand& s, const Cell8* slots) {
  // A quoted value is never user-missing, even when it equals a missing value of the variable
  // beside it.
  if (s.slot < 0) return false;
  for (int32_t k = 0; k < s.missing.kind && k < 3; ++k)
    if (std::memcmp(s.missing.s[k].c, slots[s.slot].c, 8) == 0) return true;
  return false;
}

// -1, 0 or 1: the bytes compared as unsigned, the shorter value padded with blanks.
int32_t compareBlankPadded(std::string_view a, std::string_view b) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // 'A' against 'AB' compares a blank with B at the second place and gives -1; 'A' against 'A  '
    // gives 0.
    auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

double stringRelation(const Expression::Node& n, const Cell8* slots) {
  // Missing wins over every relation, including "not equal".
  if (isUserMissingString(n.left, slots) || isUserMissingString(n.right, slots)) return kSysmis;
  int32_t c = compareBlankPadded(stringValue(n.left, slots), stringValue(n.right, slots));
  switch (n.relation) {
    case Op::Lt: return truth(c < 0);
    case Op::Gt: return truth(c > 0);
    case Op::Le: return truth(c <= 0);
    case Op::Ge: return truth(c >= 0);
    case Op::Eq: return truth(c == 0);
    // Ne, the only other relation that relationOperator() can set.
    default: return truth(c != 0);
  }
}

double unaryOp(Op op, double x) {
  // These two come before the general missing test, which would otherwise swallow their answer.
  // They differ only in how the compiler loaded the operand.
  if (op == Op::Missing) return truth(missing(x));
  if (op == Op::Sysmis) return truth(missing(x));
  if (missing(x)) return kSysmis;
  switch (op) {
    case Op::Neg: return -x;
    case Op::Not: return truth(x == 0.0);
    case Op::Ln: return x > 0.0 ? std::log(x) : kSysmis;
    case Op::Lg10: return x > 0.0 ? std::log10(x) : kSysmis;
    case Op::Exp: return std::exp(x);
    case Op::Sqrt: return x >= 0.0 ? std::sqrt(x) : kSysmis;
    case Op::Abs: return std::fabs(x);
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    case Op::Rnd: return std::round(x);
    case Op::Trunc: return std::trunc(x);
    default: return kSysmis;
  }
}

double binaryOp(Op op, double a, double b) {
  // AND and OR are decided by one known operand even when the other is missing.
  if (op == Op::And) {
    // Missing AND 0 is 0, whereas missing AND 1 stays missing; any number other than 0 counts as
    // true.
    if ((!missing(a) && a == 0.0) || (!missing(b) && b == 0.0)) return 0.0;
    return missing(a) || missing(b) ? kSysmis : 1.0;
  }
  if (op == Op::Or) {
    if ((!missing(a) && a != 0.0) || (!missing(b) && b != 0.0)) return 1.0;
    return missing(a) || missing(b) ? kSysmis : 0.0;
  }
  if (missing(a) || missing(b)) return kSysmis;
  switch (op) {
    case Op::Add: return a + b;
    case Op::Sub: return a - b;
    case Op::Mul: return a * b;
    case Op::Div: return b == 0.0 ? kSysmis : a / b;
    case Op::Pow: return std::pow(a, b);  // a domain error gives NaN or infinity: missing
    // The result takes the sign of the first operand: MOD(-7, 3) is -1.
    case Op::Mod: return b == 0.0 ? kSysmis : std::fmod(a, b);
    case Op::Lt: return truth(a < b);
    case Op::Gt: return truth(a > b);
    case Op::Le: return truth(a <= b);
    case Op::Ge: return truth(a >= b);
    case Op::Eq: return truth(a == b);
    case Op::Ne: return truth(a != b);
    default: return kSysmis;
  }
}

}  // namespace

double Expression::evaluate(const Cell8* slots) const {
  constexpr int32_t kSmallStack = 64;
  double small[kSmallStack];
  std::vector<double> large;
  double* stack = small;
  // The fixed array spares an allocation per case; only programs deeper than 64 values use the
  // vector.
  if (maxDepth_ > kSmallStack) {
    large.resize(static_cast<size_t>(maxDepth_));
    stack = large.data();
  }
  int32_t top = 0;  // number of values on the stack
  for (const Node& n : nodes_) {
    switch (n.op) {
      case Op::Const:
        stack[top++] = n.value;
        break;
      case Op::Var:
      case Op::RawVar: {
        double x = slots[n.slot].d;
        if (n.op == Op::Var && !missing(x) && isUserMissingNumber(n.missing, x)) x = kSysmis;
        stack[top++] = x;
        break;
      }
      case Op::StringRelation:
        stack[top++] = stringRelation(n, slots);
        break;
      case Op::Min:
      case Op::Max: {
        // The compiler guarantees at least one operand, so this place is filled.
        double r = stack[top - n.argc];
        bool anyMissing = false;
        for (int32_t k = top - n.argc; k < top; ++k) {
          // One missing operand makes the whole result missing; the others are not compared
          // without it.
          anyMissing = anyMissing || missing(stack[k]);
          r = n.op == Op::Min ? std::min(r, stack[k]) : std::max(r, stack[k]);
        }
        top -= n.argc;
        stack[top++] = anyMissing ? kSysmis : r;
        break;
      }
      default:
        if (n.argc == 1) {
          stack[top - 1] = checked(unaryOp(n.op, stack[top - 1]));
        } else {
          // The right operand was pushed last and comes off first: for 7 - 2, b is 2 and 7 lies
          // below it.
          double b = stack[--top];
          stack[top - 1] = checked(binaryOp(n.op, stack[top - 1], b));
        }
        break;
    }
  }
  // A lone constant or variable meets no operator on its way, so its range is checked only here.
  // An empty program yields missing.
  return top == 1 ? checked(stack[0]) : kSysmis;
}

// One instance for the whole process, built on the first call; whoever changes its steps changes
// what runTimeProgram() does.
TimeProgram& timeProgram() {
  static TimeProgram p;
  return p;
}

void runTimeProgram(Cell8* slots) {
  // Results go straight into the slots, so a later step sees what an earlier one stored, and
  // reordering the steps can change the values. Targets are 1-based; the caller must supply a cell
  // for every one of them.
  for (const TimeProgramStep& step : timeProgram().steps)
    if (step.target >= 1 && step.expr) slots[step.target - 1].d = step.expr->evaluate(slots);
}

}  // namespace host
