// Access to the dialogs' web server.
#include "web_access.h"

#include <sys/random.h>

#include <cerrno>

namespace velk {

// Makes and compares secret tokens, picks one value out of a cookie header or query string, and
// keeps a single browser window in the seat. The window's id is itself a randomToken: claim hands
// it out at a page load, and holds and release act only when the same id is presented again. The
// seat's methods share holder_ and lastSeen_ under one mutex.
std::string randomToken() {
  unsigned char bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    got += static_cast<size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += hex[b >> 4];
    token += hex[b & 15];
  }
  return token;
}

bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

std::string cookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    size_t end = header.find(';');
    std::string_view pair = header.substr(0, end);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    // The length test comes first so that pair[name.size()] exists; the '=' test keeps "token2=x"
    // from matching "token".
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
      return std::string(pair.substr(name.size() + 1));
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + 1);
  }
  return {};
}

std::string queryValue(std::string_view target, std::string_view name) {
  size_t q = target.find('?');
  if (q == std::string_view::npos) return {};
  // The rewritten copy lives until cookieValue has returned its own string; "a=1&b=2" is searched
  // as "a=1;b=2".
  return cookieValue([&] {
    std::string pairs(target.substr(q + 1));
    for (char& c : pairs)
      if (c == '&') c = ';';
    return pairs;
  }(), name);
}

std::string ClientSeat::claim(std::string_view presented) {
  std::lock_guard lock(mutex_);
  auto now = std::chrono::steady_clock::now();
  bool free = holder_.empty() || now - lastSeen_ > quiet_;
  if (!free && !sameSecret(holder_, presented)) return {};
  // A window that returns after the quiet time keeps its id if no other took the seat meanwhile.
  // If randomToken fails, holder_ becomes empty and the caller gets "", as if refused.
  if (free && !(!holder_.empty() && sameSecret(holder_, presented))) holder_ = randomToken();
  lastSeen_ = now;
  return holder_;
}

bool ClientSeat::holds(std::string_view presented) {
  std::lock_guard lock(mutex_);
  if (holder_.empty() || !sameSecret(holder_, presented)) return false;
  lastSeen_ = std::chrono::steady_clock::now();
  return true;
}

void ClientSeat::release(std::string_view presented) {
  std::lock_guard lock(mutex_);
  if (!holder_.empty() && sameSecret(holder_, presented)) holder_.clear();
}

}  // namespace velk
