// History through GNU readline's history library. Entries hold line ends; written with
// time stamps, the file keeps each command together when it is read back.
#include "prompt/prompt_history.h"

#include <pwd.h>
#include <unistd.h>

#include <readline/history.h>
#include <readline/readline.h>

#include <cerrno>
#include <cstdlib>

namespace velk {

std::string historyFilePath() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* user = ::getpwuid(::getuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (!home || !*home) return "";
  return std::string(home) + "/.velk_history";
}

PromptHistory::PromptHistory(std::string path) : path_(std::move(path)) {
  ::history_comment_char = '#';  // time-stamp lines begin with it
  ::history_write_timestamps = 1;
  ::history_multiline_entries = 1;
  ::stifle_history(kHistoryEntries);
  if (path_.empty()) return;
  const int failed = ::read_history(path_.c_str());
  rewritable_ = failed == 0 || failed == ENOENT;
  HIST_ENTRY** list = ::history_list();
  for (int i = 0; list && i < ::history_length; ++i) entries_.emplace_back(list[i]->line);
}

void PromptHistory::add(const std::vector<std::string>& lines) {
  auto blank = [](const std::string& l) { return l.find_first_not_of(" \t\r") == std::string::npos; };
  size_t first = 0, last = lines.size();
  while (first < last && blank(lines[first])) ++first;
  while (last > first && blank(lines[last - 1])) --last;
  if (first == last) return;
  std::string entry;
  for (size_t i = first; i < last; ++i) entry += (i > first ? "\n" : "") + lines[i];
  if (const HIST_ENTRY* previous = ::history_get(::history_base + ::history_length - 1);
      previous && entry == previous->line)
    return;
  ::add_history(entry.c_str());
  entries_.push_back(entry);
  while (entries_.size() > static_cast<size_t>(::history_length)) entries_.pop_front();  // the oldest went
  if (path_.empty()) return;
  // Kept at once, so that a session that ends by a closed terminal keeps its commands.
  if (::append_history(1, path_.c_str()) != 0 && rewritable_) ::write_history(path_.c_str());
}

void PromptHistory::restoreEntries() {
  HIST_ENTRY** list = ::history_list();
  for (int i = 0; list && i < ::history_length && static_cast<size_t>(i) < entries_.size(); ++i) {
    if (!list[i]->data && entries_[i] == list[i]->line) continue;
    // An entry's data is the undo list of its edits, readline's to free.
    if (const histdata_t edits = ::free_history_entry(::replace_history_entry(i, entries_[i].c_str(), nullptr))) {
      UNDO_LIST* const current = ::rl_undo_list;
      ::rl_undo_list = static_cast<UNDO_LIST*>(edits);
      ::rl_free_undo_list();
      ::rl_undo_list = current == edits ? nullptr : current;
    }
  }
}

void PromptHistory::save() const {
  if (!path_.empty() && rewritable_) ::write_history(path_.c_str());
}

}  // namespace velk
