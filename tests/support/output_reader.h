// What a program run by a test writes to a pipe or a terminal, read as it comes.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

namespace velktest {

// Reads from `fd` into `seen` until `text` is in it at or after `from`; false when `limit`
// passes first or the output ends.
inline bool readUntil(int fd, std::string& seen, size_t from, std::string_view text,
                      std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (seen.find(text, from) == std::string::npos) {
    if (std::chrono::steady_clock::now() > until) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    seen.append(buf, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace velktest
