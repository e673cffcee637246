// velk-dialog: replays dialog event scripts headlessly and prints the resulting state.
#include <iostream>
#include <string>

#include "dialogs/dialog_driver.h"
#include "host/listing.h"
#include "host/termination.h"
#include "processor/plugins.h"
#include "processor/processor.h"

// Reads the arguments, loads the plugins and, when given, a CSV file, and then runs one dialog
// script. The data are loaded before the script so that its dialog finds them. Wrong usage returns
// 2, a failed load 1, and otherwise the script's own status is returned.
int main(int argc, char** argv) {
  host::ignoreFileSizeSignal();
  velk::DriverOptions options;
  options.templates = VELK_DIALOG_TEMPLATES;
  std::string data, script;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--run") {
      options.run = true;
    } else if (a == "--data" && i + 1 < argc) {
      // An option that lacks its value falls through to the usage message.
      data = argv[++i];
    } else if (a == "--templates" && i + 1 < argc) {
      options.templates = argv[++i];
    } else if (!a.empty() && a[0] != '-' && script.empty()) {
      script = a;
    } else {
      std::cerr << "usage: velk-dialog [--data FILE.csv] [--run] [--templates DIR] SCRIPT.json\n";
      return 2;
    }
  }
  if (script.empty()) {
    std::cerr << "usage: velk-dialog [--data FILE.csv] [--run] [--templates DIR] SCRIPT.json\n";
    return 2;
  }
  host::listing().setTextStream(&std::cout);
  velk::loadPlugins();
  if (!data.empty()) {
    std::string quoted;
    // Quotes are doubled to stay inside the command's string: it's becomes it''s.
    for (char c : data) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    if (velk::runCommandText("LOAD CSV FILE = '" + quoted + "'.\n") != 0) return 1;
  }
  int status = velk::runDialogScript(script, options, std::cout);
  host::listing().flush();
  return status;
}
