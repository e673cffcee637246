// Command boundaries, comments and inline-data blocks.
#include "processor/command_splitter.h"

#include <cctype>

#include "processor/command_names.h"

namespace velk {
namespace {

bool isBlank(std::string_view s) {
  return s.find_first_not_of(" \t\r") == std::string_view::npos;
}

// "END INLINE" with an optional period ends an inline-data block.
bool isInlineEnd(std::string_view line) {
  size_t p = 0;
  if (commandWordAt(line, 0, p) != "END") return false;
  size_t q = 0;
  if (commandWordAt(line, p, q) != "INLINE") return false;
  std::string_view rest = line.substr(q);
  size_t k = rest.find_first_not_of(" \t\r");
  return k == std::string_view::npos || (rest[k] == '.' && isBlank(rest.substr(k + 1)));
}

// The line begins in its first column with the name of a command.
bool beginsCommand(std::string_view line) {
  return !line.empty() && std::isalpha(static_cast<unsigned char>(line[0])) &&
         isKnownCommand(commandNameOf(line).name);
}

}  // namespace

std::string commandWordAt(std::string_view line, size_t from, size_t& next) {
  size_t i = from;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::string word;
  while (i < line.size() &&
         (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '-')) {
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
    ++i;
  }
  next = i;
  return word;
}

bool endsWithTerminator(std::string_view line, std::string& withoutTerminator) {
  char quote = 0;
  size_t lastNonBlank = std::string_view::npos;
  bool lastOutsideQuotes = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;  // a doubled quote closes and reopens: same outcome
    } else if (c == '\'' || c == '"') {
      quote = c;
    }
    if (c != ' ' && c != '\t' && c != '\r') {
      lastNonBlank = i;
      lastOutsideQuotes = quote == 0 && c != '\'' && c != '"';
    }
  }
  if (lastNonBlank == std::string_view::npos || line[lastNonBlank] != '.' || !lastOutsideQuotes)
    return false;
  withoutTerminator = std::string(line.substr(0, lastNonBlank));
  return true;
}

void CommandSplitter::complete() {
  if (current_.lines.empty()) return;
  // An inline-data block follows the command that opens it.
  size_t p = 0;
  if (commandWordAt(current_.lines.front().text, 0, p) == "INLINE") {
    inData_ = true;
    return;
  }
  done_.push_back(std::move(current_));
  current_ = CommandText{};
}

bool CommandSplitter::addLine(std::string_view text, int32_t lineNumber) {
  if (inData_) {
    if (isInlineEnd(text)) {
      inData_ = false;
      done_.push_back(std::move(current_));
      current_ = CommandText{};
    } else {
      current_.dataLines.push_back({std::string(text), lineNumber});
    }
    return ready();
  }
  if (!text.empty() && text[0] == '*') return ready();  // a comment line
  if (isBlank(text)) {
    complete();
    return ready();
  }
  // A command word in the first column begins a new command, so that a missing period costs
  // one warning rather than the next command. Indented lines go on the command.
  if (!current_.lines.empty() && beginsCommand(text)) {
    current_.endedByCommandAt = lineNumber;
    complete();
    if (inData_) return addLine(text, lineNumber);  // INLINE's data begin here
  }
  std::string body;
  if (endsWithTerminator(text, body)) {
    current_.lines.push_back({body, lineNumber});
    complete();
    return ready();
  }
  current_.lines.push_back({std::string(text), lineNumber});
  return ready();
}

bool CommandSplitter::finish() {
  if (inData_) {
    inData_ = false;
    current_.dataEndFound = false;
    done_.push_back(std::move(current_));
    current_ = CommandText{};
    return true;
  }
  complete();
  return ready();
}

CommandText CommandSplitter::take() {
  CommandText out = std::move(done_.front());
  done_.pop_front();
  return out;
}

std::vector<CommandText> splitCommands(std::string_view text) {
  CommandSplitter splitter;
  std::vector<CommandText> out;
  int32_t lineNumber = 0;
  // Line ends and the byte-order mark as a command file's (see LineReader).
  size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
    splitter.addLine(line, ++lineNumber);
    while (splitter.ready()) out.push_back(splitter.take());
    if (end == std::string_view::npos) break;
    pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  splitter.finish();
  while (splitter.ready()) out.push_back(splitter.take());
  return out;
}

}  // namespace velk
