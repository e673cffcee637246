// System files: an SQLite database holding a dictionary (variables, value labels, missing
// values, file label, weight) and the cases. Written to a temporary name beside the target and
// renamed when complete, so a failure never leaves a half-written file or destroys the old one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/activefile.h"

namespace host {

struct SystemFileInfo {
  std::string label;       // at most 64 characters
  std::string weightName;  // "" unweighted
  std::string creator;     // the command that wrote it
};

// Writes a whole active file. Returns "" on success, else a message saying what failed (the
// target is then untouched).
std::string writeSystemFile(const std::string& path, const ActiveFile& file,
                            const SystemFileInfo& info);
// Reads a system file into `file` (replaced only when the read succeeds). Returns "" or a
// message saying what is wrong (missing, not a system file, empty dictionary ...).
std::string readSystemFile(const std::string& path, ActiveFile& file, SystemFileInfo* info);

// Prints a system file as CSV: the variable names in a header line, then one line per case;
// sysmis is an empty field, strings lose their trailing blanks. On failure returns "" and
// sets `error`.
std::string dumpSystemFileAsCsv(const std::string& path, std::string& error);

// Writes one system file step by step: the dictionary, then the cases, into a temporary file
// beside the target that commit() renames over it. Until then the target is untouched;
// abandon() (or destroying the writer) deletes the temporary. Every step returns "" or a
// message saying what failed; after a failure only abandon() is of use.
class SystemFileWriter {
 public:
  SystemFileWriter();
  ~SystemFileWriter();
  SystemFileWriter(const SystemFileWriter&) = delete;
  SystemFileWriter& operator=(const SystemFileWriter&) = delete;

  // Creates the temporary file beside `target` (nothing is created when this fails).
  std::string open(const std::string& target);
  // Writes the dictionary; the writer keeps what it needs to cut cases, so `dict` may go.
  std::string writeDictionary(const Dictionary& dict, const SystemFileInfo& info);
  // Writes one case: as many slots as the dictionary has entries.
  std::string writeCase(const Cell8* slots);
  // Finishes the file (an empty dictionary when none was written) and renames it over the
  // target.
  std::string commit();
  void abandon();

  bool isOpen() const;
  bool dictionaryWritten() const;
  // Slots of one case of the dictionary written (0 before writeDictionary).
  int32_t slotsPerCase() const;
  const std::string& temporaryPath() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace host
