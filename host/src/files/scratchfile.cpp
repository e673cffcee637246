// Sequential scratch files: plain binary files in the system's temporary folder, written and
// read through a large buffer (a procedure may write one record per case, for millions of
// cases). A write ends the file after the last value written, so rewinding and writing again
// replaces the content. A scratch file is unlinked as soon as it is made, so it lives only
// as long as its descriptor: closed when its command ends, or with the program however it ends.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "files/fileio.h"
#include "files/fileunits.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/session.h"

namespace host {
namespace {

inline constexpr size_t kBufferBytes = size_t(1) << 20;

enum class ReadResult { Ok, AtEnd, Short, Failed };

class ScratchFile {
 public:
  ScratchFile() = default;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile() { remove(); }

  bool create() {
    fd_ = fileio::createUniqueFile(fileio::temporaryFolder(),
                                   "velk-" + std::to_string(getpid()) + "-scratch-", path_);
    if (fd_ < 0) return false;
    // Unnamed at once: the file goes with its descriptor, even when the program is killed.
    fileio::removeFile(path_);
    buffer_.resize(kBufferBytes);
    return true;
  }

  bool write(const char* data, size_t n) {
    if (mode_ != Mode::Writing && !startWriting()) return false;
    if (bufLen_ + n > buffer_.size() && !flush()) return false;
    if (n >= buffer_.size()) {
      if (!fileio::writeAt(fd_, data, n, pos_)) return false;
      bufStart_ = pos_ + static_cast<off_t>(n);
    } else {
      std::memcpy(buffer_.data() + bufLen_, data, n);
      bufLen_ += n;
    }
    pos_ += static_cast<off_t>(n);
    size_ = pos_;
    return true;
  }

  ReadResult read(char* data, size_t n) {
    if (mode_ != Mode::Reading && !startReading()) return ReadResult::Failed;
    off_t remaining = size_ - pos_;
    if (remaining < static_cast<off_t>(n)) return remaining == 0 ? ReadResult::AtEnd : ReadResult::Short;
    while (n > 0) {
      off_t inBuffer = bufStart_ + static_cast<off_t>(bufLen_) - pos_;
      if (pos_ >= bufStart_ && inBuffer > 0) {
        size_t take = std::min(n, static_cast<size_t>(inBuffer));
        std::memcpy(data, buffer_.data() + (pos_ - bufStart_), take);
        data += take;
        n -= take;
        pos_ += static_cast<off_t>(take);
        continue;
      }
      if (n >= buffer_.size()) {  // large reads go straight to the caller
        if (fileio::readAt(fd_, data, n, pos_) != static_cast<ssize_t>(n)) return ReadResult::Failed;
        pos_ += static_cast<off_t>(n);
        return ReadResult::Ok;
      }
      size_t want = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(buffer_.size()), size_ - pos_));
      if (fileio::readAt(fd_, buffer_.data(), want, pos_) != static_cast<ssize_t>(want))
        return ReadResult::Failed;
      bufStart_ = pos_;
      bufLen_ = want;
    }
    return ReadResult::Ok;
  }

  bool rewind() {
    bool ok = mode_ != Mode::Writing || flush();
    mode_ = Mode::Idle;
    pos_ = 0;
    bufStart_ = 0;
    bufLen_ = 0;
    return ok;
  }

  void remove() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    path_.clear();
  }

  // The name the file had when it was made (it has none on disk since).
  const std::string& path() const { return path_; }
  bool failed = false;  // a failure was reported; later calls stay silent

 private:
  enum class Mode { Idle, Writing, Reading };

  bool startWriting() {
    // Writing in the middle of the file ends it there.
    if (pos_ < size_ && ftruncate(fd_, pos_) != 0) return false;
    size_ = pos_;
    mode_ = Mode::Writing;
    bufStart_ = pos_;
    bufLen_ = 0;
    return true;
  }

  bool startReading() {
    if (mode_ == Mode::Writing && !flush()) return false;
    mode_ = Mode::Reading;
    bufLen_ = 0;
    return true;
  }

  bool flush() {
    if (bufLen_ > 0 && !fileio::writeAt(fd_, buffer_.data(), bufLen_, bufStart_)) return false;
    bufStart_ += static_cast<off_t>(bufLen_);
    bufLen_ = 0;
    return true;
  }

  int fd_ = -1;
  std::string path_;
  std::vector<char> buffer_;
  Mode mode_ = Mode::Idle;
  off_t pos_ = 0;       // where the next byte is read or written
  off_t size_ = 0;      // the file's length as the caller sees it
  off_t bufStart_ = 0;  // the buffer holds [bufStart_, bufStart_ + bufLen_)
  size_t bufLen_ = 0;
};

std::map<int32_t, ScratchFile>& scratchFiles() {
  static std::map<int32_t, ScratchFile> files;
  return files;
}

ScratchFile* find(int32_t unit) {
  auto it = scratchFiles().find(unit);
  return it == scratchFiles().end() ? nullptr : &it->second;
}

// Reports a failure once per file, so that a failing disk does not repeat it per case.
void reportOnce(ScratchFile* file, int32_t number) {
  if (file && file->failed) return;
  if (file) file->failed = true;
  ERROR(number, 1, 3);
}

// Bytes of count values of size bytes; false (a misuse) for sizes other than 4 and 8.
bool transferBytes(const char* service, int32_t count, int32_t size, size_t& bytes) {
  if ((size != 4 && size != 8) || count < 0) {
    internalNote(952, std::string(service) + ": " + std::to_string(count) + " values of " +
                          std::to_string(size) + " bytes");
    return false;
  }
  bytes = static_cast<size_t>(count) * static_cast<size_t>(size);
  return true;
}

// Scratch files live until WCLOS2 or the end of their command; a procedure may rightly leave
// one open (a save file read back by the command's last step), so none is counted as a leak.
[[maybe_unused]] const bool registered = [] {
  registerCommandEndHook("scratch files", [] {
    scratchFiles().clear();
    return int64_t(0);
  });
  return true;
}();

}  // namespace

namespace units {
bool isScratchUnit(int32_t unit) { return find(unit) != nullptr; }
void closeScratch(int32_t unit) { scratchFiles().erase(unit); }
std::string scratchName(int32_t unit) {
  ScratchFile* f = find(unit);
  return f ? f->path() : std::string();
}
}  // namespace units

void WOPEN2(int32_t unit) {
  scratchFiles().erase(unit);
  ScratchFile& file = scratchFiles()[unit];
  if (!file.create()) {
    scratchFiles().erase(unit);
    ERROR(754, 1, 3);
  }
}

void FBWRIT(int32_t unit, const void* values, int32_t count, int32_t size, bool) {
  if (units::isOutputUnit(unit)) return units::writeOutputSlots(unit, values, count, size);
  size_t bytes = 0;
  if (!transferBytes("FBWRIT", count, size, bytes)) return;
  ScratchFile* file = find(unit);
  if (!file) {
    internalNote(952, "FBWRIT: unit " + std::to_string(unit) + " is not open");
    return ERROR(754, 1, 3);
  }
  if (file->failed) return;
  if (!file->write(static_cast<const char*>(values), bytes)) reportOnce(file, 754);
}

void FRWIND(int32_t unit) {
  ScratchFile* file = find(unit);
  if (!file) return internalNote(952, "FRWIND: unit " + std::to_string(unit) + " is not open");
  if (!file->rewind()) reportOnce(file, 754);
}

void FBREAD(int32_t unit, void* values, int32_t count, int32_t size, bool, bool& end) {
  FBREAD(unit, values, count, size, end);
}

void FBREAD(int32_t unit, void* values, int32_t count, int32_t size, bool& end) {
  end = true;
  size_t bytes = 0;
  if (!transferBytes("FBREAD", count, size, bytes)) return;
  ScratchFile* file = find(unit);
  if (!file) {
    internalNote(952, "FBREAD: unit " + std::to_string(unit) + " is not open");
    return ERROR(755, 1, 3);
  }
  switch (file->read(static_cast<char*>(values), bytes)) {
    case ReadResult::Ok:
      end = false;
      return;
    case ReadResult::AtEnd:
      return;
    case ReadResult::Short:
    case ReadResult::Failed:
      return reportOnce(file, 755);
  }
}

void WCLOS2(int32_t unit) { units::closeScratch(unit); }

}  // namespace host
