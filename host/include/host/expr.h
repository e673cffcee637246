// Numeric expressions over a case's variables: the compute command, the case selection and the
// time program. Numbers, variable names, + - * / **, unary minus, parentheses, LN EXP SQRT ABS
// LG10 MIN MAX MOD RND TRUNC, MISSING(x) and SYSMIS(x), the relations (< > <= >= = ~= <> and EQ
// NE LT GT LE GE) giving 1 or 0, AND OR NOT (also & | ~). A string variable or a quoted value
// ('...' or "...") stands only as an operand of a relation with another string: bytes compared,
// the shorter padded with blanks; a user-missing string value makes the relation missing. A missing operand (sysmis, or a user-missing
// value of a variable), a domain error or a result outside +-1.0E300 gives sysmis; there is no
// message. AND and OR with one missing operand still give 0 (AND) or 1 (OR) when the other
// operand decides the result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/activefile.h"

namespace host {

class Expression {
 public:
  // Compiles the text against a dictionary. On failure returns nullptr and sets `error` to a
  // message naming what is wrong and `errorColumn` to its 1-based column in the text.
  static std::unique_ptr<Expression> compile(std::string_view text, const Dictionary& dict,
                                             std::string& error, int32_t& errorColumn);
  // Evaluates over one case's slots (slot v-1 holds dictionary index v).
  double evaluate(const Cell8* slots) const;
  ~Expression();

  struct Node;

 private:
  Expression() = default;
  std::vector<Node> nodes_;  // postfix program
  int32_t maxDepth_ = 0;     // the deepest the evaluation stack gets
  friend struct ExpressionCompiler;
};

// The time program: T_ and, after it in the dictionary, the variables computed from
// expressions over the case's variables and T_.
struct TimeProgramStep {
  int32_t target = 0;  // dictionary index
  std::shared_ptr<Expression> expr;
};
struct TimeProgram {
  int32_t tIndex = 0;  // dictionary index of T_, 0 when no time program is defined
  std::vector<TimeProgramStep> steps;
};
TimeProgram& timeProgram();
// Computes the time program's variables in order from the current slots (T_ already stored).
void runTimeProgram(Cell8* slots);

}  // namespace host
