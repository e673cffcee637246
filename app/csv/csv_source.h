// Where the bytes of a CSV text come from, and the line and record readers over them. A file is
// read with pread, piece by piece, never mapped: a mapped file cut short by another process
// while it is read ends the program with SIGBUS, whereas a read only comes back short, which is
// reported as a file that changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk::csv {

class TextSource {
 public:
  TextSource() = default;
  explicit TextSource(std::string_view text) : memory_(text.data()), size_(static_cast<int64_t>(text.size())) {}
  ~TextSource();
  TextSource(const TextSource&) = delete;
  TextSource& operator=(const TextSource&) = delete;

  // Opens a regular file. Returns "" or what is wrong.
  std::string openFile(const std::string& path);
  int64_t size() const { return size_; }
  // The text when it is in memory, else null.
  const char* memory() const { return memory_; }
  // Reads n bytes at `offset` into `to`; false with `error` set when they cannot all be read.
  bool read(int64_t offset, char* to, size_t n, std::string& error) const;
  // The offset just after the first line end at or after `from` (size() when there is none);
  // -1 with `error` set when the text cannot be read.
  int64_t nextLineStart(int64_t from, std::string& error) const;

 private:
  const char* memory_ = nullptr;
  int fd_ = -1;
  int64_t size_ = 0;
};

// Removes a line's end: '\n' and a '\r' before it.
inline std::string_view withoutLineEnd(std::string_view raw) {
  if (!raw.empty() && raw.back() == '\n') raw.remove_suffix(1);
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  return raw;
}

// Walks the lines of the bytes [begin, end) of a source, with a buffer of its own.
class LineReader {
 public:
  // `lineBefore` is the file line just before `begin`.
  LineReader(const TextSource& source, int64_t begin, int64_t end, int64_t lineBefore);
  // The same reading into `buffer` (whatever it holds), which takeBuffer() gives back: a
  // buffer reused from piece to piece is not allocated and faulted in again for each.
  LineReader(const TextSource& source, int64_t begin, int64_t end, int64_t lineBefore, std::vector<char>&& buffer);
  std::vector<char> takeBuffer() { return std::move(buffer_); }
  // The next line with its line end (the last may have none); valid until the next call.
  // False at the end, or when the text cannot be read (failed() is then true).
  bool next(std::string_view& raw);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // The file line of the line last returned.
  int64_t number() const { return number_; }
  // The source offset just after the line last returned.
  int64_t offset() const { return windowStart_ + static_cast<int64_t>(pos_); }

 private:
  bool refill();

  const TextSource& source_;
  int64_t end_;
  int64_t number_;
  std::vector<char> buffer_;
  const char* data_ = nullptr;  // the window: the bytes from windowStart_ on
  int64_t windowStart_;
  size_t have_ = 0;  // bytes in the window
  size_t pos_ = 0;   // the next unread byte in it
  std::string error_;
};

// Walks records: a line, or several when a quoted field holds a line end.
class RecordReader {
 public:
  RecordReader(LineReader& lines, char delimiter) : lines_(lines), delimiter_(delimiter) {}
  // The next record without its final line end; false at the end or on a read failure. A
  // quoted field never closed ends its record at the end of the text or after kMaxJoinedBytes.
  bool next(std::string_view& record);
  // The file line where the record last returned began.
  int64_t firstLine() const { return firstLine_; }

  static constexpr size_t kMaxJoinedBytes = size_t{16} << 20;

 private:
  LineReader& lines_;
  char delimiter_;
  std::string joined_;
  int64_t firstLine_ = 0;
};

}  // namespace velk::csv
