// Command boundaries, comments and inline-data blocks.
#include "command_splitter.h"

#include <cctype>

namespace velk {
namespace {

// Cuts a stream of text lines into commands. addLine() gathers lines in current_ until one ends
// with a period or a blank line comes; complete() then moves them to done_, where take() fetches
// them. A command that starts with INLINE goes back to current_ instead and gathers data lines up
// to END INLINE. The caller must call take() when addLine() returns true, before adding more
// lines, and finish() after the last line, so that a command still open can be handed over.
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

}  // namespace

// Returns the word in upper case and sets next just past it. Without a word at that place the
// result is empty. A hyphen belongs to the word, so END-INLINE does not read as END.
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

// Quotes are tracked within this line alone. "X = 3. " gives "X = 3", while the period in 'a.' is
// text and ends nothing. withoutTerminator is left untouched when the result is false.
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
  done_ = std::move(current_);
  current_ = CommandText{};
  haveDone_ = true;
  // An inline-data block follows the command that opens it.
  size_t p = 0;
  if (commandWordAt(done_.lines.front().text, 0, p) == "INLINE") {
    inData_ = true;
    haveDone_ = false;
    current_ = std::move(done_);
    done_ = CommandText{};
  }
}

bool CommandSplitter::addLine(std::string_view text, int32_t lineNumber) {
  // Data mode is tested first, so that blank lines and lines starting with an asterisk inside the
  // block are kept as data.
  if (inData_) {
    if (isInlineEnd(text)) {
      inData_ = false;
      done_ = std::move(current_);
      current_ = CommandText{};
      haveDone_ = true;
      return true;
    }
    current_.dataLines.push_back({std::string(text), lineNumber});
    return false;
  }
  if (!text.empty() && text[0] == '*') return false;  // a comment line
  if (isBlank(text)) {
    complete();
    return haveDone_;
  }
  std::string body;
  if (endsWithTerminator(text, body)) {
    current_.lines.push_back({body, lineNumber});
    complete();
    return haveDone_;
  }
  current_.lines.push_back({std::string(text), lineNumber});
  return false;
}

bool CommandSplitter::finish() {
  if (inData_) {
    inData_ = false;
    // Tells the command that the text ran out before END INLINE; runInline() then refuses the
    // data.
    current_.dataEndFound = false;
    done_ = std::move(current_);
    current_ = CommandText{};
    haveDone_ = true;
    return true;
  }
  complete();
  return haveDone_;
}

CommandText CommandSplitter::take() {
  haveDone_ = false;
  CommandText out = std::move(done_);
  done_ = CommandText{};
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
    if (splitter.addLine(line, ++lineNumber)) out.push_back(splitter.take());
    if (end == std::string_view::npos) break;
    // CR LF counts as one line end, which keeps the line numbers right; a lone CR or LF ends a
    // line too.
    pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  if (splitter.finish()) out.push_back(splitter.take());
  return out;
}

}  // namespace velk
