// The engine link: the dialogs' route to the command processor and the settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host::dlg {

using SubmitCallback = void (*)(int32_t result);
// Runs a command text; returns 0 when every command ran without error. The program sets it;
// without one a submission is recorded and counts as accepted.
using CommandRunner = std::function<int32_t(std::string_view text)>;
void setCommandRunner(CommandRunner runner);

// 1 when the engine can take a command; 0 while it is busy.
int32_t IpcEngineReady();
void setEngineBusy(bool busy);  // tests
// Runs the text synchronously; 0 when it was accepted and ran without error. The callback,
// when given, is then called once with that result. Mode kSubmitCheck: the engine checks the
// text for a dialog (the nonlinear regression model program); it is not a run of the user's.
inline constexpr int32_t kSubmitRun = 0;
inline constexpr int32_t kSubmitCheck = 1;
int32_t IpcSubmitCommand(int32_t mode, std::string_view text, SubmitCallback callback);
// The mode of the submission the engine runs now (kSubmitRun when none runs).
int32_t submissionMode();
// The callback the dialogs pass with their submissions.
void DlgSubmitCallback(int32_t result);
// Called by a dialog after a refused submission; nothing is pending, so it is only recorded.
void DlgAbortSubmit();
// A host setting by name (group 250: the run settings), `fallback` when unknown.
std::string IpcGetSetting(int32_t group, std::string_view name, std::string_view fallback);
// Kind 1: 0 when the name in `buffer` is free in the active file (buffer unchanged), else 1.
int32_t IpcQueryText(int32_t kind, std::string& buffer);
void IpcSuspend();
void IpcResume();
int32_t ipcSuspendDepth();

struct SubmissionRecord {
  std::string text;
  int32_t result = 0;
  int32_t mode = kSubmitRun;
};
const std::vector<SubmissionRecord>& submissions();
int32_t abortedSubmissions();
void clearEngineLog();

}  // namespace host::dlg
