// Lines of command input, read byte by byte so that a pipe's lines are run as they come.
#include "processor/command_lines.h"

namespace velk {

// Hands back the bytes next() read ahead before reading more from in_, so their order is kept. The
// cast to unsigned char keeps byte 0xFF at 255, distinct from EOF.
int LineReader::get() {
  if (pending_.empty()) return std::getc(in_);
  int c = static_cast<unsigned char>(pending_.front());
  pending_.erase(0, 1);
  return c;
}

LineReader::Result LineReader::next(std::string& line) {
  line.clear();
  if (!started_) {
    started_ = true;
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    int c;
    // Stops at the first byte that differs from the mark, so a short first line such as "A" is not
    // held up waiting for three bytes; get() returns the bytes already taken.
    while (pending_.size() < 3 && (c = std::getc(in_)) != EOF) {
      pending_ += static_cast<char>(c);
      if (pending_.back() != kMark[pending_.size() - 1]) break;
    }
    if (pending_ == kMark) pending_.clear();
  }
  int c = get();
  // The LF of a CRLF is dropped here, on the following call, because looking for it straight after
  // the CR could block on a pipe.
  if (skipLineFeed_) {
    skipLineFeed_ = false;
    if (c == '\n') c = get();
  }
  if (c == EOF) return std::ferror(in_) ? Result::kFailed : Result::kEnd;
  for (; c != EOF; c = get()) {
    if (c == '\n' || c == '\r') {
      skipLineFeed_ = c == '\r';
      return Result::kLine;
    }
    // Tested before the byte is added, so a line of exactly kMaxLineBytes still passes.
    if (line.size() == kMaxLineBytes) return Result::kTooLong;
    line += static_cast<char>(c);
  }
  return std::ferror(in_) ? Result::kFailed : Result::kLine;
}

std::string lineTooLongProblem(const std::string& name, int64_t line) {
  return "line " + std::to_string(line) + " of " + name + " is longer than " + std::to_string(kMaxLineBytes) +
         " bytes, the most a command line may hold; the rest of " + name + " is not read";
}

std::string commandTooLongProblem(const std::string& name, int64_t firstLine) {
  return "the command from line " + std::to_string(firstLine) + " of " + name + " is longer than " +
         std::to_string(kMaxCommandLines) + " lines or " + std::to_string(kMaxCommandBytes) +
         " bytes, the most a command (with its inline data) may hold; the rest of " + name + " is not read";
}

}  // namespace velk
