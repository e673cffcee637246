// Reading commands at a terminal.
#include "interactive.h"

#include <readline/history.h>
#include <readline/readline.h>

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command_lines.h"
#include "host/errors.h"
#include "host/session.h"
#include "processor.h"

namespace velk {
namespace {

bool gCommandDiscarded = false;

// Readline calls this when a signal cut its wait for a key. A Ctrl-C throws away what is being
// typed, as a shell does, and readline goes on reading at a fresh prompt.
int onSignalDuringInput() {
  bool interrupted = false;
  host::ATNCHK(interrupted);
  if (!interrupted) return 0;
  host::clearInterrupt();
  gCommandDiscarded = true;
  ::rl_replace_line("", 0);
  ::rl_crlf();
  ::rl_set_prompt("velk> ");
  ::rl_on_new_line();
  ::rl_redisplay();
  return 0;
}

// Readline's key reader. A Ctrl-C that reaches readline between two keys, not while it waits
// for one, raises the flag without cutting a wait; so the wait itself is in short slices that
// look at the flag, and a Ctrl-C is acted on at once however it arrived.
int readKey(FILE* in) {
  for (;;) {
    ::rl_check_signals();  // hands a signal readline caught on to the program's handler
    onSignalDuringInput();
    pollfd p{::fileno(in), POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready > 0) return ::rl_getc(in);
    if (ready < 0 && errno != EINTR) return EOF;
  }
}

}  // namespace

void runInteractive() {
  host::settings().interactive = true;
  ::rl_signal_event_hook = onSignalDuringInput;
  ::rl_getc_function = readKey;
  CommandSplitter splitter;
  CommandSize size;
  int32_t number = 0;
  for (;;) {
    gCommandDiscarded = false;
    char* raw = ::readline(splitter.inCommand() ? "   > " : "velk> ");
    if (!raw) break;
    std::string line = raw;
    std::free(raw);
    // The lines of a command begun before the Ctrl-C go too.
    if (gCommandDiscarded) {
      splitter = CommandSplitter{};
      size.reset();
    }
    ++number;
    if (line.size() > kMaxLineBytes || !size.add(line, number)) {
      reportInputProblem(line.size() > kMaxLineBytes
                             ? "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes; the command is dropped"
                             : "the command is longer than " + std::to_string(kMaxCommandLines) + " lines or " +
                                   std::to_string(kMaxCommandBytes) + " bytes; it is dropped");
      splitter = CommandSplitter{};
      size.reset();
      continue;
    }
    if (line.find_first_not_of(" \t") != std::string::npos) ::add_history(line.c_str());
    if (splitter.addLine(line, number)) runCommand(splitter.take(), "-");
    if (!splitter.inCommand()) size.reset();
  }
  if (splitter.finish()) runCommand(splitter.take(), "-");
  endOfInput();
}

}  // namespace velk
