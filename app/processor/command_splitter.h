// Splits command text into commands: each starts at the beginning of a line with its command
// word and ends at a line whose last non-blank character outside quotes is ".", at a blank
// line, at a line that begins in its first column with a command word (the command had no
// final period) or at the end of the text. Lines beginning with "*" are comments.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host/session.h"

namespace velk {

struct CommandText {
  std::vector<host::SourceLine> lines;      // terminator removed
  std::vector<host::SourceLine> dataLines;  // the raw lines of an inline-data block
  bool dataEndFound = true;                 // an inline-data block found its end line
  int32_t endedByCommandAt = 0;             // no final period: the line of the command word that ended it
};

// Feeds lines one by one (for a file or an interactive prompt) and hands out whole commands.
class CommandSplitter {
 public:
  // Adds one line (without its line end); returns true when a command is complete. One line
  // may complete two: the command it ends for want of a period, and its own.
  bool addLine(std::string_view text, int32_t lineNumber);
  // Ends the input: a command still open is complete (returns whether one is ready).
  bool finish();
  // Whether a completed command waits to be taken.
  bool ready() const { return !done_.empty(); }
  // Takes the oldest completed command.
  CommandText take();
  bool inCommand() const { return !current_.lines.empty() || inData_; }

 private:
  CommandText current_;
  std::deque<CommandText> done_;
  bool inData_ = false;
  void complete();
};

// Splits a whole text at once.
std::vector<CommandText> splitCommands(std::string_view text);

// Whether the line ends a command: its last non-blank character outside quotes is ".". When
// it does, `withoutTerminator` gets the line with that period removed.
bool endsWithTerminator(std::string_view line, std::string& withoutTerminator);

// The first word of a line as the command processor reads command words (letters, digits,
// "-"), upper case; `next` is set to the position after it.
std::string commandWordAt(std::string_view line, size_t from, size_t& next);

}  // namespace velk
