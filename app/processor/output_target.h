// Where the listing (and its HTML copy) is written: through a temporary beside the named file,
// which replaces it only when the run ends, so that a run that dies half way, or one refused
// at the start, leaves whatever the name held before untouched.
#pragma once

#include <string>
#include <vector>

namespace velk {

// Whether two paths name one file: the same device and inode when both exist, else the same
// absolute path once the links of its existing part are resolved (outputs not yet made).
bool sameFile(const std::string& a, const std::string& b);

// A file the program was told to read or write, with what it is for ("data file");
// "/dev/stdin" stands for commands read from standard input.
struct NamedFile {
  std::string role;
  std::string path;
};
// Names an output that is one of the inputs or another output ("" when none is): writing it
// would destroy what is read, or mix two outputs.
std::string findClash(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs);

class OutputTarget {
 public:
  OutputTarget() = default;
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;
  ~OutputTarget();  // removes the temporary when the output was never put in place

  // Prepares writing to `target`; false (with `problem` set) when it cannot be written. A
  // regular file, or a name not yet used, gets a temporary beside it; a device or a pipe
  // (/dev/stdout, a FIFO) is written directly.
  bool open(const std::string& target, std::string& problem);
  // The path to write to now.
  const std::string& writePath() const { return writePath_; }
  // Puts the written temporary in place of the target; false (with `problem`) when it cannot.
  bool commit(std::string& problem);

 private:
  std::string target_;
  std::string writePath_;
  std::string temporary_;  // empty when writing directly
  int ticket_ = -1;        // its registration for removal on a signal
};

}  // namespace velk
