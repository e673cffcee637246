// Unique temporary files and positioned I/O that retries interrupted and partial transfers.
#include "files/fileio.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

namespace host::fileio {

// Makes unique files in two ways and does positioned transfers that run to completion.
// createUniqueFile leaves naming to mkostemp, which gives the file owner-only access, while
// createSharedUniqueFile picks its own names so that open can apply the umask to mode 0666.
// writeAt and readAt take an offset with each call and do not move the descriptor's file position.
// The caller owns a returned descriptor and has to close it.
int createUniqueFile(const std::string& dir, const std::string& stem, std::string& path) {
  std::string pattern = dir;
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += stem + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) path.assign(name.data());
  return fd;
}

int createSharedUniqueFile(const std::string& dir, const std::string& stem, std::string& path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<uint64_t> counter{0};
  std::string prefix = dir;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  prefix += stem;
  // The counter makes the seeds of successive calls differ even when the clock has not advanced,
  // and the process id does so between processes.
  std::mt19937_64 random(static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ULL ^ ++counter ^
                         static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    // The size less one leaves out the terminating null, so the index runs from 0 to 61.
    for (int k = 0; k < 8; ++k) name += kLetters[random() % (sizeof kLetters - 1)];
    // O_EXCL makes the existence check and the creation one step, so two programs choosing the
    // same name cannot both succeed.
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      path = std::move(name);
      return fd;
    }
    // Only a name already taken is worth another try; a missing folder or denied access would fail
    // the same way each time, so errno from open goes straight to the caller.
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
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
      // Nothing was transferred when the call was interrupted, so the same range is tried again.
      if (errno == EINTR) continue;
      return false;
    }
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
    // Continues behind the bytes already read: after 300 of 1000 bytes, the next call asks for 700
    // at offset + 300.
    ssize_t r = pread(fd, p + got, n - got, offset + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      // An error discards the count of bytes read so far, although the buffer may already be
      // partly filled.
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

void removeFile(const std::string& path) {
  if (!path.empty()) unlink(path.c_str());
}

}  // namespace host::fileio
