// Loading the procedure libraries with dlopen and checking their version records.
#include "processor/plugins.h"

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

#include "processor/installed_folders.h"

namespace velk {
namespace {

// What loadOne() needs to know of one library: its file name within pluginDir() and the symbols to
// look up in it.
struct Library {
  const char* file;
  const char* versionSymbol;
  const char* entrySymbol;  // null for the dialog library, which has no command
};

// The outcome of loadOne(). An empty `problem` means the library passed its checks;
// findProcedure() relies on that before it hands out `entry`.
struct LoadedLibrary {
  void* handle = nullptr;
  host::ProcedureEntry entry = nullptr;
  std::string problem;
};

// `library` is an index into kLibraries, and so into gLoaded as well.
struct CommandRoute {
  const char* command;
  size_t library;
};

// The order matters: kRoutes refers to these rows by position, so a row inserted or moved here
// needs the indexes there changed too.
const Library kLibraries[] = {
      {"velkwcox.so", "COX_VERSION", "COXREG"}, {"velkwkm.so", "KM_VERSION", "KMCNTL"},
      {"velkwlgr.so", "LGR_VERSION", "LRCTL"},  {"velkwlog.so", "LOG_VERSION", "LOGLIN"},
      {"velkwhil.so", "HIL_VERSION", "IPFCTL"}, {"velkmdlg.so", "DLG_VERSION", nullptr}};
constexpr size_t kLibraryCount = sizeof kLibraries / sizeof kLibraries[0];
LoadedLibrary gLoaded[kLibraryCount];

// Several names may share a library: KM and K-M both lead to row 1, velkwkm.so. The dialog library
// in row 5 has no route.
const CommandRoute kRoutes[] = {{"COXREG", 0},   {"KM", 1},        {"K-M", 1},
                                {"LOGISTIC REGRESSION", 2}, {"LOGLINEAR", 3}, {"HILOGLINEAR", 4}};

// A local static is built on first use, so the setting is ready even if it is asked for during
// static initialisation.
std::string& dirSetting() {
  static std::string d;
  return d;
}
bool loaded = false;

// Loads one library in steps, each of which needs the one before: open, version record, entry. The
// first failure leaves its text in lib.problem and ends the work, so a broken library disables
// only its own commands.
void loadOne(const Library& spec, LoadedLibrary& lib) {
  std::string path = pluginDir() + "/" + spec.file;
  // RTLD_NOW makes unresolved functions fail here, where the failure can be reported, rather than
  // in the middle of a command. RTLD_LOCAL keeps one library's symbols from resolving another's.
  lib.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) {
    const char* why = ::dlerror();
    lib.problem = "The procedure library " + path + " cannot be loaded: " + (why ? why : "unknown reason") + ".";
    return;
  }
  auto* record = static_cast<const host::VersionRecord*>(::dlsym(lib.handle, spec.versionSymbol));
  if (!record) {
    lib.problem = "The procedure library " + path + " has no version record " + spec.versionSymbol + ".";
    return;
  }
  // Both major numbers and the level must match exactly; a newer library is refused just as an
  // older one is. This comes before the entry is looked up, so no code of a mismatched library is
  // called through it.
  if (record->major1 != host::kVersionMajor || record->major2 != host::kVersionMajor ||
      record->level != host::kVersionLevel) {
    lib.problem = "The procedure library " + path + " has version " + std::to_string(record->major1) + "/" +
                  std::to_string(record->major2) + "/" + std::to_string(record->level) + "; this program needs " +
                  std::to_string(host::kVersionMajor) + "/" + std::to_string(host::kVersionMajor) + "/" +
                  std::to_string(host::kVersionLevel) + ".";
    return;
  }
  if (spec.entrySymbol) {
    lib.entry = reinterpret_cast<host::ProcedureEntry>(::dlsym(lib.handle, spec.entrySymbol));
    if (!lib.entry) lib.problem = "The procedure library " + path + " has no entry " + spec.entrySymbol + ".";
  }
}

}  // namespace

// Takes effect only before the first loadPlugins(), which reads the folder once for each library
// and never loads again.
void setPluginDir(std::string dir) { dirSetting() = std::move(dir); }

std::string pluginDir() {
  if (!dirSetting().empty()) return dirSetting();
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("VELK_PLUGIN_DIR"); env && *env) return env;
  if (std::string installed = installedPluginDir(); !installed.empty()) return installed;
#ifdef VELK_PLUGIN_DIR
  return VELK_PLUGIN_DIR;
#else
  return "plugins";
#endif
}

void loadPlugins() {
  if (loaded) return;
  // Set before the loading, so a library that failed is not tried again and its problem text stays
  // for later lookups.
  loaded = true;
  for (size_t i = 0; i < kLibraryCount; ++i) loadOne(kLibraries[i], gLoaded[i]);
}

bool isProcedureCommand(std::string_view commandName) {
  for (const CommandRoute& r : kRoutes)
    if (commandName == r.command) return true;
  return false;
}

// The libraries are loaded at the first name that matches a route, so a run that uses no procedure
// need not load them here. For "K-M" the route gives index 1, and gLoaded[1] supplies the entry or
// the problem.
ProcedureLookup findProcedure(std::string_view commandName) {
  ProcedureLookup out;
  for (const CommandRoute& r : kRoutes) {
    if (commandName != r.command) continue;
    loadPlugins();
    const LoadedLibrary& lib = gLoaded[r.library];
    out.isProcedure = true;
    out.entry = lib.problem.empty() ? lib.entry : nullptr;
    out.problem = lib.problem;
    return out;
  }
  return out;
}

}  // namespace velk
