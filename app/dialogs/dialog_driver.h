// dialogs/: drives the dialog manager from user actions, headless or for the web page.
// The headless dialog driver: opens a dialog from its template over the active file's
// dictionary, replays a JSON event script and reports the resulting state.
#pragma once

#include <ostream>
#include <string>

namespace velk {

struct DriverOptions {
  std::string templates;   // folder of the dialog templates
  bool run = false;        // OK submits the composed command to the command processor
};

// Runs one script; returns 0 when it ran cleanly (no script error, no invariant broken,
// nothing leaked), else 1. Reports on `out`.
int runDialogScript(const std::string& scriptPath, const DriverOptions& options, std::ostream& out);

}  // namespace velk
