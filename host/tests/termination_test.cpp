// A child process ended by SIGTERM or SIGHUP while it writes files leaves no temporary behind
// and every target as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "host/activefile.h"
#include "host/replacement.h"
#include "host/sysfile.h"
#include "host/termination.h"
#include "test_variables.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The child: files half written and an old target moved aside, then a wait for the signal.
[[noreturn]] void writeUntilSignalled(const fs::path& dir, int ready) {
  host::installTerminationCleanup();
  host::ReplacementFile csv;
  if (!csv.open((dir / "data.csv").string()).empty()) std::_Exit(3);
  csv.write(std::string(size_t{1} << 21, 'x'));  // more than the buffer: on disk
  host::ActiveFile f;
  f.dict.add(velktest::numeric("X"));
  f.setRowWidth(1);
  host::Cell8 one = velktest::num(1);
  f.appendRow(&one);
  host::SystemFileWriter sav;
  if (!sav.open((dir / "data.sav").string()).empty() || !sav.writeDictionary(f.dict, {}).empty() ||
      !sav.writeCase(f.row(0)).empty())
    std::_Exit(4);
  // As an output unit does while it replaces a target on a file system without hard links.
  if (std::rename((dir / "moved").c_str(), (dir / ".moved.old").c_str()) != 0) std::_Exit(5);
  host::registerTemporary((dir / ".moved.old").string(), (dir / "moved").string());
  if (::write(ready, "r", 1) != 1) std::_Exit(6);
  for (;;) ::pause();
}

TEST(Termination, SignalsRemoveTemporariesAndPutBackWhatWasMoved) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    char pattern[] = "/tmp/velk-termination-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    std::ofstream(dir / "data.csv") << "old csv";
    std::ofstream(dir / "data.sav") << "old sav";
    std::ofstream(dir / "moved") << "moved aside";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      writeUntilSignalled(dir, ready[1]);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool announced = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    EXPECT_TRUE(announced);  // else the child failed on its way and has ended
    EXPECT_EQ(namesIn(dir).size(), 5u);  // three old files (one moved aside), two temporaries
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"data.csv", "data.sav", "moved"}));
    EXPECT_EQ(readFile(dir / "data.csv"), "old csv");
    EXPECT_EQ(readFile(dir / "data.sav"), "old sav");
    EXPECT_EQ(readFile(dir / "moved"), "moved aside");
    fs::remove_all(dir);
  }
}

// A file registered and then forgotten is left alone by the handler.
TEST(Termination, ForgottenFilesAreNotTouched) {
  char pattern[] = "/tmp/velk-termination-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  std::ofstream(dir / "kept") << "kept";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    host::installTerminationCleanup();
    host::forgetTemporary(host::registerTemporary((dir / "kept").string()));
    std::raise(SIGTERM);
    std::_Exit(7);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(readFile(dir / "kept"), "kept");
  fs::remove_all(dir);
}

}  // namespace
