// Who may use the dialogs' web server: the holder of the access token printed at start, from
// one browser window (client) at a time, addressing the server by its loopback address.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

namespace velk {

// A random token of 32 bytes from the system's random source, as hex; "" when the source
// cannot be read.
std::string randomToken();
// Compares without leaking through timing where the texts first differ.
bool sameSecret(std::string_view a, std::string_view b);
// The value of a cookie in a Cookie header, "" when absent.
std::string cookieValue(std::string_view header, std::string_view name);
// The value of a query parameter of a request target ("/?token=..."), "" when absent.
std::string queryValue(std::string_view target, std::string_view name);

// The one client: a window is a client from its first page load until it says goodbye or
// has been silent for longer than `quiet` (the page calls in every few seconds).
class ClientSeat {
 public:
  explicit ClientSeat(std::chrono::seconds quiet) : quiet_(quiet) {}
  // Takes the seat for a page load: the client id to set in its cookie, or "" when another
  // window holds the seat. A window that reloads keeps its id.
  std::string claim(std::string_view presented);
  // Whether the id holds the seat (and notes that it called in).
  bool holds(std::string_view presented);
  void release(std::string_view presented);

 private:
  std::mutex mutex_;
  std::string holder_;
  std::chrono::steady_clock::time_point lastSeen_{};
  std::chrono::seconds quiet_;
};

}  // namespace velk
