// The procedure plug-ins: loaded from the plug-in folder, version-checked, and looked up by
// command name.
#pragma once

#include <string>
#include <string_view>

#include "host/plugin.h"

namespace velk {

// The folder the plug-ins are loaded from: the --plugins option, else VELK_PLUGIN_DIR in the
// environment, else the installed folder of an installed velk, else the build's folder.
void setPluginDir(std::string dir);
std::string pluginDir();

// Loads every plug-in library once (later calls do nothing).
void loadPlugins();

struct ProcedureLookup {
  host::ProcedureEntry entry = nullptr;  // null when the command is no procedure, or on failure
  bool isProcedure = false;              // the command names a procedure
  std::string problem;                   // why its library cannot be used
};
// Whether a command name is one of a procedure (no library is loaded to answer).
bool isProcedureCommand(std::string_view commandName);
// The procedure entry for a command name ("COXREG", "KM", "K-M", "LOGISTIC REGRESSION" ...).
ProcedureLookup findProcedure(std::string_view commandName);

}  // namespace velk
