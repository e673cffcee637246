// Access to the dialogs' web server.
#include "web/web_access.h"

#include <sys/random.h>

#include <cctype>
#include <cerrno>

namespace velk {

std::string randomToken() {
  unsigned char bytes[32];
  size_t got = 0;
  // getrandom may be interrupted or give fewer bytes than asked, so each turn asks for the rest
  // only.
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
  // Differing bits pile up in `differ` with no early exit, so the time taken does not show where
  // the first difference is.
  for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

// The first match wins and its value is returned as it stands, with no percent-decoding; the hex
// digits of a token need none.
std::string queryValue(std::string_view target, std::string_view name) {
  size_t q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view pairs = target.substr(q + 1);
  while (!pairs.empty()) {
    size_t end = pairs.find('&');
    std::string_view pair = pairs.substr(0, end);
    // The name must be followed at once by '=', so looking for "token" passes over "tokens=1" and
    // a bare "token".
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
      return std::string(pair.substr(name.size() + 1));
    if (end == std::string_view::npos) break;
    pairs.remove_prefix(end + 1);
  }
  return {};
}

std::string ClientSeat::take() {
  std::string seat = randomToken();
  std::lock_guard lock(mutex_);
  if (!holder_.empty()) replaced_.push_back(holder_);
  // When a 17th replaced seat comes in, the oldest is forgotten; its page is then answered as
  // Unknown instead of Replaced.
  if (replaced_.size() > kRememberedReplaced) replaced_.pop_front();
  holder_ = seat;
  return seat;
}

ClientSeat::Caller ClientSeat::check(std::string_view presented) const {
  std::lock_guard lock(mutex_);
  // Must come before the comparisons: sameSecret finds two empty texts equal.
  if (presented.empty()) return Caller::Unknown;
  if (!holder_.empty() && sameSecret(holder_, presented)) return Caller::Holder;
  for (const std::string& old : replaced_)
    if (sameSecret(old, presented)) return Caller::Replaced;
  return Caller::Unknown;
}

// An Origin that is given decides alone; Sec-Fetch-Site counts only in its absence. The result is
// the refusal's text, so "" means accepted.
std::string foreignRequest(const std::optional<std::string>& origin, const std::optional<std::string>& fetchSite,
                           std::string_view ownOrigin) {
  if (origin) return *origin == ownOrigin ? "" : "the request comes from another site (" + *origin + ")";
  if (fetchSite && *fetchSite == "same-origin") return "";
  return "the request does not show that it comes from the dialogs page";
}

bool isJsonContentType(std::string_view contentType) {
  // Parameters are cut off first: "Application/JSON ; charset=utf-8" leaves "Application/JSON ",
  // which is then trimmed and compared without regard to case.
  std::string_view type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  static constexpr std::string_view kJson = "application/json";
  if (type.size() != kJson.size()) return false;
  for (size_t i = 0; i < type.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(type[i])) != kJson[i]) return false;
  return true;
}

}  // namespace velk
