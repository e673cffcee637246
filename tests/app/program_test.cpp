// Tests of the velk program as users start it: its options, the files it is told to read and
// write, and what it leaves behind.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "output_reader.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;

using velktest::writeFile;

// A fresh folder holding a data file and two command files; velk runs in it.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = velktest::makeTestFolder("velk-program");
    writeFile(dir_ / "d.csv", kData);
    writeFile(dir_ / "c.vlk", kCommands);
    writeFile(dir_ / "load.vlk", "LOAD CSV FILE = 'd.csv'.\nDESCRIBE.\n");
    fs::create_symlink("c.vlk", dir_ / "link.vlk");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `velk ARGS` (a shell line: redirections allowed) in the folder, its standard input
  // piped from the shell command `feed` when one is given; returns the exit status, the error
  // stream in err_ and the standard output in out_. Each run is stopped after a minute: a
  // program that waits for ever fails the test.
  int run(const std::string& args, const std::string& feed = "") {
    std::string line = "cd '" + dir_.string() + "' && { " + (feed.empty() ? "" : feed + " | ") +
                       "timeout 60 '" VELK_PROGRAM "' --length 0 " + args + "; } >stdout.txt 2>stderr.txt";
    int status = std::system(line.c_str());
    out_ = velktest::readFile(dir_ / "stdout.txt");
    err_ = velktest::readFile(dir_ / "stderr.txt");
    fs::remove(dir_ / "stdout.txt");
    fs::remove(dir_ / "stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Names in the folder that the fixture did not make.
  std::vector<std::string> strayFiles() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      std::string n = e.path().filename().string();
      if (n != "d.csv" && n != "c.vlk" && n != "load.vlk" && n != "link.vlk") out.push_back(n);
    }
    return out;
  }

  static constexpr const char* kData = "a,b\n1,2\n3,4\n";
  static constexpr const char* kCommands = "DESCRIBE.\n";
  fs::path dir_;
  std::string out_, err_;
};

TEST_F(Program, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
  struct Case {
    const char* args;
    const char* message;  // part of the refusal
  } cases[] = {
      {"-o d.csv --data d.csv c.vlk", "the listing file d.csv is the data file d.csv"},
      {"-o c.vlk c.vlk", "the listing file c.vlk is the command file c.vlk"},
      {"--output ./c.vlk c.vlk", "is the command file c.vlk"},
      {"-o link.vlk c.vlk", "the listing file link.vlk is the command file c.vlk"},  // by identity
      {"-o c.vlk link.vlk", "is the command file link.vlk"},
      {"-o out.txt --html c.vlk c.vlk", "the HTML listing c.vlk is the command file"},
      {"--html d.csv --data d.csv c.vlk", "the HTML listing d.csv is the data file"},
      {"-o c.vlk - < c.vlk", "is the command file read from standard input"},
      {"-o c.vlk < c.vlk", "is the command file read from standard input"},
      // Two outputs of one name that does not exist yet.
      {"-o new.txt --html ./new.txt c.vlk", "the HTML listing ./new.txt is also the listing file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(c.args), 2);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_EQ(velktest::readFile(dir_ / "d.csv"), kData);
    EXPECT_EQ(velktest::readFile(dir_ / "c.vlk"), kCommands);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.vlk"));
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
  }
}

TEST_F(Program, TheListingReplacesItsFileOnlyWhenTheRunEnds) {
  // A command reads the file the listing will replace: it still sees the data.
  EXPECT_EQ(run("-o d.csv load.vlk"), 0) << err_;
  std::string listing = velktest::readFile(dir_ / "d.csv");
  EXPECT_NE(listing.find("Read 2 cases of 2 variables from d.csv."), std::string::npos) << listing;
  EXPECT_EQ(strayFiles(), std::vector<std::string>{});

  // A run refused after the listing was prepared leaves the old file as it was.
  writeFile(dir_ / "old.txt", "old listing\n");
  EXPECT_EQ(run("-o old.txt --html no/such/folder/x.html c.vlk"), 2);
  EXPECT_EQ(velktest::readFile(dir_ / "old.txt"), "old listing\n");
  EXPECT_EQ(strayFiles(), std::vector<std::string>{"old.txt"});
}

TEST_F(Program, AReplacedListingKeepsItsModeAndLinks) {
  writeFile(dir_ / "old.txt", "old listing\n");
  ::chmod((dir_ / "old.txt").c_str(), 0640);
  fs::create_symlink("old.txt", dir_ / "to-old.txt");
  EXPECT_EQ(run("-o to-old.txt c.vlk"), 0) << err_;
  EXPECT_TRUE(fs::is_symlink(dir_ / "to-old.txt"));
  EXPECT_NE(velktest::readFile(dir_ / "old.txt").find("DESCRIBE"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "old.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  fs::remove(dir_ / "to-old.txt");
  fs::remove(dir_ / "old.txt");
  EXPECT_EQ(strayFiles(), std::vector<std::string>{});

  // Devices are written in place, and /dev/null may be named as input and output.
  EXPECT_EQ(run("-o /dev/stdout c.vlk"), 0) << err_;
  EXPECT_NE(out_.find("DESCRIBE"), std::string::npos);
  EXPECT_EQ(run("-o /dev/null --data /dev/null c.vlk"), 1) << err_;  // an empty CSV file is an error
  EXPECT_EQ(strayFiles(), std::vector<std::string>{});
}

TEST_F(Program, InputThatIsNoCommandFileIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  writeFile(dir_ / "loadfifo.vlk", "LOAD CSV FILE = 'fifo'.\nDESCRIBE.\n");
  struct Case {
    const char* args;
    const char* message;
    const char* feed;  // a shell command whose output is the standard input
  } cases[] = {
      {"folder", "the command file folder is not a regular file but a folder", ""},
      {"fifo", "the command file fifo is not a regular file; give a pipe or device as standard input (-)", ""},
      {"/dev/zero", "the command file /dev/zero is not a regular file", ""},
      {"no-such.vlk", "cannot open the command file no-such.vlk", ""},
      {"loadfifo.vlk", "The file fifo is not a regular file.", ""},
      {"--data fifo c.vlk", "The file fifo is not a regular file.", ""},
      {"--data folder c.vlk", "The file folder is not a regular file.", ""},
      {"- < /dev/zero", "line 1 of standard input is longer than 1048576 bytes", ""},
      {"", "line 1 of standard input is longer than 1048576 bytes", "cat /dev/zero"},
      // Lines that never end the command.
      {"-", "the command from line 1 of standard input is longer than 1000000 lines or 67108864 bytes", "yes y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(c.args, c.feed), 1);
    EXPECT_NE((err_ + out_).find(c.message), std::string::npos) << err_ << out_;  // stderr or listing
    EXPECT_LT(out_.size(), 10000u);  // the command cut short is not run
  }
}

TEST_F(Program, ACommandFileThatCannotBeOpenedIsReportedOnceOnTheErrorStream) {
  fs::create_directory(dir_ / "folder");
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"no-such.vlk", "velk: cannot open the command file no-such.vlk: No such file or directory\n"},
      {"folder", "velk: the command file folder is not a regular file but a folder\n"},
      {"-o out.lst no-such.vlk", "velk: cannot open the command file no-such.vlk: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(c.args), 1);
    EXPECT_EQ(err_, c.message);
    EXPECT_EQ(out_.find("command file"), std::string::npos) << out_;
  }
  EXPECT_EQ(velktest::readFile(dir_ / "out.lst").find("command file"), std::string::npos);
}

TEST_F(Program, ACommandFileMayStartWithAByteOrderMarkAndEndLinesWithCR) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"bom.vlk", "\xEF\xBB\xBFLOAD CSV FILE = 'd.csv'.\nDESCRIBE a.\n"},
      {"cr.vlk", "LOAD CSV FILE = 'd.csv'.\rDESCRIBE\r  a.\r"},
      {"crlf.vlk", "\xEF\xBB\xBFLOAD CSV FILE = 'd.csv'.\r\nDESCRIBE\r\n  a.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir_ / c.name, c.text);
    EXPECT_EQ(run(c.name), 0) << out_;
    EXPECT_NE(out_.find("A                2       2.000"), std::string::npos) << out_;
    fs::remove(dir_ / c.name);
  }
}

// velk at a terminal: keys are typed into a pseudo-terminal; Ctrl-C is the terminal's own
// interrupt character, so the program gets a real SIGINT.
class Terminal {
 public:
  explicit Terminal(const fs::path& dir, const std::vector<std::string>& args, const fs::path& tmp = {}) {
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      ::setenv("TERM", "dumb", 1);
      // A home that is not there: the user's history is left alone, and none is kept.
      ::setenv("HOME", (dir / "no-home").c_str(), 1);
      if (!tmp.empty()) ::setenv("TMPDIR", tmp.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(VELK_PROGRAM)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(VELK_PROGRAM, argv.data());
      ::_exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  bool started() const { return pid_ > 0; }
  // Reads what the program shows until `text` has appeared since the last call (false after
  // 10 s without it).
  bool waitFor(const std::string& text) {
    if (!velktest::readUntil(master_, seen_, from_, text, std::chrono::seconds(10))) return false;
    from_ = seen_.find(text, from_) + text.size();
    return true;
  }
  void type(const std::string& keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }
  // Ends the input (Ctrl-D at an empty prompt) and returns the exit status.
  int finish() {
    type("\x04");
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Waits for the program to end by itself and returns its exit status (-1 when a signal
  // ended it).
  int exitStatus() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void signal(int number) { ::kill(pid_, number); }
  // Sends `signal` and returns the signal that ended the program (0 when none did).
  int end(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  const std::string& seen() const { return seen_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string seen_;
  size_t from_ = 0;
};

TEST_F(Program, CtrlCAtThePromptDiscardsWhatIsBeingTyped) {
  struct Case {
    std::vector<std::string> beforeCtrlC;  // lines, the last one unfinished
    std::string after;                     // the next line typed
    std::string listed;                    // the printback of the command that runs
  } cases[] = {
      {{"DESCRIBE b"}, "DESCRIBE a.", "DESCRIBE a."},  // "DESCRIBE ba." would be an error
      {{"DESCRIBE"}, "SHOWCASES.", "SHOWCASES."},      // the whole command begun goes
      {{"DESCRIBE", "   a"}, "DESCRIBE b.", "DESCRIBE b."},
      {{""}, "DESCRIBE a.", "DESCRIBE a."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    Terminal t(dir_, {"--length", "0", "--data", "d.csv", "-o", "listing.txt"});
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("velk> ")) << t.seen();
    for (size_t i = 0; i < c.beforeCtrlC.size(); ++i) {
      t.type(c.beforeCtrlC[i] + (i + 1 < c.beforeCtrlC.size() ? "\r" : ""));
      if (i + 1 < c.beforeCtrlC.size()) {
        ASSERT_TRUE(t.waitFor("   > ")) << t.seen();
      }
    }
    if (!c.beforeCtrlC.back().empty()) {
      ASSERT_TRUE(t.waitFor(c.beforeCtrlC.back())) << t.seen();
    }
    t.type("\x03");
    ASSERT_TRUE(t.waitFor("velk> ")) << t.seen();  // a fresh prompt, not the continuation one
    t.type(c.after + "\r");
    ASSERT_TRUE(t.waitFor("velk> ")) << t.seen();
    EXPECT_EQ(t.finish(), 0) << t.seen();
    std::string listing = velktest::readFile(dir_ / "listing.txt");
    fs::remove(dir_ / "listing.txt");
    EXPECT_NE(listing.find(c.listed), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Error"), std::string::npos) << listing;  // 961 and 651 included
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
  }
}

TEST_F(Program, TerminationLeavesNoListingTemporaries) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    writeFile(dir_ / "listing.txt", "the old listing\n");
    Terminal t(dir_, {"--data", "d.csv", "-o", "listing.txt", "--html", "report.html"});
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("velk> ")) << t.seen();
    EXPECT_EQ(t.end(signal), signal);
    EXPECT_EQ(velktest::readFile(dir_ / "listing.txt"), "the old listing\n");
    fs::remove(dir_ / "listing.txt");
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
  }
}

// velk --dialogs serves until it is stopped, and then removes its private folder.
TEST_F(Program, TheDialogsServerStopsCleanlyOnCtrlCAndTermination) {
  for (bool ctrlC : {true, false}) {
    SCOPED_TRACE(ctrlC ? "Ctrl-C" : "SIGTERM");
    fs::path tmp = dir_ / "tmp";
    fs::create_directory(tmp);
    Terminal t(dir_, {"--dialogs", "--data", "d.csv"}, tmp);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("(Ctrl-C stops)")) << t.seen();
    EXPECT_NE(t.seen().find("http://127.0.0.1:"), std::string::npos) << t.seen();
    EXPECT_FALSE(fs::is_empty(tmp)) << "the private folder for the listings is missing";
    if (ctrlC)
      t.type("\x03");
    else
      t.signal(SIGTERM);
    ASSERT_TRUE(t.waitFor("velk dialogs: stopped")) << t.seen();
    EXPECT_EQ(t.exitStatus(), 0) << t.seen();
    EXPECT_TRUE(fs::is_empty(tmp)) << "the private folder is left behind";
    fs::remove_all(tmp);
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
  }
}

// What keeps the dialogs server from starting is said on the error stream, and it ends at once.
TEST_F(Program, TheDialogsServerSaysWhyItCannotStart) {
  int taken = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(taken, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&at), size), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&at), &size), 0);
  std::string port = std::to_string(ntohs(at.sin_port));
  struct Case {
    std::string args;
    std::string says;
  } cases[] = {
      {"--dialogs --data d.csv --port " + port, "cannot listen on 127.0.0.1:" + port},
      {"--dialogs --data none.csv", "the data file none.csv could not be loaded"},
  };
  fs::path tmp = dir_ / "tmp";
  fs::create_directory(tmp);
  const char* oldTmp = std::getenv("TMPDIR");
  std::string keptTmp = oldTmp ? oldTmp : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(c.args), 1) << out_ << err_;
    EXPECT_NE(err_.find(c.says), std::string::npos) << err_;
    EXPECT_EQ(out_.find("open http"), std::string::npos) << out_;
    EXPECT_TRUE(fs::is_empty(tmp)) << "the private folder is left behind";
  }
  if (oldTmp)
    ::setenv("TMPDIR", keptTmp.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  fs::remove_all(tmp);
  EXPECT_EQ(strayFiles(), std::vector<std::string>{});
  ::close(taken);
}

}  // namespace
