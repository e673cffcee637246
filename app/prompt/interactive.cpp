// Reading commands at a terminal.
#include "prompt/interactive.h"

#include <readline/history.h>
#include <readline/readline.h>

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "processor/command_lines.h"
#include "host/errors.h"
#include "host/session.h"
#include "processor/installed_folders.h"
#include "processor/processor.h"
#include "prompt/prompt_history.h"

namespace velk {
namespace {

// What readline hands over when a line is ended: the text, or none at Ctrl-D.
struct LineRead {
  bool ended = false;
  bool endOfInput = false;
  std::string text;
};
LineRead gLine;

void onLineEnded(char* raw) {
  gLine.ended = true;
  gLine.endOfInput = raw == nullptr;
  if (raw) gLine.text = raw;
  std::free(raw);
  ::rl_callback_handler_remove();  // the terminal is the commands' while they run
}

enum class LineEnd { Line, EndOfInput, Interrupted };

// Reads one line at `prompt` through readline's callback interface, so that a Ctrl-C ends
// the reading as Enter does and the next line is read afresh: from the end of the history,
// with nothing of the line given up. The wait for a key is in short slices that look at the
// interrupt flag, so a Ctrl-C that comes between two keys is acted on at once too.
LineEnd readLine(const char* prompt, std::string& text) {
  gLine = {};
  ::rl_callback_handler_install(prompt, onLineEnded);
  for (;;) {
    ::rl_check_signals();  // readline's own part (the ^C shown, its search given up), then ours
    bool interrupted = false;
    host::ATNCHK(interrupted);
    if (interrupted) {
      host::clearInterrupt();
      // What readline does when its own handler takes the Ctrl-C; one that a command did not
      // take on reaches only ours.
      ::rl_free_line_state();
      ::rl_callback_sigcleanup();
      ::rl_callback_handler_remove();
      std::cout << "\n" << std::flush;
      return LineEnd::Interrupted;
    }
    pollfd p{::fileno(::rl_instream ? ::rl_instream : stdin), POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready > 0) ::rl_callback_read_char();
    if (ready < 0 && errno != EINTR) {
      ::rl_callback_handler_remove();
      return LineEnd::EndOfInput;
    }
    if (gLine.ended) {
      text = std::move(gLine.text);
      return gLine.endOfInput ? LineEnd::EndOfInput : LineEnd::Line;
    }
  }
}

bool isBareQuit(const std::string& line) {
  size_t end = 0;
  const std::string word = commandWordAt(line, 0, end);
  return (word == "QUIT" || word == "EXIT") && line.find_first_not_of(" \t\r", end) == std::string::npos;
}

}  // namespace

void printBanner() {
  // Where the guide to the commands is on this machine, so that it can be opened as it stands.
  const std::string docs = userDocsDir();
  std::cout << "velk " VELK_VERSION ": Cox regression, Kaplan-Meier, logistic regression and loglinear models.\n"
               "End each command with a period. The options: velk --help.\n"
            << "The commands: " << (docs.empty() ? std::string("docs/host/commands.md") : docs + "/host/commands.md")
            << "\nLeave with QUIT, EXIT or Ctrl-D.\n"
            << std::flush;
}

namespace {

// The commands typed at the prompt: lines numbered across the session, each command run
// when it is complete and kept in the history as one entry.
class PromptSession {
 public:
  explicit PromptSession(PromptHistory& history) : history_(history) {}
  const char* prompt() const { return splitter_.inCommand() ? "   > " : "velk> "; }

  void addLine(std::string line) {
    // A newcomer's "quit" or "exit" ends the program without its period.
    if (!splitter_.inCommand() && isBareQuit(line)) line += ".";
    ++number_;
    if (line.size() > kMaxLineBytes || !size_.add(line, number_)) {
      reportInputProblem(line.size() > kMaxLineBytes
                             ? "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes; the command is dropped"
                             : "the command is longer than " + std::to_string(kMaxCommandLines) + " lines or " +
                                   std::to_string(kMaxCommandBytes) + " bytes; it is dropped");
      discard();
      return;
    }
    typed_.push_back(line);
    splitter_.addLine(line, number_);
    while (splitter_.ready() && !quitRequested()) {
      CommandText command = splitter_.take();
      if (command.endedByCommandAt == number_) {
        // This line began the next command: the one it ended is an entry without it.
        typed_.pop_back();
        history_.add(typed_);
        typed_ = {line};
        size_.reset();
        size_.add(line, number_);
      }
      runCommand(command, "-");
    }
    if (!splitter_.inCommand()) endEntry();
  }

  // Ctrl-D: a command still open runs as it stands.
  void finish() {
    splitter_.finish();
    while (splitter_.ready() && !quitRequested()) runCommand(splitter_.take(), "-");
    endEntry();
  }

  // Ctrl-C: the command being typed goes, all its lines.
  void discard() {
    splitter_ = CommandSplitter{};
    size_.reset();
    typed_.clear();
  }

 private:
  void endEntry() {
    history_.add(typed_);
    typed_.clear();
    size_.reset();
  }

  PromptHistory& history_;
  CommandSplitter splitter_;
  CommandSize size_;
  std::vector<std::string> typed_;  // the lines of the command being typed
  int32_t number_ = 0;
};

}  // namespace

void runInteractive(bool listingOnTerminal) {
  host::settings().interactive = true;
  host::settings().messagesToErrorStream = !listingOnTerminal;
  // Readline's signal handling stays on for all the wait at the prompt, as it is within readline().
  ::rl_persistent_signal_handlers = 1;
  PromptHistory history(historyFilePath());
  PromptSession session(history);
  while (!quitRequested()) {
    std::string text;
    const LineEnd ending = readLine(session.prompt(), text);
    history.restoreEntries();
    if (ending == LineEnd::Interrupted) {
      session.discard();
      continue;
    }
    if (ending == LineEnd::EndOfInput) {
      std::cout << "\n" << std::flush;  // the shell's prompt on a line of its own
      session.finish();
      break;
    }
    // A command recalled from the history comes back with all its lines.
    for (size_t from = 0; !quitRequested();) {
      const size_t end = text.find('\n', from);
      session.addLine(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
      if (end == std::string::npos) break;
      from = end + 1;
    }
  }
  endOfInput();
  history.save();
}

}  // namespace velk
