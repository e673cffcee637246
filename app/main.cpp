// velk: runs command files (or commands typed at a terminal) through the command processor.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/parallel.h"
#include "host/session.h"
#include "host/termination.h"
#include "host/workarea.h"
#include "processor/installed_folders.h"
#include "prompt/interactive.h"
#include "processor/output_target.h"
#include "processor/plugins.h"
#include "processor/processor.h"
#include "commands/settings_parse.h"
#include "web/web_server.h"

namespace {

// Turns the command line into settings, inputs and outputs, and runs the commands into a listing.
// Options are read first; with --dialogs control then passes to a web server that works in a
// temporary folder. Otherwise the outputs are checked against the inputs and opened as
// temporaries, the work area and plugins are set up, and the data file, then the command files,
// standard input or the prompt, are run. At the end the listings are closed, put in place if they
// were written whole, and the exit status is formed from command errors and failed writes.
constexpr const char* kUsage =
    "usage: velk [options] [FILE ...]\n"
    "Runs the command files in order; '-' (or no file with piped input) reads commands from\n"
    "standard input; at a terminal with no file, commands are read at a prompt (leave it with\n"
    "QUIT, EXIT or Ctrl-D).\n"
    "\n"
    "  --data FILE.csv     load a CSV file (header line first) before the commands\n"
    "  -o, --output FILE   write the listing to FILE instead of standard output\n"
    "  --html FILE         also write the listing as HTML\n"
    "  --charts DIR        write charts as SVG files into DIR\n"
    "  --width N           page width, 80 to 255 (default 80)\n"
    "  --length N          page length, 20 or more, to page the listing; 0 for no paging\n"
    "                      (the default)\n"
    "  --workspace SIZE    work area size, e.g. 512M or 4G (1M to 8G)\n"
    "  --threads N         worker threads for the procedures' case loops, 1 to 64 (default:\n"
    "                      the processors, at most 8); results never depend on it\n"
    "  --plugins DIR       folder of the procedure libraries\n"
    "  --syntax-check      read the procedure commands without running them\n"
    "  --dialogs           show the procedures' dialogs in a web page served on this machine\n"
    "                      (127.0.0.1): prints the address to open; Ctrl-C stops\n"
    "  --port N            the port of --dialogs (default: a free one)\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "Exit status: 0 when no command reported an error, 1 when one did, 2 for wrong usage.\n";

// Returns the exit status for wrong usage, so that a caller can report and leave in one statement.
int usageError(const std::string& what) {
  std::cerr << "velk: " << what << "\n" << "Try 'velk --help'.\n";
  return 2;
}

// Accepts a whole decimal number from lo to hi and leaves out untouched otherwise. The end pointer
// catches trailing characters, as in 12x; an empty text needs its own test because there the end
// pointer is already at the terminator. Numbers too large for long come back as its limit, which a
// narrower range refuses.
bool parseInt(const std::string& s, long lo, long hi, int32_t& out) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// A quote within the path is doubled so that it does not end the string: it's.csv gives LOAD CSV
// FILE = 'it''s.csv'. with a newline after the period.
std::string csvCommandFor(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return "LOAD CSV FILE = " + quoted + "'.\n";
}

// velk --dialogs: the listing of each run goes to the page, not to the terminal.
int runDialogs(const std::string& data, int64_t workspace, uint16_t port) {
  std::string work = (std::filesystem::temp_directory_path() / "velk-dialogs-XXXXXX").string();
  // mkdtemp writes the unique name over the X's in place, so from here on work names the folder
  // that was really made.
  if (!::mkdtemp(work.data())) return usageError("cannot make a private folder in " + work);
  if (workspace > 0) {
    host::settings().workspaceBytes = workspace;
    host::initWorkArea(workspace);
  }
  host::listing().applyPageSettings();
  velk::loadPlugins();
  // Unlike a plain run, which goes on to its commands after loading the data, a failed load ends
  // this one before the server starts; the folder must be removed here because the cleanup below
  // is not reached.
  if (!data.empty() && velk::runCommandText(csvCommandFor(data)) != 0) {
    std::filesystem::remove_all(work);
    std::cerr << "velk: the data file " << data << " could not be loaded\n";
    return 1;
  }
  // An installed velk serves the page and templates it was installed with; one in the build
  // folder serves the source tree's.
  std::string page = velk::installedWebPageDir(), templates = velk::installedTemplateDir();
  if (page.empty()) page = VELK_WEB_PAGE;
  if (templates.empty()) templates = VELK_DIALOG_TEMPLATES;
  velk::WebOptions options{port, page, templates, work, {}};
  int status = velk::runDialogServer(options, std::cout);
  // A server that could not start has not taken the folder over.
  std::error_code ignored;
  // The error_code form does not throw, so a folder that cannot be removed leaves the server's
  // status as it is.
  std::filesystem::remove_all(work, ignored);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  host::ignoreFileSizeSignal();
  if (std::string installed = velk::installedCatalogueDir(); !installed.empty()) host::setCatalogueDir(installed);
  host::Settings& s = host::settings();
  std::vector<std::string> files;
  std::string output, html, data;
  int64_t workspace = 0;
  bool dialogs = false;
  int32_t port = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and moves the loop past it. The argument is
    // taken whatever it looks like: after --data, even --html is a file name. It returns false
    // only at the end of the line.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--version") {
      std::cout << "velk " VELK_VERSION "\n";
      return 0;
    } else if (a == "--data") {
      if (!value(data)) return usageError("--data needs a file");
    } else if (a == "-o" || a == "--output") {
      if (!value(output)) return usageError(a + " needs a file");
    } else if (a == "--html") {
      if (!value(html)) return usageError("--html needs a file");
    } else if (a == "--charts") {
      if (!value(s.chartDir)) return usageError("--charts needs a folder");
    } else if (a == "--width") {
      // The number goes straight into the settings, which keep their width when it is refused.
      if (!value(v) || !parseInt(v, 80, 255, s.pageWidth)) return usageError("--width needs a number from 80 to 255");
    } else if (a == "--length") {
      int32_t n = 0;
      // The range alone would let 1 to 19 through, hence the extra test; 0 is allowed and becomes
      // kPagingOff below, while 20 and more are kept as given.
      if (!value(v) || !parseInt(v, 0, host::kPagingOff, n) || (n > 0 && n < 20))
        return usageError("--length needs 0 (no paging) or a number of 20 or more");
      s.pageLength = n == 0 ? host::kPagingOff : n;
    } else if (a == "--workspace") {
      if (!value(v) || !velk::parseSize(v, workspace)) return usageError("--workspace needs a size from 1M to 8G");
    } else if (a == "--threads") {
      int32_t n = 0;
      if (!value(v) || !parseInt(v, 1, 64, n)) return usageError("--threads needs a number from 1 to 64");
      host::setWorkerThreads(n);
    } else if (a == "--plugins") {
      if (!value(v)) return usageError("--plugins needs a folder");
      velk::setPluginDir(v);
    } else if (a == "--dialogs") {
      dialogs = true;
    } else if (a == "--port") {
      if (!value(v) || !parseInt(v, 1, 65535, port)) return usageError("--port needs a number from 1 to 65535");
    } else if (a == "--syntax-check") {
      s.syntaxCheckOnly = true;
    } else if (a == "-" || a.empty() || a[0] != '-') {
      // A lone '-' stands for standard input and is kept in the list, so it is run in its place
      // among the files.
      files.push_back(a);
    } else {
      return usageError("unknown option " + a);
    }
  }

  if (dialogs && (!files.empty() || !output.empty() || !html.empty()))
    return usageError("--dialogs takes no command files, --output or --html: the page shows the listing");
  // Port 0 can only mean that --port was not given, since the option itself refuses 0.
  if (port != 0 && !dialogs) return usageError("--port goes with --dialogs");
  // Leaves before any listing output is opened; the port is at most 65535, so the cast loses
  // nothing.
  if (dialogs) return runDialogs(data, workspace, static_cast<uint16_t>(port));

  // The inputs named here are read after the listing is opened: an output may not be one of
  // them, and outputs go through temporaries so that a run that fails keeps what they held.
  std::vector<velk::NamedFile> inputs, outputs;
  if (!data.empty()) inputs.push_back({"data file", data});
  // With no file named, standard input is read as commands unless it is a terminal; a '-' among
  // the files makes it an input as well.
  bool commandsFromStdin = files.empty() && !::isatty(STDIN_FILENO);
  for (const std::string& f : files) {
    if (f == "-")
      commandsFromStdin = true;
    else
      inputs.push_back({"command file", f});
  }
  struct stat in {};
  // Only a regular file redirected into standard input can be overwritten by an output; a pipe or
  // terminal is not added to the inputs.
  if (commandsFromStdin && ::fstat(STDIN_FILENO, &in) == 0 && S_ISREG(in.st_mode))
    inputs.push_back({"command file read from standard input", "/dev/stdin"});
  if (!output.empty()) outputs.push_back({"listing file", output});
  if (!html.empty()) outputs.push_back({"HTML listing", html});
  // Must come before the outputs are opened, so that a clash is refused with nothing written.
  if (std::string clash = velk::findClash(outputs, inputs); !clash.empty()) return usageError(clash);

  // Before the first temporary exists, so that none is left by SIGTERM or SIGHUP.
  host::installTerminationCleanup();
  velk::OutputTarget listingTarget, htmlTarget;
  std::unique_ptr<std::ofstream> listingFile;
  std::string problem;
  if (!output.empty()) {
    if (!listingTarget.open(output, problem)) return usageError("cannot write the listing: " + problem);
    // The stream writes to the target's temporary path, not to the name the user gave; commit at
    // the end puts the listing there.
    listingFile = std::make_unique<std::ofstream>(listingTarget.writePath());
    if (!*listingFile) return usageError("cannot write the listing to " + output);
    host::listing().setTextStream(listingFile.get());
  } else {
    host::listing().setTextStream(&std::cout);
  }
  if (!html.empty()) {
    if (!htmlTarget.open(html, problem)) return usageError("cannot write the HTML listing: " + problem);
    if (!host::listing().openHtml(htmlTarget.writePath()))
      return usageError("cannot write the HTML listing to " + html);
    s.htmlPath = html;
  }
  // Applied only now because --width and --length may have changed the page settings.
  host::listing().applyPageSettings();
  if (workspace > 0) {
    s.workspaceBytes = workspace;
    host::initWorkArea(workspace);
  }
  host::installInterruptHandler();
  // Has to follow the reading of the options, as --plugins sets the folder.
  velk::loadPlugins();

  const bool atPrompt = files.empty() && ::isatty(STDIN_FILENO);
  if (atPrompt) velk::printBanner();
  // The data is loaded ahead of every command file, so the first command can already use it. The
  // result is not looked at here, and the run goes on either way.
  if (!data.empty()) velk::runCommandText(csvCommandFor(data));
  if (files.empty()) {
    if (atPrompt)
      velk::runInteractive(output.empty() && ::isatty(STDOUT_FILENO));
    else
      velk::runCommandStream(stdin, "-");
  }
  for (const std::string& f : files) {
    // Checked before each file, so a quit in one file keeps the later ones from being started.
    if (velk::quitRequested()) break;
    if (f == "-") {
      velk::runCommandStream(stdin, "-");
      continue;
    }
    velk::runCommandFile(f);
  }
  host::listing().flush();
  // The HTML must be closed before it is committed below; the result tells whether it was written
  // whole.
  bool htmlWritten = host::listing().closeHtml();
  bool notPlaced = false;
  // A listing on standard output that could not all be written (a full disk, a file-size
  // limit) is no more complete than a listing file that could not.
  if (!listingFile && (!std::cout.flush() || std::fflush(stdout) != 0 || std::ferror(stdout))) {
    std::cerr << "velk: a write to standard output failed\n";
    notPlaced = true;
  }
  if (listingFile) {
    // Closing writes out what is still buffered, so a full disk may show only here. The stream
    // also remembers earlier failures, so one test covers the whole run, and the listing is
    // committed only when it passes.
    listingFile->close();
    if (listingFile->fail()) {
      std::cerr << "velk: a write to the listing " << output << " failed\n";
      notPlaced = true;
    } else if (!listingTarget.commit(problem)) {
      std::cerr << "velk: " << problem << "\n";
      notPlaced = true;
    }
  }
  // Judged apart from the text listing: if one of them fails, the other is still put in place.
  if (!html.empty() && !htmlWritten) {
    std::cerr << "velk: a write to the HTML listing " << html << " failed\n";
    notPlaced = true;
  } else if (!html.empty() && !htmlTarget.commit(problem)) {
    std::cerr << "velk: " << problem << "\n";
    notPlaced = true;
  }
  // Command errors do not hold back the listings, which are already in place by now; they only
  // make the status 1, as does an output that was not written or placed.
  return velk::errorsReported() || notPlaced ? 1 : 0;
}
