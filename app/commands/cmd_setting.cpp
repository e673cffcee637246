// SETTING: page width and length, workspace, charts, character plots, user-missing default,
// printback, syntax check, the workspace note and the category limit of categorical covariates.
#include <filesystem>

#include "host/blocks.h"
#include "host/listing.h"
#include "host/session.h"
#include "host/workarea.h"
#include "commands/host_commands.h"
#include "commands/settings_parse.h"

namespace velk {
namespace {

// Size in bytes asked for by WORKSPACE and not yet put into effect; 0 means that nothing is
// waiting.
int64_t gPendingWorkspace = 0;

// Tries each word in turn, which works because a failed acceptKeyword leaves the current token
// where it is.
bool readOnOff(CommandParser& p) {
  if (p.acceptKeyword("ON") || p.acceptKeyword("YES")) return true;
  if (p.acceptKeyword("OFF") || p.acceptKeyword("NO")) return false;
  p.fail(810, "Expected: ON or OFF.");
}

// A size: a number with an optional K, M or G (also as one quoted text, '512M').
int64_t readSize(CommandParser& p) {
  const Token& at = p.peek();
  std::string text;
  if (at.tokclass == host::kTokString) {
    text = p.next().text;
  } else {
    text = p.next().text;
    // An unquoted size can arrive as two tokens, so 512 followed by M is joined to "512M" before
    // parsing. A word on a later line is not taken as the unit.
    if (p.isNameToken() && p.peek().line == at.line) text += p.next().text;
  }
  int64_t bytes = 0;
  if (!parseSize(text, bytes)) p.failAt(at, 851);
  return bytes;
}

void applyOne(CommandParser& p, host::Settings& s) {
  const Token& at = p.peek();
  std::string name = p.readName("a setting name");
  p.expectSymbol(host::kCodeEQ, "\"=\"");
  // A name may be cut to three characters or more, and the first test below that matches wins. CHA
  // and CHAR therefore mean CHARTS, while CHARP is needed to reach CHARPLOTS, so the order of the
  // branches matters.
  auto is = [&](const char* full) { return name == full || (name.size() >= 3 && std::string_view(full).substr(0, name.size()) == name); };
  if (is("WIDTH")) {
    // The lower bound of 80 matters to DESCRIBE, which subtracts 68 from the width as an unsigned
    // number: 80 leaves 12 characters for a label.
    s.pageWidth = static_cast<int32_t>(p.readInteger("WIDTH", 80, 255));
    host::listing().applyPageSettings();
  } else if (is("LENGTH")) {
    if (p.acceptKeyword("OFF"))
      s.pageLength = host::kPagingOff;
    else
      s.pageLength = static_cast<int32_t>(p.readInteger("LENGTH", 20, host::kPagingOff));
    host::listing().applyPageSettings();
  } else if (is("WORKSPACE")) {
    // Only noted here; the work area itself is set up when applyPendingSettings runs.
    gPendingWorkspace = readSize(p);
  } else if (is("CHARTS")) {
    if (p.acceptKeyword("OFF")) {
      s.chartDir.clear();
    } else {
      const Token& t = p.peek();
      std::string dir = p.readString("a folder for charts");
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      // The error code from creating the folder is not consulted, since this test decides: a
      // folder that already existed passes as well as a new one.
      if (!std::filesystem::is_directory(dir)) p.failAt(t, 852);
      s.chartDir = dir;
    }
  } else if (is("CHARPLOTS")) {
    s.characterPlots = readOnOff(p);
  } else if (is("MISSING")) {
    if (p.acceptKeyword("INCLUDE"))
      s.userMissingInclude = true;
    else if (p.acceptKeyword("EXCLUDE"))
      s.userMissingInclude = false;
    else
      p.fail(810, "Expected: INCLUDE or EXCLUDE.");
    host::CMNGLB.usermis = s.userMissingInclude;
  } else if (is("PRINTBACK")) {
    s.printback = readOnOff(p);
  } else if (is("SYNTAXCHECK")) {
    s.syntaxCheckOnly = readOnOff(p);
  } else if (is("SHOWWORKSPACE")) {
    s.showWorkspace = readOnOff(p);
  } else if (is("MAXCATEGORIES")) {
    s.maxCategories = static_cast<int32_t>(p.readInteger("MAXCATEGORIES", 2, 1000000));
  } else {
    p.failAt(at, 850);
  }
}

}  // namespace

void runSetting(CommandParser& p, const CommandText&) {
  host::Settings& s = host::settings();
  host::Settings before = s;
  try {
    do {
      // At least one setting is required. The slash between settings is optional, and one at the
      // very end is accepted.
      applyOne(p, s);
    } while ((p.acceptSymbol(host::kCodeSlash) || !p.atEnd()) && !p.atEnd());
  } catch (const CommandError&) {
    s = before;  // a command with an error changes nothing
    gPendingWorkspace = 0;
    // An earlier WIDTH or LENGTH in the same command has already reached the listing, so the
    // restored values must be passed on to it too.
    host::listing().applyPageSettings();
    throw;
  }
}

void applyPendingSettings() {
  if (gPendingWorkspace == 0) return;
  host::settings().workspaceBytes = gPendingWorkspace;
  host::initWorkArea(gPendingWorkspace);
  gPendingWorkspace = 0;
}

}  // namespace velk
