// The expression that ends a command (after CALCULATE's "=", LET's "=", USECASES WHERE),
// read as raw text and compiled with its faults reported at their place in the command.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_parser.h"
#include "host/expr.h"

namespace velk {

struct ExpressionText {
  std::string text;
  std::vector<std::pair<int32_t, int32_t>> places;  // line and column of each character
  Token start;
};

// The text from the current token to the end of the command; 810 when there is none.
ExpressionText readExpressionText(CommandParser& p);

// Compiles against `dict`; reports a fault (841) at its place in the command and throws.
std::shared_ptr<host::Expression> compileOrFail(const ExpressionText& e, const host::Dictionary& dict);

}  // namespace velk
