// The registry of temporaries and the SIGTERM/SIGHUP handler that clears it. The handler may
// run at any moment on any thread, so the registry is a fixed table of path buffers guarded
// by atomic states, and the handler calls only unlink, rename, signal and raise.
#include "host/termination.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace host {
namespace {

constexpr int kSlots = 64;
enum SlotState : int { kFree = 0, kFilling = 1, kReady = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
  char restoreTo[PATH_MAX];
};

Slot slots[kSlots];
std::atomic<bool> installed{false};

void onTermination(int signal) {
  for (Slot& s : slots) {
    if (s.state.load() != kReady) continue;
    if (s.restoreTo[0] != '\0')
      ::rename(s.path, s.restoreTo);
    else
      ::unlink(s.path);
  }
  // The handler was reset on entry: raised again once it returns, the signal ends the program.
  std::raise(signal);
}

bool fits(const std::string& text) { return text.size() < PATH_MAX; }

}  // namespace

int registerTemporary(const std::string& path, const std::string& restoreTo) {
  if (path.empty() || !fits(path) || !fits(restoreTo)) return -1;
  for (int k = 0; k < kSlots; ++k) {
    int expected = kFree;
    if (!slots[k].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[k].path, path.c_str(), path.size() + 1);
    std::memcpy(slots[k].restoreTo, restoreTo.c_str(), restoreTo.size() + 1);
    slots[k].state.store(kReady);
    return k;
  }
  return -1;
}

void forgetTemporary(int ticket) {
  if (ticket >= 0 && ticket < kSlots) slots[ticket].state.store(kFree);
}

void installTerminationCleanup() {
  if (installed.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = onTermination;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  for (int signal : {SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal the caller's parent chose to ignore (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace host
