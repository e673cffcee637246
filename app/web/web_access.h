// Who may use the dialogs' web server: the holder of the access token printed at start, from
// one browser window (client) at a time, addressing the server by its loopback address.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velk {

// A random token of 32 bytes from the system's random source, as hex; "" when the source
// cannot be read.
std::string randomToken();
// Compares without leaking through timing where the texts first differ.
bool sameSecret(std::string_view a, std::string_view b);
// The value of a query parameter of a request target ("/?token=..."), "" when absent.
std::string queryValue(std::string_view target, std::string_view name);

// The one browser window that uses the dialogs. A page takes the seat as it starts and names it
// in every request; a page that starts later takes it at once (a closed tab leaves nothing to
// wait for), and the window it replaced is told so when it next calls.
class ClientSeat {
 public:
  enum class Caller { Holder, Replaced, Unknown };
  // A new seat for a page that starts.
  std::string take();
  Caller check(std::string_view presented) const;

 private:
  static constexpr size_t kRememberedReplaced = 16;
  mutable std::mutex mutex_;
  std::string holder_;
  std::deque<std::string> replaced_;  // the last windows replaced, the newest last
};

// Why a request to the page's interface does not come from the page itself (`ownOrigin`, as
// "http://127.0.0.1:PORT"), "" when it does. A browser names the origin of every request but
// a same-origin GET, for which it says Sec-Fetch-Site: same-origin instead; a request that
// gives neither may come from anywhere.
std::string foreignRequest(const std::optional<std::string>& origin, const std::optional<std::string>& fetchSite,
                           std::string_view ownOrigin);
// Whether a Content-Type header names JSON (parameters such as charset allowed).
bool isJsonContentType(std::string_view contentType);

}  // namespace velk
