// Reading and compiling a command's expression.
#include "commands/expression_text.h"

#include "host/errors.h"

namespace velk {

ExpressionText readExpressionText(CommandParser& p) {
  if (p.atEnd()) p.fail(810, "Expected: an expression.");
  ExpressionText e;
  e.start = p.peek();
  // The parser does not move: the text is copied from the source lines, so the expression's tokens
  // stay unread and expectEnd would fail after this.
  e.text = p.restOfText(e.start, e.places);
  return e;
}

std::shared_ptr<host::Expression> compileOrFail(const ExpressionText& e, const host::Dictionary& dict) {
  std::string error;
  int32_t column = 0;
  std::unique_ptr<host::Expression> x = host::Expression::compile(e.text, dict, error, column);
  if (x) return std::shared_ptr<host::Expression>(std::move(x));
  int32_t line = e.start.line, col = e.start.column;
  // The compiler's column counts from 1 within the joined text. When it is out of range or falls
  // on a joining blank, the message points at the start of the expression instead.
  if (column >= 1 && static_cast<size_t>(column) <= e.places.size() && e.places[column - 1].second > 0) {
    line = e.places[column - 1].first;
    col = e.places[column - 1].second;
  }
  std::string token = column >= 1 && static_cast<size_t>(column) <= e.text.size() ? e.text.substr(column - 1, 1) : "";
  host::reportHostMessage(841, 3, messageWithDetail(841, error), line, col, token);
  throw CommandError{};
}

}  // namespace velk
