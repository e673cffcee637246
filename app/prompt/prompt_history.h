// The prompt's history: one entry per command, all its lines, kept between runs in
// ~/.velk_history ($HOME honoured). A history file that cannot be read or written only means
// that no history is kept: it is never an error.
#pragma once

#include <deque>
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
  // Readline edits a recalled entry in place and leaves it changed when the line is given up
  // by Ctrl-C, or when the user moves on to another entry; puts back each entry as it was run.
  // Called between lines, when no line is being edited.
  void restoreEntries();
  // Rewrites the file with the last kHistoryEntries entries.
  void save() const;

 private:
  std::string path_;
  std::deque<std::string> entries_;  // the entries as read and added, oldest first
  bool rewritable_ = false;  // read, or not there yet: rewriting it loses nothing
};

}  // namespace velk
