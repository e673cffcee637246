// STORE CSV and STORE SYSFILE as a user meets them: what is left beside the target, the
// target's permission bits, the round trip of awkward strings, and what is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "csv/csv_reader.h"
#include "host/activefile.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/session.h"
#include "host/sysfile.h"
#include "processor/processor.h"
#include "test_files.h"
#include "test_variables.h"
#include "commands/value_format.h"

namespace {

namespace fs = std::filesystem;

using velktest::readFile;
using velktest::writeFile;

// A set, so a test can compare with the expected names whatever order the directory iterator
// gives. Links count under their own names and subdirectories are not entered.
std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The mask drops the file type bits, leaving values such as 0644. For a path that does not exist
// the zeroed struct stays as it is and the result is 0, which matches none of the modes expected
// below.
mode_t permissions(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// Puts text into the slots of a string variable, blank-padded.
void putText(host::Cell8* slots, int32_t width, const std::string& text) {
  char* bytes = reinterpret_cast<char*>(slots);
  // Blanks fill the whole 8-byte slots, past the width too, so no byte is left over from the text
  // put there before. The copy then stops at the width: a longer text is cut, a shorter one keeps
  // its blanks.
  std::memset(bytes, ' ', static_cast<size_t>(host::slotsForWidth(width)) * 8);
  std::memcpy(bytes, text.data(), std::min(text.size(), static_cast<size_t>(width)));
}

// Gives each test an empty folder of its own. The active file, the message log and the listing are
// shared by the whole process, so SetUp clears the first two and points the third at out_, and the
// tests see only their own output.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/velk-store-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    host::activeFile().reset();
    host::clearMessageLog();
    host::listing().setTextStream(&out_);
  }
  void TearDown() override {
    // The listing outlives the fixture and holds a pointer to out_, so it is detached before out_
    // is destroyed.
    host::listing().setTextStream(nullptr);
    host::activeFile().reset();
    fs::remove_all(dir_);
  }

  // Two numeric variables and three cases.
  void loadSmallFile() { run("INLINE.\nx,y\n1,2\n3,4.5\n5,\nEND INLINE.\n"); }
  // The return value is dropped; tests judge a run by errorNumbers, the listing and the files left
  // behind.
  void run(const std::string& commands) { velk::runCommandText(commands); }
  // Numbers of the messages of severity 3 and above, in log order with repeats kept. The log grows
  // from run to run, so a test clears it just before the command it is asking about.
  std::vector<int32_t> errorNumbers() const {
    std::vector<int32_t> n;
    for (const auto& m : host::messageLog())
      if (m.severity >= 3) n.push_back(m.number);
    return n;
  }
  // The path goes between the apostrophes unescaped. The closing line end lets several commands be
  // joined into one text.
  static std::string storeCommand(const std::string& kind, const fs::path& target) {
    return "STORE " + kind + " FILE = '" + target.string() + "'.\n";
  }

  fs::path dir_;
  std::ostringstream out_;
};

// Files and links planted where a writer with a fixed temporary name would have put its
// temporary are never opened, followed or removed.
TEST_F(StoreTest, PlantedFilesAndLinksBesideTheTargetAreLeftAlone) {
  struct Case {
    const char* kind;
    const char* planted;  // a name beside the target "out"
  } cases[] = {
      {"CSV", "out.tmp"},          {"CSV", "out.part"},          {"CSV", ".out.tmp-"},
      {"SYSFILE", "out.tmp"},      {"SYSFILE", ".out.tmp-"},     {"SYSFILE", "out-journal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " with " + c.planted);
    // Starts each case from an empty folder; the link and file of the previous case would
    // otherwise spoil the exact list of names checked at the end.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    loadSmallFile();
    const fs::path target = dir_ / "out";
    const fs::path victim = dir_ / "victim";
    writeFile(victim, "another file");
    writeFile(dir_ / (std::string(c.planted) + "file"), "a user's file");
    // A writer that opened this name would write through the link and change victim, which the
    // content check below would show.
    fs::create_symlink(victim, dir_ / c.planted);
    host::clearMessageLog();
    run(storeCommand(c.kind, target));
    EXPECT_EQ(errorNumbers(), std::vector<int32_t>{});
    EXPECT_EQ(readFile(victim), "another file");
    EXPECT_EQ(readFile(dir_ / (std::string(c.planted) + "file")), "a user's file");
    EXPECT_TRUE(fs::is_symlink(dir_ / c.planted));
    // The exact set also catches a temporary left behind under some other name.
    EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"out", "victim", c.planted, std::string(c.planted) + "file"}));
  }
}

TEST_F(StoreTest, ReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
  struct Case {
    const char* kind;
    int before;  // the target's mode before, -1 when there is none
    mode_t after;
  } cases[] = {
      {"CSV", 0664, 0664},     {"CSV", 0600, 0600},     {"CSV", 0640, 0640},     {"CSV", -1, 0644},
      {"SYSFILE", 0664, 0664}, {"SYSFILE", 0600, 0600}, {"SYSFILE", 0604, 0604}, {"SYSFILE", -1, 0644},
  };
  // With this mask a new file asked for as 0666 comes out as 0644. The 0664 cases tell keeping
  // from creating: a replacement that merely followed the mask would lose the group's write bit
  // and end as 0644 too. The mask belongs to the process, so it is put back at the end.
  const mode_t oldMask = ::umask(022);
  loadSmallFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.before));
    const fs::path target = dir_ / "kept";
    // Without this the -1 cases would find the file of the case before and inherit its mode.
    fs::remove(target);
    if (c.before >= 0) {
      writeFile(target, "old");
      ::chmod(target.c_str(), static_cast<mode_t>(c.before));
    }
    run(storeCommand(c.kind, target));
    EXPECT_EQ(errorNumbers(), std::vector<int32_t>{});
    EXPECT_NE(readFile(target), "old");
    EXPECT_EQ(permissions(target), c.after);
  }
  ::umask(oldMask);
}

// Strings with delimiters, quotes, line ends and leading blanks come back from STORE CSV and
// LOAD CSV as they were stored.
TEST_F(StoreTest, CsvRoundTripKeepsAwkwardStrings) {
  const std::vector<std::string> texts = {
      "plain",     "a,b",        "semi;colon", "say \"hi\"", "\"",         "line\nfeed", "cr\r\nlf",
      "lone\rcr",  "  leading",  "\ttab",      "two\n\nlines", "ends\n",   "NA",         "",
  };
  // Each delimiter makes a different text awkward: "a,b" needs protection under the comma,
  // "semi;colon" under the semicolon.
  for (const char* delimiter : {",", ";"}) {
    SCOPED_TRACE(std::string("delimiter ") + delimiter);
    host::ActiveFile f;
    f.dict.add(velktest::numeric("N"));
    f.dict.add(velktest::string8("S", 20));
    // Set after both variables are added, because the row width is the dictionary's full size,
    // including the slots of S.
    f.setRowWidth(f.dict.size());
    std::vector<host::Cell8> row(static_cast<size_t>(f.dict.size()));
    for (size_t k = 0; k < texts.size(); ++k) {
      // The case number travels with the text, so a line end that split a case in two would show
      // as a wrong count or number.
      row[0] = velktest::num(static_cast<double>(k));
      putText(&row[1], 20, texts[k]);
      f.appendRow(row.data());
    }
    host::activeFile() = std::move(f);
    const fs::path target = dir_ / "awkward.csv";
    host::clearMessageLog();
    run("STORE CSV FILE = '" + target.string() + "' /DELIMITER = '" + delimiter + "'.\n");
    ASSERT_EQ(errorNumbers(), std::vector<int32_t>{});

    host::ActiveFile back;
    velk::CsvOptions options;
    options.delimiter = delimiter[0];
    options.stringColumns = {"S"};
    velk::CsvResult r = velk::loadCsvFile(target.string(), options, back);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
    ASSERT_EQ(back.caseCount(), static_cast<int64_t>(texts.size()));
    const int32_t s = back.dict.find("S");
    // N takes slot 0, so S must start after it; s serves as both the dictionary index and the slot
    // in the row.
    ASSERT_GT(s, 0);
    for (size_t k = 0; k < texts.size(); ++k) {
      // Blank padding cannot be told from trailing blanks, so these are not expected back.
      // "ends\n" keeps its line end, which is not a blank.
      std::string want = texts[k];
      while (!want.empty() && want.back() == ' ') want.pop_back();
      EXPECT_EQ(back.row(static_cast<int64_t>(k))[0].d, static_cast<double>(k));
      EXPECT_EQ(velk::stringValue(back.dict.at(s), back.row(static_cast<int64_t>(k)), s), want) << "case " << k;
    }
  }
}

// A file without variables cannot be loaded, so it is not stored; whatever was at the target
// stays.
TEST_F(StoreTest, AnEmptyActiveFileIsNotStored) {
  struct Case {
    const char* kind;
    int32_t message;
  } cases[] = {{"CSV", 824}, {"SYSFILE", 827}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    host::activeFile().reset();
    const fs::path kept = dir_ / "kept";
    const fs::path absent = dir_ / "absent";
    writeFile(kept, "precious");
    host::clearMessageLog();
    // Both commands are in one text, and the message is expected twice: the first refusal does not
    // keep the second command from running.
    run(storeCommand(c.kind, kept) + storeCommand(c.kind, absent));
    EXPECT_EQ(errorNumbers(), (std::vector<int32_t>{c.message, c.message}));
    EXPECT_EQ(readFile(kept), "precious");
    EXPECT_FALSE(fs::exists(absent));
    EXPECT_EQ(namesIn(dir_), std::set<std::string>{"kept"});
  }
}

// A file with variables and no cases round-trips through both forms.
TEST_F(StoreTest, VariablesWithoutCasesAreStoredAndLoaded) {
  run("INLINE.\nx,y\nEND INLINE.\n");
  ASSERT_EQ(host::activeFile().dict.variableCount(), 2);
  for (const char* kind : {"CSV", "SYSFILE"}) {
    SCOPED_TRACE(kind);
    const fs::path target = dir_ / (std::string("none.") + kind);
    host::clearMessageLog();
    // LOAD replaces the active file, so the SYSFILE pass stores what the CSV pass read back.
    run(storeCommand(kind, target) + "LOAD " + kind + " FILE = '" + target.string() + "'.\n");
    EXPECT_EQ(errorNumbers(), std::vector<int32_t>{});
    EXPECT_EQ(host::activeFile().dict.variableCount(), 2);
    EXPECT_EQ(host::activeFile().caseCount(), 0);
  }
}

TEST_F(StoreTest, CountsInTheListingAgreeInNumber) {
  run("INLINE.\nx\n7\nEND INLINE.\n");
  const fs::path csv = dir_ / "one.csv", sys = dir_ / "one.sys";
  // Drops what INLINE listed, so the searches below see only the output of STORE and LOAD.
  out_.str("");
  run(storeCommand("CSV", csv) + storeCommand("SYSFILE", sys) + "LOAD SYSFILE FILE = '" + sys.string() + "'.\n");
  const std::string listing = out_.str();
  EXPECT_NE(listing.find("Wrote 1 case of 1 variable to " + csv.string() + "."), std::string::npos) << listing;
  EXPECT_NE(listing.find("Wrote 1 case of 1 variable to " + sys.string() + "."), std::string::npos) << listing;
  EXPECT_NE(listing.find("Read 1 case of 1 variable from " + sys.string() + "."), std::string::npos) << listing;
  loadSmallFile();
  out_.str("");
  run(storeCommand("CSV", csv));
  EXPECT_NE(out_.str().find("Wrote 3 cases of 2 variables"), std::string::npos) << out_.str();
}

}  // namespace
