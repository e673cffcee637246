// Text sources and the readers over them.
#include "csv/csv_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "csv/csv_fields.h"

namespace velk::csv {
namespace {

// Serves the bytes of a text in memory or of an open file, and cuts them into lines and then
// records. LineReader looks through a window: over memory it is the whole range, over a file a
// buffer that refill() moves forward with TextSource::read. RecordReader pulls lines from it and
// joins them while scanQuotes reports an open quote. The views handed out point into the window or
// the joined text, so they must be used before the next call.
constexpr size_t kBlockBytes = size_t{1} << 20;

const char* const kChanged = "The file changed while it was read.";

}  // namespace

TextSource::~TextSource() {
  if (fd_ >= 0) ::close(fd_);
}

std::string TextSource::openFile(const std::string& path) {
  // Opened without waiting: a pipe with no writer is refused below rather than waited for.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "The file " + path + " cannot be opened: " + std::strerror(errno) + ".";
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return "The file " + path + " is not a regular file.";
  }
  // The old descriptor is closed only once the new file has passed its checks, so a failed open
  // leaves the source as it was.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  memory_ = nullptr;
  // The size is fixed here: bytes appended later are not seen, and a file that shrinks makes
  // read() fail.
  size_ = static_cast<int64_t>(st.st_size);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return "";
}

bool TextSource::read(int64_t offset, char* to, size_t n, std::string& error) const {
  if (offset < 0 || offset + static_cast<int64_t>(n) > size_) {
    error = kChanged;
    return false;
  }
  if (memory_) {
    std::memcpy(to, memory_ + offset, n);
    return true;
  }
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd_, to + got, n - got, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    // A signal may interrupt the call before any byte arrives; the same read is then repeated.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      error = std::string("The file cannot be read: ") + std::strerror(errno) + ".";
      return false;
    }
    if (r == 0) {  // shorter than when it was opened
      error = kChanged;
      return false;
    }
    got += static_cast<size_t>(r);
  }
  return true;
}

// With "a\nb", a search from 0 or 1 gives 2, and one from 2 gives 3, the size. A caller that wants
// to keep a position already at a line start passes that position less one.
int64_t TextSource::nextLineStart(int64_t from, std::string& error) const {
  if (memory_) {
    const void* nl = from < size_ ? std::memchr(memory_ + from, '\n', static_cast<size_t>(size_ - from)) : nullptr;
    return nl ? static_cast<const char*>(nl) - memory_ + 1 : size_;
  }
  char block[4096];
  for (int64_t at = from; at < size_;) {
    size_t n = static_cast<size_t>(std::min<int64_t>(sizeof block, size_ - at));
    if (!read(at, block, n, error)) return -1;
    if (const void* nl = std::memchr(block, '\n', n)) return at + (static_cast<const char*>(nl) - block) + 1;
    at += static_cast<int64_t>(n);
  }
  return size_;
}

LineReader::LineReader(const TextSource& source, int64_t begin, int64_t end, int64_t lineBefore)
    : source_(source), end_(end), number_(lineBefore), windowStart_(begin) {
  if (source.memory()) {  // the whole range is the window: nothing is copied
    data_ = source.memory() + begin;
    have_ = static_cast<size_t>(std::max<int64_t>(end - begin, 0));
  }
}

LineReader::LineReader(const TextSource& source, int64_t begin, int64_t end, int64_t lineBefore,
                       std::vector<char>&& buffer)
    : LineReader(source, begin, end, lineBefore) {
  if (!source.memory()) buffer_ = std::move(buffer);
}

bool LineReader::refill() {
  // Keeps the part of a line already in the window and reads on after it.
  if (pos_ > 0 && buffer_.size() > 0) {
    // The kept bytes can overlap their new place, hence memmove.
    std::memmove(buffer_.data(), buffer_.data() + pos_, have_ - pos_);
    windowStart_ += static_cast<int64_t>(pos_);
    have_ -= pos_;
    pos_ = 0;
  }
  if (buffer_.size() < kBlockBytes) buffer_.resize(kBlockBytes);
  // Doubling leaves room for the rest of the line: one of 3 MiB takes the buffer from 1 to 2 to 4
  // MiB.
  if (have_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);  // one line longer than the buffer
  const int64_t from = windowStart_ + static_cast<int64_t>(have_);
  // Capped at end_, so the window never takes in bytes of the following piece.
  const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buffer_.size() - have_), end_ - from));
  if (!source_.read(from, buffer_.data() + have_, n, error_)) return false;
  have_ += n;
  // The resizes above may have moved the buffer, so the window pointer is set anew.
  data_ = buffer_.data();
  return true;
}

bool LineReader::next(std::string_view& raw) {
  for (;;) {
    const bool atEnd = windowStart_ + static_cast<int64_t>(have_) >= end_;
    if (pos_ >= have_ && atEnd) return false;
    const char* p = data_ + pos_;
    const void* nl = pos_ < have_ ? std::memchr(p, '\n', have_ - pos_) : nullptr;
    // Without a line end the remaining bytes are a line only when nothing more can be read. "a\nb"
    // gives "a\n" and "b"; "a\n" gives no empty line after it.
    if (nl || atEnd) {
      const size_t n = nl ? static_cast<size_t>(static_cast<const char*>(nl) - p) + 1 : have_ - pos_;
      raw = std::string_view(p, n);
      pos_ += n;
      ++number_;
      return true;
    }
    if (!refill()) return false;
  }
}

bool RecordReader::next(std::string_view& record) {
  std::string_view raw;
  if (!lines_.next(raw)) return false;
  firstLine_ = lines_.number();
  QuoteState state = QuoteState::FieldStart;
  if (!scanQuotes(raw, delimiter_, state)) {
    record = withoutLineEnd(raw);
    return true;
  }
  // A quoted field runs on: the record takes the following lines, line ends and all.
  joined_.assign(raw);
  // The first line was copied because reading the next may overwrite the window. The limit is
  // tested before each line, so the last one added may exceed it.
  while (joined_.size() < kMaxJoinedBytes && lines_.next(raw)) {
    joined_.append(raw);
    if (!scanQuotes(raw, delimiter_, state)) break;
  }
  // A read failure drops the partial record, whereas the end of the text still returns it with its
  // quote open.
  if (lines_.failed()) return false;
  record = withoutLineEnd(joined_);
  return true;
}

}  // namespace velk::csv
