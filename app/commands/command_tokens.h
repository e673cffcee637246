// The tokens of one command as the host commands read them, from the host's scanner, with an
// end-of-command token appended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/session.h"
#include "host/tokens.h"

namespace velk {

using Token = host::Token;

// A problem the scanner met (unclosed quote, stray character), with its place and message.
struct TokenIssue {
  int32_t number = 0;
  int32_t severity = 0;
  int32_t line = 0;
  int32_t column = 0;
  std::string token;
};

// Splits a command's lines into tokens; the list always ends with an end-of-command token.
std::vector<Token> tokenizeCommand(const std::vector<host::SourceLine>& lines,
                                   std::vector<TokenIssue>& issues);

}  // namespace velk
