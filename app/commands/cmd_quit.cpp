// QUIT and EXIT: no further command is read, at the prompt or from any command file.
#include "commands/host_commands.h"
#include "processor/processor.h"

namespace velk {

void runQuit(CommandParser& p, const CommandText&) {
  p.expectEnd();
  requestQuit();
}

}  // namespace velk
