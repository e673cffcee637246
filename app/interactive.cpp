// Reading commands at a terminal.
#include "interactive.h"

#include <readline/history.h>
#include <readline/readline.h>

#include <cstdlib>
#include <string>

#include "host/session.h"
#include "processor.h"

namespace velk {

void runInteractive() {
  host::settings().interactive = true;
  CommandSplitter splitter;
  int32_t number = 0;
  for (;;) {
    char* raw = ::readline(splitter.inCommand() ? "   > " : "velk> ");
    if (!raw) break;
    std::string line = raw;
    std::free(raw);
    if (line.find_first_not_of(" \t") != std::string::npos) ::add_history(line.c_str());
    if (splitter.addLine(line, ++number)) runCommand(splitter.take(), "-");
  }
  if (splitter.finish()) runCommand(splitter.take(), "-");
  endOfInput();
}

}  // namespace velk
