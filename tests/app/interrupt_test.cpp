// Ctrl-C during the program's own commands: the command stops with message 961, leaves no file
// behind and the active file as it was, and the next command runs as if nothing happened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/errors.h"
#include "host/listing.h"
#include "processor/processor.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;

int32_t count961() {
  int32_t n = 0;
  for (const host::MessageRecord& m : host::messageLog()) n += m.number == 961;
  return n;
}

class HostCommandInterrupt : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = velktest::makeTestFolder("velk-interrupt");
    host::listing().setTextStream(&listing_);
    std::ofstream(dir_ / "d.csv") << "x,y\n1,10\n2,20\n3,30\n";
    run("LOAD CSV FILE = '" + path("d.csv") + "'.\nSTORE SYSFILE FILE = '" + path("d.sav") + "'.");
    std::ofstream(dir_ / "old.csv") << "old\n";
    std::ofstream(dir_ / "old.sav") << "old\n";
    host::clearMessageLog();
  }
  void TearDown() override {
    host::test::interruptAtCall(0);
    host::listing().setTextStream(nullptr);
    fs::remove_all(dir_);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  void run(const std::string& text) { velk::runCommandText(text); }
  // The file's variables and the values of its first column, to see it unchanged.
  static std::string activeFileShape() {
    const host::ActiveFile& f = host::activeFile();
    std::string s = std::to_string(f.dict.size()) + " variables:";
    for (int64_t c = 0; c < f.caseCount(); ++c) s += " " + std::to_string(f.row(c)[0].d);
    return s;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
  std::ostringstream listing_;
};

TEST_F(HostCommandInterrupt, StopsTheCommandAndKeepsFilesAndData) {
  struct Case {
    const char* command;  // %s stands for the test folder
    int32_t atCall;       // the interrupt comes at this check of the command
  } cases[] = {
      {"STORE CSV FILE = '%s/old.csv'.", 1},
      {"STORE CSV FILE = '%s/old.csv'.", 3},  // after two cases were written
      {"STORE CSV FILE = '%s/new.csv'.", 2},
      {"STORE SYSFILE FILE = '%s/old.sav'.", 2},
      {"STORE SYSFILE FILE = '%s/new.sav'.", 1},
      {"LOAD CSV FILE = '%s/d.csv'.", 1},
      {"LOAD SYSFILE FILE = '%s/d.sav'.", 2},
      {"INLINE.\nx\n7\nEND INLINE.", 1},
      {"CALCULATE x = x + 100.", 2},  // an existing variable half replaced is none replaced
      {"CALCULATE z = 1.", 3},
      {"DESCRIBE.", 2},
      {"SHOWCASES.", 1},
  };
  std::vector<std::string> filesBefore = files();
  for (const Case& c : cases) {
    std::string command = c.command;
    if (size_t at = command.find("%s"); at != std::string::npos) command.replace(at, 2, dir_.string());
    SCOPED_TRACE(command);
    run("LOAD CSV FILE = '" + path("d.csv") + "'.");
    std::string shape = activeFileShape();
    host::clearMessageLog();
    host::test::interruptAtCall(c.atCall);
    run(command);
    host::test::interruptAtCall(0);
    EXPECT_EQ(count961(), 1);
    EXPECT_EQ(activeFileShape(), shape);
    EXPECT_EQ(files(), filesBefore);
    EXPECT_EQ(velktest::readFile(dir_ / "old.csv"), "old\n");
    EXPECT_EQ(velktest::readFile(dir_ / "old.sav"), "old\n");
    // The next command is not interrupted.
    host::clearMessageLog();
    run("DESCRIBE.\nSTORE CSV FILE = '" + path("after.csv") + "'.");
    EXPECT_EQ(count961(), 0);
    EXPECT_TRUE(fs::exists(dir_ / "after.csv"));
    fs::remove(dir_ / "after.csv");
  }
}

TEST_F(HostCommandInterrupt, AnInterruptNobodyActedOnIsDroppedAtTheNextCommand) {
  // Raised between commands (a Ctrl-C at the prompt, or in a command that never looks).
  host::raiseInterrupt();
  run("DESCRIBE.");
  EXPECT_EQ(count961(), 0);
  host::raiseInterrupt();
  run("LABEL VARIABLES x 'the x'.\nCALCULATE z = x * 2.");
  EXPECT_EQ(count961(), 0);
  EXPECT_EQ(host::activeFile().dict.size(), 3);
}

}  // namespace
