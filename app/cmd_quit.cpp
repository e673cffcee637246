// QUIT and EXIT: no further command is read, at the prompt or from any command file.
#include "host_commands.h"
#include "processor.h"

namespace velk {

void runQuit(CommandParser& p, const CommandText&) {
  p.expectEnd();
  requestQuit();
}

}  // namespace velk
