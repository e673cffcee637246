// Running commands: name, printback, the host's command life cycle, dispatch and failures.
#include "processor/processor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <cstdio>
#include <exception>
#include <fstream>
#include <new>
#include <sstream>

#include "host/errors.h"
#include "host/listing.h"
#include "host/nodata.h"
#include "host/session.h"
#include "host/workarea.h"
#include "processor/command_lines.h"
#include "processor/command_names.h"
#include "commands/host_commands.h"
#include "processor/plugins.h"

namespace velk {
namespace {

// Whether an error has been noted since the start, or since runCommandText() last cleared it.
bool gErrors = false;
bool gQuit = false;
// Counts the command being run too, so printBack() sees 1 for the first command and puts no blank
// line before it.
int32_t gCommandsRun = 0;

// Lists the command with its line numbers. Inline data are only counted, not shown.
void printBack(const CommandText& c) {
  if (!host::settings().printback) return;
  if (gCommandsRun > 1) host::listing().line("");
  for (size_t i = 0; i < c.lines.size(); ++i) {
    std::string num = std::to_string(c.lines[i].line);
    std::string text = std::string(num.size() < 5 ? 5 - num.size() : 0, ' ') + num + "  " + c.lines[i].text;
    // A command that lacked its period is shown as written, beside the warning that says so.
    if (i + 1 == c.lines.size() && c.endedByCommandAt == 0) text += ".";
    // Long lines go on indented below, broken at a blank where one fits, so that nothing of
    // the command is lost.
    const size_t width = static_cast<size_t>(host::settings().pageWidth);
    const std::string indent(9, ' ');
    std::string rest = text;
    bool first = true;
    while (!rest.empty()) {
      // Continuation pieces lose the indent's nine columns: with a page width of 80 the first
      // piece holds up to 80 characters and later ones up to 71.
      size_t room = first ? width : width - indent.size();
      size_t cut = rest.size();
      if (cut > room) {
        // The search includes position `room` itself, since a blank just past a full piece is a
        // fitting break. A blank in the first half is passed over and the text cut at `room`,
        // which avoids very short pieces.
        size_t blank = rest.rfind(' ', room);
        cut = blank != std::string::npos && blank > room / 2 ? blank : room;
      }
      host::listing().line((first ? "" : indent) + rest.substr(0, cut));
      // Blanks at the break are dropped, as the indent replaces them; if only blanks remain,
      // `rest` becomes empty and the loop ends.
      size_t next = rest.find_first_not_of(' ', cut);
      rest = next == std::string::npos ? "" : rest.substr(next);
      first = false;
    }
  }
  if (!c.dataLines.empty())
    host::listing().line("       (" + std::to_string(c.dataLines.size()) + " lines of data)");
}

// Reports an error at the command's first word. Needs at least one line in `c`, which runCommand()
// makes sure of. Columns count from 1, so "  FOO" gives column 3. When the line starts with no
// word, as in "?x", the single character "?" is named instead.
void reportAtStart(int32_t number, const CommandText& c, const std::string& detail) {
  const host::SourceLine& l = c.lines.front();
  size_t p = l.text.find_first_not_of(" \t");
  int32_t column = p == std::string::npos ? 1 : static_cast<int32_t>(p + 1);
  size_t q = 0;
  std::string word = commandWordAt(l.text, 0, q);
  host::reportHostMessage(number, 3, messageWithDetail(number, detail), l.line, column,
                          word.empty() ? l.text.substr(p == std::string::npos ? 0 : p, 1) : word);
}

void warnNoFinalPeriod(int32_t nextCommandLine) {
  std::string text = host::messageText(806);
  // 6 is the length of "{line}". A message text without that mark is reported unchanged.
  if (size_t at = text.find("{line}"); at != std::string::npos) text.replace(at, 6, std::to_string(nextCommandLine));
  host::reportHostMessage(806, 2, text);
}

// Runs a procedure's entry on the shared work area. A library that could not be used has a null
// entry, and its stored problem becomes the detail of message 803.
void runProcedure(const ProcedureLookup& proc, const CommandText& c) {
  if (!proc.entry) {
    reportAtStart(803, c, proc.problem);
    return;
  }
  try {
    proc.entry(host::theWorkArea());
  } catch (const host::Interrupt&) {
    // ATNJMP reported the interrupt before throwing.
  } catch (...) {
    // Nothing thrown by a procedure goes past this point, so the commands after it still run.
    host::ERROR(962, 1, 3);
  }
}

// Runs a host command; `words` tells the parser how many words the name took, 2 for "LOAD CSV".
// The exceptions caught here end this command only, not the run.
void runHost(const HostCommandSpec& spec, const CommandText& c, int32_t words) {
  try {
    CommandParser parser(c.lines, words);
    spec.run(parser, c);
  } catch (const CommandError&) {
  } catch (const host::Interrupt&) {
  } catch (const std::bad_alloc&) {
    host::reportHostMessage(804, 3, messageWithDetail(804, ""));
  } catch (const std::exception& e) {
    host::reportHostMessage(805, 3, messageWithDetail(805, e.what()));
  }
  // Reached after a caught exception as well, so a load that threw is also noted. The command's
  // name is passed when errflag is set, an empty string otherwise.
  if (spec.loadsData) host::noteLoadOutcome(host::CMNGLB.errflag ? spec.name : "");
}

}  // namespace

// Takes one command through its whole cycle. The context must be begun before anything is printed
// or reported, and ended before the pending settings are applied, so a changed setting does not
// affect the command that is still running.
void runCommand(const CommandText& command, const std::string& file) {
  if (command.lines.empty()) return;
  ++gCommandsRun;
  CommandName name = commandNameOf(command.lines.front().text);
  host::CommandContext ctx;
  ctx.name = name.name;
  ctx.file = file;
  ctx.lines = command.lines;
  // Taken before beginCommand() and compared after endCommand(), so messages from either of those
  // calls count towards this command too.
  int32_t before = host::countMessages(3);
  host::beginCommand(std::move(ctx));
  printBack(command);
  if (command.endedByCommandAt > 0) warnNoFinalPeriod(command.endedByCommandAt);
  // An open block admits only its own commands. Any other one abandons the block first and is then
  // run as usual.
  if (timeBlockOpen() && name.name != "LET" && name.name != "END TIMEVARS")
    abandonTimeBlock("The block is not closed by END TIMEVARS before this command.");
  if (modelBlockOpen() && name.name != "LET" && name.name != "NONLINEAR REGRESSION")
    abandonModelBlock("The block is not closed by NONLINEAR REGRESSION before this command.");

  // Command words may hold digits and "-", so a line such as "12 X" yields the name "12"; the
  // letter test sends it to message 801 instead of having it looked up as an unknown command.
  if (name.name.empty() || !std::isalpha(static_cast<unsigned char>(name.name[0]))) {
    reportAtStart(801, command, "");
  } else if (const HostCommandSpec* spec = findHostCommand(name.name)) {
    runHost(*spec, command, name.words);
  } else if (ProcedureLookup proc = findProcedure(name.name); proc.isProcedure) {
    runProcedure(proc, command);
  } else {
    reportAtStart(802, command, "");
  }
  host::endCommand();
  applyPendingSettings();
  host::listing().flush();
  if (host::countMessages(3) > before) gErrors = true;
}

// Called once an input is used up, so that a block left open does not carry over into the next
// input.
void endOfInput() {
  if (timeBlockOpen()) abandonTimeBlock("The input ended before END TIMEVARS.");
  if (modelBlockOpen()) abandonModelBlock("The input ended before NONLINEAR REGRESSION.");
}

bool errorsReported() { return gErrors; }

// Only sets a flag: the current command finishes, and the loops that run commands look at the flag
// before starting another.
void requestQuit() { gQuit = true; }
bool quitRequested() { return gQuit; }

// Runs a whole text and returns 1 if this text gave errors, 0 if not.
int runCommandText(std::string_view text) {
  // The earlier state is set aside so that the result covers this text alone, then merged back so
  // that errorsReported() still tells of errors from before.
  bool before = gErrors;
  gErrors = false;
  gQuit = false;  // a QUIT ends its own text (each input of the fuzzer is one)
  for (const CommandText& c : splitCommands(text)) {
    runCommand(c, "-");
    if (quitRequested()) break;
  }
  endOfInput();
  bool now = gErrors;
  gErrors = before || now;
  return now ? 1 : 0;
}

void reportInputProblem(const std::string& problem) {
  std::string sentence = problem + ".";
  // The period added above means there is a first character even when `problem` is empty.
  sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
  host::logMessageLine(sentence, 3);
  if (!host::settings().interactive) std::cerr << "velk: " << problem << "\n";
  gErrors = true;
}

// Reads, splits and runs line by line, so a command from a pipe runs as soon as it is complete,
// before the input ends. The caller keeps ownership of `in`.
void runCommandStream(std::FILE* in, const std::string& name) {
  const std::string shown = name == "-" ? "standard input" : name;
  CommandSplitter splitter;
  LineReader reader(in);
  CommandSize size;
  std::string line;
  int32_t number = 0;
  for (;;) {
    LineReader::Result r = reader.next(line);
    if (r == LineReader::Result::kEnd) break;
    // Counted before the result is looked at, so a line that is too long or cannot be read is
    // reported under its own number.
    ++number;
    std::string problem;
    if (r == LineReader::Result::kTooLong)
      problem = lineTooLongProblem(shown, number);
    else if (r == LineReader::Result::kFailed)
      problem = "reading " + shown + " failed at line " + std::to_string(number) + ": " + std::strerror(errno);
    else if (!size.add(line, number))
      problem = commandTooLongProblem(shown, size.firstLine());
    if (!problem.empty()) {
      reportInputProblem(problem);
      splitter = CommandSplitter{};  // the command being read is dropped with the rest
      break;
    }
    splitter.addLine(line, number);
    while (splitter.ready() && !quitRequested()) runCommand(splitter.take(), name);
    if (quitRequested()) break;
    // With no command open the count starts afresh, so blank and comment lines between commands do
    // not add up towards the limits.
    if (!splitter.inCommand()) size.reset();
  }
  // A last command without a period is run at the end of the input, but not after a quit. After an
  // input problem the new splitter is empty, so nothing is left to run.
  if (!quitRequested()) {
    splitter.finish();
    while (splitter.ready() && !quitRequested()) runCommand(splitter.take(), name);
  }
  endOfInput();
}

// False means the file could not be opened or read as a command file. True says only that its
// commands were gone through; whether they failed is told by errorsReported().
bool runCommandFile(const std::string& path) {
  // Opened without waiting, so that a pipe with no writer is refused rather than waited for.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  std::string problem;
  if (fd < 0)
    problem = "cannot open the command file " + path + ": " + std::strerror(errno);
  else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    problem = "the command file " + path + " is not a regular file" +
              (S_ISDIR(st.st_mode) ? " but a folder" : "; give a pipe or device as standard input (-)");
  // From here the stream owns the descriptor and fclose() closes both. When no stream was made,
  // the descriptor is closed by hand below.
  std::FILE* in = problem.empty() ? ::fdopen(fd, "rb") : nullptr;
  if (!in) {
    if (problem.empty()) problem = "cannot read the command file " + path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    // Said once, on the error stream: nothing of the file reaches the listing.
    std::cerr << "velk: " << problem << "\n";
    gErrors = true;
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  runCommandStream(in, path);
  std::fclose(in);
  return true;
}

}  // namespace velk
