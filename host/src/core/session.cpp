// Settings and the life of one command.
#include "host/session.h"

#include <utility>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/workarea.h"

namespace host {
namespace {

struct EndHook {
  const char* name;
  CommandEndHook hook;
};

struct SessionState {
  Settings settings;
  CommandContext current;
  bool active = false;
  int32_t commandCount = 0;
  std::vector<EndHook> endHooks;
  std::vector<std::function<void()>> startHooks;
  std::vector<std::string> notes;
};

SessionState& state() {
  static SessionState s;
  return s;
}

}  // namespace

Settings& settings() { return state().settings; }
const CommandContext& currentCommand() { return state().current; }
bool commandActive() { return state().active; }

void registerCommandEndHook(const char* leakName, CommandEndHook hook) {
  state().endHooks.push_back({leakName, std::move(hook)});
}

void registerCommandStartHook(std::function<void()> hook) {
  state().startHooks.push_back(std::move(hook));
}

void beginCommand(CommandContext ctx) {
  SessionState& s = state();
  if (s.active) endCommand();
  ctx.number = ++s.commandCount;
  s.current = std::move(ctx);
  s.active = true;
  // A Ctrl-C that came between commands, or in one that had no use for it, is not this one's.
  clearInterrupt();
  CMNGLB.errflag = false;
  CMNGLB.eofflag = false;
  CMNGLB.grpbreak = false;
  CMNGLB.norun = s.settings.syntaxCheckOnly;
  CMNGLB.usermis = s.settings.userMissingInclude;
  CMNGLB.newvarmax = 0;
  CMNGLB.newvals = 0;
  CMNGLB.casepos = 0;
  CMNGLB.casewt = 1.0;
  CMNGLB.caseseq = 0;
  CMNGLB.grpno = 0;
  // Every command gets its own positive scratch-file units.
  CMNGLB.iodawk = 2 * s.commandCount + 1000;
  CMNGLB.seqfcb = 2 * s.commandCount + 1001;
  CMNIO.ciomod = 0;
  CMNIO.ciorecl = 0;
  CMNDIC.dicsel = 0;
  CMNXY.chart = 0;
#ifdef VELK_DEBUG
  // The last command's end released every block; anything live now was taken outside a
  // command and would be mistaken for this command's.
  for (int32_t level = 1; level < kLevelCount; ++level)
    if (int64_t n = theWorkArea().liveBlocks(level); n > 0)
      internalNote(952, "level " + std::to_string(level) + " holds " + std::to_string(n) +
                            " blocks taken before the command began");
#endif
  for (auto& h : s.startHooks) h();
}

void endCommand() {
  SessionState& s = state();
  if (!s.active) return;
  for (auto it = s.endHooks.rbegin(); it != s.endHooks.rend(); ++it) {
    int64_t released = it->hook();
#ifdef VELK_DEBUG
    if (released > 0)
      internalNote(952, "the command left " + std::to_string(released) + " " + it->name +
                            " to be released by the host");
#else
    (void)released;
#endif
  }
  s.active = false;
}

void internalNote(int32_t number, std::string text) {
  state().notes.push_back(std::to_string(number) + ": " + std::move(text));
}
const std::vector<std::string>& internalNotes() { return state().notes; }
void clearInternalNotes() { state().notes.clear(); }

}  // namespace host
