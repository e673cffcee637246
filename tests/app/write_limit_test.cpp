// velk under a file-size limit (ulimit -f): each writer fails as on a full disk, with a message
// and exit status 1 (a warning for a chart), the file it would have replaced kept and no
// temporary left, rather than the program being ended by SIGXFSZ.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_files.h"

namespace {
namespace fs = std::filesystem;

using velktest::writeFile;

struct LimitedRun {
  int status = -1;  // the exit status, or 128 + the signal that ended the program
  std::string out, err;
};

// Runs velk with `args` in `dir`, no file of it growing beyond `limit` bytes. Its standard
// output is a pipe, or the file stdout.txt in `dir` when `stdoutToFile`.
LimitedRun runLimited(const fs::path& dir, const std::vector<std::string>& args, rlim_t limit, bool stdoutToFile) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) std::_Exit(120);
    int stdoutFd = stdoutToFile ? ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644) : out[1];
    if (stdoutFd < 0 || ::dup2(stdoutFd, STDOUT_FILENO) < 0 || ::dup2(err[1], STDERR_FILENO) < 0) std::_Exit(121);
    ::close(out[0]);
    ::close(err[0]);
    // As a shell starts it: SIGXFSZ at its default, which ends the program.
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit l{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &l) != 0) std::_Exit(122);
    ::alarm(120);  // a program that never ends fails the test
    std::vector<char*> argv{const_cast<char*>(VELK_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VELK_PROGRAM, argv.data());
    std::_Exit(123);
  }
  ::close(out[1]);
  ::close(err[1]);
  LimitedRun r;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0 && ::poll(fds, 2, -1) > 0) {
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buf[4096];
      ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        into[k]->append(buf, static_cast<size_t>(n));
      } else {
        ::close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (stdoutToFile) r.out = velktest::readFile(dir / "stdout.txt");
  return r;
}

// Names under `dir` that a writer leaves beside its target while it writes.
std::vector<std::string> temporariesIn(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp-") != std::string::npos || name.find("-journal") != std::string::npos) found.push_back(name);
  }
  return found;
}

// 3000 survival times with a status, a covariate and two groups: every file written from
// them is larger than the limit below.
std::string survivalData() {
  std::string text = "t,st,x,g\n";
  for (int i = 1; i <= 3000; ++i) {
    const int t = (i * 7919) % 3001 + 1;
    text += std::to_string(t) + "." + std::to_string(i % 97) + "," + std::to_string(1 + i % 2) + "," +
            std::to_string((i * 31) % 101 - 50) + "." + std::to_string(i % 7) + "," + std::to_string(i % 3 == 0) +
            "\n";
  }
  return text;
}

constexpr rlim_t kLimit = 16 << 10;

TEST(WriteLimit, EachWriterFailsAsOnAFullDiskAndKeepsTheOldFile) {
  struct Case {
    const char* writer;
    std::vector<std::string> options;
    const char* commands;
    std::vector<const char*> kept;  // files there before, to be left as they were
    bool stdoutToFile;
    int exit;
    const char* listingHas;  // in the listing on standard output ("" for none)
    const char* errorHas;    // on the error stream ("" for none)
  } cases[] = {
      {"system file", {}, "STORE SYSFILE FILE = 'out.sav'.\n", {"out.sav"}, false, 1,
       "Error 827 in STORE SYSFILE", ""},
      {"CSV file", {}, "STORE CSV FILE = 'out.csv'.\n", {"out.csv"}, false, 1, "Error 824 in STORE CSV", ""},
      {"COXREG output files", {},
       "COXREG t WITH x /STATUS = st(2) /OUTFILE = COEFF('coef.sav') TABLE('table.sav').\n",
       {"coef.sav", "table.sav"}, false, 1, "Error 754 in COXREG", ""},
      {"KM charts", {"--charts", "charts"}, "KM t BY g /STATUS = st(2) /PLOT = SURVIVAL.\n",
       {"charts/c-line1-km-1.svg"}, false, 0, "Warning 771 in KM", ""},
      {"listing file", {"-o", "out.lst"}, "KM t BY g /STATUS = st(2).\n", {"out.lst"}, false, 1, "",
       "a write to the listing out.lst failed"},
      {"HTML listing", {"--html", "out.html"}, "KM t BY g /STATUS = st(2).\n", {"out.html"}, false, 1, "",
       "a write to the HTML listing out.html failed"},
      {"listing on standard output", {}, "KM t BY g /STATUS = st(2).\n", {}, true, 1, "",
       "a write to standard output failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    const fs::path dir = velktest::makeTestFolder("velk-write-limit");
    writeFile(dir / "d.csv", survivalData());
    writeFile(dir / "c.vlk", c.commands);
    fs::create_directory(dir / "charts");
    for (const char* name : c.kept) writeFile(dir / name, "old\n");
    std::vector<std::string> args{"--length", "0", "--data", "d.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("c.vlk");

    const LimitedRun r = runLimited(dir, args, kLimit, c.stdoutToFile);
    EXPECT_EQ(r.status, c.exit) << r.err;
    EXPECT_NE(r.out.find(c.listingHas), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.errorHas), std::string::npos) << r.err;
    for (const char* name : c.kept) EXPECT_EQ(velktest::readFile(dir / name), "old\n") << name;
    EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{});
    fs::remove_all(dir);
  }
}

}  // namespace
