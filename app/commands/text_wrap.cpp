// Word wrapping for the listings of host commands.
#include "commands/text_wrap.h"

#include <algorithm>

namespace velk {

// Fills lines greedily: a word joins the pending line if it fits with one blank between, else that
// line is stored and the word starts the next.
std::vector<std::string> wrapWords(std::string_view text, size_t width) {
  width = std::max<size_t>(width, 1);
  std::vector<std::string> lines;
  std::string current;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = text.find(' ', i);
    std::string_view word = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    i += word.size();
    if (!current.empty() && current.size() + 1 + word.size() <= width) {
      current += ' ';
      current += word;
      continue;
    }
    if (!current.empty()) lines.push_back(std::move(current));
    current.clear();
    // With width 5, "abcdefgh" stores "abcde" and leaves "fgh" pending, so a following word may
    // still join it.
    while (word.size() > width) {
      lines.emplace_back(word.substr(0, width));
      word.remove_prefix(width);
    }
    current = std::string(word);
  }
  // A text of blanks alone also ends with one empty line.
  if (!current.empty() || lines.empty()) lines.push_back(std::move(current));
  return lines;
}

}  // namespace velk
