// Program settings and the life of one command: what the command processor sets before a
// procedure runs, and the release of whatever a command still holds when it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/blocks.h"

namespace host {

struct Settings {
  int32_t pageWidth = 80;     // 80..255
  int32_t pageLength = kPagingOff;  // body lines of a page, >= 20; paging only when asked
  bool userMissingInclude = false;
  int64_t workspaceBytes = int64_t(4) << 30;
  std::string chartDir;       // where charts are written as SVG; empty for none
  bool characterPlots = true; // character plots in the listing, with or without SVG charts
  std::string htmlPath;       // a second copy of the listing as HTML; empty for none
  bool showWorkspace = false;
  // Categories of a categorical covariate above which the regression procedures stop the
  // command (an identifier named by mistake) before coding or fitting it.
  int32_t maxCategories = 200;
  bool syntaxCheckOnly = false;
  bool printback = true;
  bool interactive = false;   // commands are typed at a prompt
  bool messagesToErrorStream = false;  // also there: the listing is not on the terminal
};
Settings& settings();

// One line of a command's text, with where it came from.
struct SourceLine {
  std::string text;
  int32_t line = 0;  // 1-based line number in its file
};

// The command now running.
struct CommandContext {
  std::string name;      // the command word(s), upper case, e.g. "COXREG"
  std::string file;      // the command file, "-" for standard input
  int32_t number = 0;    // 1-based count of commands run in this program
  std::vector<SourceLine> lines;  // the command's text, terminator removed
};
const CommandContext& currentCommand();

// Called by the command processor around every command. beginCommand resets the
// per-command state of the data blocks and positions the implicit token stream after the
// command word; endCommand releases everything the command still holds.
void beginCommand(CommandContext ctx);
void endCommand();
bool commandActive();

// Each service family registers what it must release at the end of a command; hooks run in
// the reverse order of registration. `leakName` names what is released, for the debug leak
// notes; the hook returns how many things it had to release.
using CommandEndHook = std::function<int64_t()>;
void registerCommandEndHook(const char* leakName, CommandEndHook hook);
// Hooks that run at the start of every command, in registration order.
void registerCommandStartHook(std::function<void()> hook);

// Where the current token stands, for messages with context 3 (the scanner provides it).
struct TokenPlace {
  bool valid = false;   // a command's tokens are being read
  bool atEnd = false;   // the current token is the end of the command
  int32_t line = 0;
  int32_t column = 0;
};
TokenPlace currentTokenPlace();
// Whether a case pass is open (the case-pass family provides it), for context 2.
bool casePassOpen();

// Internal notes (misuse of a host service, leaks, lines too wide) recorded for tests.
void internalNote(int32_t number, std::string text);
const std::vector<std::string>& internalNotes();
void clearInternalNotes();

}  // namespace host
