// web/: the dialogs' web server on the loopback address and the session behind its page.
// velk --dialogs: the dialogs in a web page, served on the loopback address.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace velk {

struct WebOptions {
  uint16_t port = 0;        // 0: a free port the system picks
  std::string pageDir;      // the page's files
  std::string templates;    // the dialog templates
  std::string workDir;      // a private folder for the runs' listings (made and removed)
  // Runs a command text, 0 when it ran without error; empty: the command processor (tests
  // give one that waits).
  std::function<int32_t(std::string_view)> engine;
};

// Serves until SIGINT or SIGTERM; prints the address to open on `out` once it listens, and
// `ready` (tests) is then called with the port and the token. 0 after a clean stop, 1 when
// it could not start (said on the error stream).
int runDialogServer(const WebOptions& options, std::ostream& out,
                    const std::function<void(uint16_t port, const std::string& token)>& ready = {});
// Stops a server that runs (tests; the signals do the same).
void stopDialogServer();

}  // namespace velk
