// The prompt's history: one entry per command, all its lines, kept between runs in
// ~/.velk_history ($HOME honoured). A history file that cannot be read or written only means
// that no history is kept: it is never an error.
#pragma once

#include <string>
#include <vector>

namespace velk {

inline constexpr int kHistoryEntries = 1000;

// The history file: $HOME/.velk_history, else the same in the user's home folder from the
// password file; "" when there is no home.
std::string historyFilePath();

class PromptHistory {
 public:
  explicit PromptHistory(std::string path);  // reads the file
  // One command as typed (blank lines at its ends dropped; a repeat of the last entry is not
  // kept again).
  void add(const std::vector<std::string>& lines);
  // Rewrites the file with the last kHistoryEntries entries.
  void save() const;

 private:
  std::string path_;
  bool rewritable_ = false;  // read, or not there yet: rewriting it loses nothing
};

}  // namespace velk
