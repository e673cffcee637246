// Replacement files: the one way the host and the program write a file the user named.
#include "host/replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/fileio.h"
#include "host/termination.h"

namespace host {
namespace {

constexpr size_t kBufferBytes = size_t(1) << 20;

}  // namespace

ReplacementFile::~ReplacementFile() { abandon(); }

std::string ReplacementFile::open(const std::string& target) {
  // Reopening discards an uncommitted earlier file, so one object holds at most one temporary.
  abandon();
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path full = fs::absolute(fs::path(target), ec);
  if (ec || target.empty() || !full.has_filename()) return "the output file \"" + target + "\" is not a file name";
  if (fs::is_directory(full, ec)) return "the output file \"" + target + "\" is a folder";
  // A rename needs write permission on the folder only, so without this test a read-only target
  // would be replaced.
  if (fs::exists(full, ec) && ::access(full.c_str(), W_OK) != 0)
    return "the output file \"" + target + "\" may not be written";
  std::string temporary;
  // The temporary sits in the target's own folder because a rename cannot cross file systems.
  int fd = fileio::createSharedUniqueFile(full.parent_path().string(), "." + full.filename().string() + ".tmp-",
                                          temporary);
  if (fd < 0) return "the output file \"" + target + "\" cannot be created: " + std::strerror(errno);
  fd_ = fd;
  target_ = full.string();
  temporary_ = std::move(temporary);
  // The ticket is kept so that commit or abandon can withdraw the registration.
  ticket_ = registerTemporary(temporary_);
  written_ = 0;
  writeErrno_ = 0;
  buffer_.clear();
  return "";
}

bool ReplacementFile::flush() {
  if (writeErrno_ != 0) return false;
  if (buffer_.empty()) return true;
  if (!fileio::writeAt(fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(written_))) {
    // A nonzero writeErrno_ is what marks the file as failed, so EIO stands in when errno is 0.
    writeErrno_ = errno ? errno : EIO;
    return false;
  }
  written_ += static_cast<long long>(buffer_.size());
  buffer_.clear();
  return true;
}

bool ReplacementFile::write(std::string_view bytes) {
  if (fd_ < 0 || writeErrno_ != 0) return false;
  // Buffered bytes go out first, so that a large block written directly below lands after them. A
  // block of exactly kBufferBytes passes this test only when the buffer is empty, and then nothing
  // can be overtaken.
  if (buffer_.size() + bytes.size() > kBufferBytes && !flush()) return false;
  if (bytes.size() >= kBufferBytes) {
    if (!fileio::writeAt(fd_, bytes.data(), bytes.size(), static_cast<off_t>(written_))) {
      writeErrno_ = errno ? errno : EIO;
      return false;
    }
    written_ += static_cast<long long>(bytes.size());
    return true;
  }
  buffer_.append(bytes);
  return true;
}

std::string ReplacementFile::commit() {
  if (fd_ < 0) return "the output file is not open";
  std::string error;
  if (!flush()) error = std::strerror(writeErrno_);
  // The data must be on disk before the rename makes it the target.
  if (error.empty() && ::fsync(fd_) != 0) error = std::strerror(errno);
  struct stat old {};
  // An existing regular target hands its permission bits to the new file, which would otherwise
  // keep those of the temporary.
  if (error.empty() && ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      ::fchmod(fd_, old.st_mode & 0777) != 0)
    error = std::strerror(errno);
  if (error.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) {
    // The message is already copied into error, so the calls in abandon cannot change it through
    // errno.
    abandon();
    return "the output file cannot be completed: " + error;
  }
  ::close(fd_);
  fd_ = -1;
  // After the rename the temporary name is gone, so its registration and the stored name are
  // dropped; the destructor's abandon then has no descriptor to close.
  forgetTemporary(ticket_);
  ticket_ = -1;
  temporary_.clear();
  buffer_.clear();
  return "";
}

void ReplacementFile::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  fileio::removeFile(temporary_);
  forgetTemporary(ticket_);
  ticket_ = -1;
  temporary_.clear();
  buffer_.clear();
}

}  // namespace host
