// A file that replaces its target only when complete: written under a unique name beside the
// target, created exclusively (never through a file or link already there), and renamed over
// the target by commit(). Until then the target is untouched; abandon() (or destroying the
// object) removes the temporary. The temporary is removed too should the program be ended by
// SIGTERM or SIGHUP. A replaced file's permission bits carry over to the new one.
#pragma once

#include <string>
#include <string_view>

namespace host {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary beside `target`. Returns "" or what is wrong ("the output file ...
  // is a folder"); nothing is created then.
  std::string open(const std::string& target);
  // Appends bytes through a buffer; false once a write has failed (see commit()).
  bool write(std::string_view bytes);
  // Writes out the buffer, puts the data on disk and renames the temporary over the target.
  // Returns "" or what failed; the temporary is then removed and the target left as it was.
  std::string commit();
  void abandon();

  bool isOpen() const { return fd_ >= 0; }
  const std::string& temporaryPath() const { return temporary_; }
  const std::string& targetPath() const { return target_; }

 private:
  bool flush();

  int fd_ = -1;
  int ticket_ = -1;  // its registration for removal on a signal
  std::string target_;
  std::string temporary_;
  std::string buffer_;
  long long written_ = 0;
  int writeErrno_ = 0;  // the first failed write's errno
};

}  // namespace host
