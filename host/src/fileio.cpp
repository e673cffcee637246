// Unique temporary files and positioned I/O that retries interrupted and partial transfers.
#include "fileio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace host::fileio {

// Creates uniquely named temporary files and moves blocks of bytes at explicit offsets. writeAt
// and readAt loop until the whole request is done, since pwrite and pread may transfer less than
// asked or be interrupted by a signal. They leave the descriptor's own file position alone, and
// failures are told through the return value with errno set.
int createUniqueFile(const std::string& dir, const std::string& stem, std::string& path) {
  std::string pattern = dir;
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += stem + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkostemp replaces the six X characters in place, which is why it gets a writable,
  // null-terminated copy of the pattern.
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) path.assign(name.data());
  return fd;
}

std::string temporaryFolder() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::temp_directory_path(ec);
  return ec ? std::string("/tmp") : p.string();
}

bool writeAt(int fd, const void* data, size_t n, off_t offset) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = pwrite(fd, p, n, offset);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Without this exit a write that makes no progress would loop forever, and errno would hold no
    // reason.
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
    offset += w;
  }
  return true;
}

ssize_t readAt(int fd, void* data, size_t n, off_t offset) {
  char* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fd, p + got, n - got, offset + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // End of file: the caller gets the shorter count, not an error.
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

void removeFile(const std::string& path) {
  if (!path.empty()) unlink(path.c_str());
}

}  // namespace host::fileio
