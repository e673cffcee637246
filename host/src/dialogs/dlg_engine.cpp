// The engine link of the dialog manager.
#include <cctype>

#include "host/activefile.h"
#include "host/dlg/engine.h"
#include "host/dlg/mirror.h"
#include "host/session.h"

namespace host::dlg {
namespace {

// Hands command texts to a pluggable runner and keeps a log of them, together with the busy flag
// and the suspend and abort counts. All of it sits in the single Engine that engine() creates on
// first use, so every dialog shares it.
struct Engine {
  CommandRunner runner;
  bool busy = false;
  int32_t suspended = 0;
  int32_t aborted = 0;
  int32_t mode = kSubmitRun;  // of the submission running now
  std::vector<SubmissionRecord> submitted;
};

Engine& engine() {
  static Engine e;
  return e;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

void setCommandRunner(CommandRunner runner) { engine().runner = std::move(runner); }
int32_t IpcEngineReady() { return engine().busy ? 0 : 1; }
void setEngineBusy(bool busy) { engine().busy = busy; }

int32_t IpcSubmitCommand(int32_t mode, std::string_view text, SubmitCallback callback) {
  Engine& e = engine();
  // Set before the runner starts, so that submissionMode() tells code called during the run which
  // mode applies; afterwards it falls back to kSubmitRun.
  e.mode = mode;
  // Without a runner the text is still logged, with result 0.
  int32_t result = e.runner ? e.runner(text) : 0;
  e.mode = kSubmitRun;
  if (e.runner) refreshMirror();  // the command may have changed the dictionary
  e.submitted.push_back({std::string(text), result, mode});
  // Comes last, so the callback already finds the refreshed mirror and the log entry.
  if (callback) callback(result);
  return result;
}

int32_t submissionMode() { return engine().mode; }

void DlgSubmitCallback(int32_t) {}
void DlgAbortSubmit() { ++engine().aborted; }

std::string IpcGetSetting(int32_t group, std::string_view name, std::string_view fallback) {
  const Settings& s = settings();
  std::string key = upper(name);
  if (group == 250 && key == "PRINTBACK") return s.printback ? "on" : "off";
  if (group == 250 && key == "MISSING") return s.userMissingInclude ? "include" : "exclude";
  return std::string(fallback);
}

int32_t IpcQueryText(int32_t kind, std::string& buffer) {
  if (kind != 1) return 1;
  return activeFile().dict.find(buffer) == 0 ? 0 : 1;
}

void IpcSuspend() { ++engine().suspended; }
void IpcResume() {
  // A resume without a matching suspend is ignored, which keeps the depth from going below zero.
  if (engine().suspended > 0) --engine().suspended;
}
int32_t ipcSuspendDepth() { return engine().suspended; }

const std::vector<SubmissionRecord>& submissions() { return engine().submitted; }
int32_t abortedSubmissions() { return engine().aborted; }
// The runner and the busy flag survive this.
void clearEngineLog() {
  engine().submitted.clear();
  engine().aborted = 0;
  engine().suspended = 0;
}

}  // namespace host::dlg
