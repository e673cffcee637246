// Reading the lines of a command file or stream. LF, CRLF and a lone CR all end a line; a
// UTF-8 byte-order mark before the first line is skipped. A line, and a whole command, have a
// largest size, so that a file that is no command file (a device, a binary) cannot take all
// memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace velk {

inline constexpr size_t kMaxLineBytes = size_t{1} << 20;      // 1 MiB
inline constexpr size_t kMaxCommandBytes = size_t{64} << 20;  // 64 MiB, inline data included
inline constexpr size_t kMaxCommandLines = 1000000;            // inline data included

class LineReader {
 public:
  enum class Result { kLine, kEnd, kTooLong, kFailed };
  explicit LineReader(std::FILE* in) : in_(in) {}
  // The next line without its line end. kEnd when no line is left; kTooLong (nothing more is
  // read) when the line holds more than kMaxLineBytes; kFailed when reading fails (errno set).
  Result next(std::string& line);

 private:
  int get();  // the next byte, or EOF
  std::FILE* in_;
  std::string pending_;        // bytes read ahead while looking for the byte-order mark
  bool started_ = false;       // the byte-order mark has been looked for
  bool skipLineFeed_ = false;  // the last line ended with CR: a LF right after belongs to it
};

// The size of the command being read, against kMaxCommandBytes and kMaxCommandLines.
class CommandSize {
 public:
  // Counts one more line of it; false when the command has grown too long.
  bool add(const std::string& line, int64_t number) {
    if (lines_++ == 0) first_ = number;
    bytes_ += line.size() + 1;
    return bytes_ <= kMaxCommandBytes && lines_ <= kMaxCommandLines;
  }
  // A command ended (or none began).
  void reset() { bytes_ = lines_ = 0; }
  int64_t firstLine() const { return first_; }

 private:
  size_t bytes_ = 0, lines_ = 0;
  int64_t first_ = 0;
};

// The messages for an input cut short.
std::string lineTooLongProblem(const std::string& name, int64_t line);
std::string commandTooLongProblem(const std::string& name, int64_t firstLine);

}  // namespace velk
