// System files: an SQLite database holding a dictionary (variables, value labels, missing
// values, file label, weight) and the cases. Written to a temporary name beside the target and
// renamed when complete, so a failure never leaves a half-written file or destroys the old one.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace host
