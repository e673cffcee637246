// The listing's output file, written through a temporary beside it.
#include "processor/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/termination.h"

namespace velk {
namespace fs = std::filesystem;

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  bool hasA = ::stat(a.c_str(), &sa) == 0, hasB = ::stat(b.c_str(), &sb) == 0;
  if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (hasA != hasB) return false;
  std::error_code ea, eb;
  fs::path pa = fs::weakly_canonical(fs::absolute(a, ea), ea);
  fs::path pb = fs::weakly_canonical(fs::absolute(b, eb), eb);
  return !ea && !eb && pa == pb;
}

std::string findClash(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs) {
  auto clash = [](const NamedFile& o, const NamedFile& other) {
    struct stat st {};
    // A terminal or /dev/null may well be named twice.
    if (::stat(o.path.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) return false;
    return sameFile(o.path, other.path);
  };
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (const NamedFile& in : inputs)
      if (clash(outputs[i], in))
        return "the " + outputs[i].role + " " + outputs[i].path + " is the " + in.role +
               (in.path == "/dev/stdin" ? "" : " " + in.path) + "; writing it would destroy that input";
    for (size_t j = 0; j < i; ++j)
      if (clash(outputs[i], outputs[j]))
        return "the " + outputs[i].role + " " + outputs[i].path + " is also the " + outputs[j].role;
  }
  return "";
}

OutputTarget::~OutputTarget() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  host::forgetTemporary(ticket_);
}

bool OutputTarget::open(const std::string& target, std::string& problem) {
  std::error_code ec;
  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    problem = target + " is a folder";
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    target_ = writePath_ = target;
    return true;
  }
  // Through a link to the file it names, so that the link stays a link.
  fs::path full = exists ? fs::canonical(target, ec) : fs::absolute(target, ec);
  if (ec || !full.has_filename()) {
    problem = target + " is not a file name";
    return false;
  }
  if (exists && ::access(full.c_str(), W_OK) != 0) {
    problem = target + " may not be written";
    return false;
  }
  std::string pattern = (full.parent_path() / ("." + full.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0 && exists) {
    // A file that may be written in a folder that may not: written in place, as before.
    target_ = writePath_ = target;
    return true;
  }
  if (fd < 0) {
    problem = "cannot create a file beside " + target + ": " + std::strerror(errno);
    return false;
  }
  // The file gets the mode it would have had when written in place: the old one's, or what
  // the user's umask allows for a new file.
  mode_t mode = st.st_mode & 07777;
  if (!exists) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  ::close(fd);
  target_ = full.string();
  temporary_ = writePath_ = name.data();
  // Removed should the run be ended by SIGTERM or SIGHUP.
  ticket_ = host::registerTemporary(temporary_);
  return true;
}

bool OutputTarget::commit(std::string& problem) {
  if (temporary_.empty()) return true;
  host::forgetTemporary(ticket_);
  ticket_ = -1;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    problem = "cannot put the listing in place as " + target_ + ": " + std::strerror(errno) +
              " (it is kept as " + temporary_ + ")";
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace velk
