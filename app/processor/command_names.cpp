// Command names, from the host command table and the procedure routes.
#include "processor/command_names.h"

#include "processor/command_splitter.h"
#include "commands/host_commands.h"
#include "processor/plugins.h"

namespace velk {

CommandName commandNameOf(std::string_view line) {
  size_t p = 0;
  CommandName out;
  out.name = commandWordAt(line, 0, p);
  out.words = out.name.empty() ? 0 : 1;
  if (isTwoWordCommandStart(out.name)) {
    size_t q = 0;
    std::string second = commandWordAt(line, p, q);
    std::string_view full = completeSecondWord(out.name, second);
    // LOGISTIC REGRESSION's second word may be shortened to any word beginning with REG, or
    // left out: the procedure's parser passes over it.
    const bool logistic = out.name == "LOGISTIC";
    if (logistic && second.rfind("REG", 0) == 0) full = "REGRESSION";
    if (!full.empty()) {
      out.name += " " + std::string(full);
      out.words = 2;
    } else if (logistic) {
      out.name = "LOGISTIC REGRESSION";
    }
  }
  return out;
}

bool isKnownCommand(std::string_view name) {
  return findHostCommand(name) != nullptr || isProcedureCommand(name);
}

}  // namespace velk
