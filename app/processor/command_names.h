// The command words: the name a command line begins with, and whether a name is a command of
// the program or of a procedure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

struct CommandName {
  std::string name;   // upper case, "" when the line begins with no word
  int32_t words = 0;  // words of the line the name takes: 1, or 2 ("LOAD CSV")
};
// The command name at the start of a line (leading blanks skipped), its second word completed
// from an abbreviation ("LOGISTIC REG" is LOGISTIC REGRESSION; LOGISTIC alone is too, with
// words 1).
CommandName commandNameOf(std::string_view line);
// Whether `name` (as commandNameOf gives it) is a command of the program or a procedure.
bool isKnownCommand(std::string_view name);

}  // namespace velk
