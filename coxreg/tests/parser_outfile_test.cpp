// OUTFILE while parsing: a command that cannot run, or only has its syntax checked, never
// creates, truncates or deletes a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>

#include "coxreg/command/cox_block.h"
#include "host/files.h"
#include "parser_fixture.h"

namespace coxtest {
namespace {

namespace fs = std::filesystem;
using cox::CXBLK;

// Gives each test a file with known content and a path where nothing exists, so truncation,
// deletion and creation can all be seen on disk.
class CoxOutfile : public CoxParserTest {
 protected:
  void SetUp() override {
    CoxParserTest::SetUp();
    // The process id keeps test processes running side by side out of each other's directory.
    dir_ = fs::temp_directory_path() / ("coxcmd_outfile_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    existing_ = (dir_ / "existing.vsf").string();
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // command is parsed.
    std::ofstream(existing_) << "precious";
  }
  void TearDown() override {
    CoxParserTest::TearDown();
    // Tests in one process share the directory name; removing everything keeps a leftover fresh
    // file from reaching the next test.
    fs::remove_all(dir_);
  }
  // A missing or empty file gives an empty string, so one comparison catches both deletion and
  // truncation.
  std::string content(const std::string& path) const {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string fresh() const { return (dir_ / "fresh.vsf").string(); }
  // Ends the command as the driver would after a run: the units are closed.
  void closeUnits() {
    // Called before the disk is inspected, so that effects of closing are seen too.
    host::FICLOS(CXBLK.coefunit);
    host::FICLOS(CXBLK.tabunit);
    endParse();
  }

  fs::path dir_;
  std::string existing_;
};

// The bad keyword comes after both files were named, and both unit numbers must be back at 0.
TEST_F(CoxOutfile, SyntaxErrorLeavesFilesAlone) {
  parse("TIME WITH AGE /STATUS=STATUS(1) /OUTFILE=COEFF('" + existing_ + "') TABLE('" +
        fresh() + "') /PRINT=NOSUCH");
  EXPECT_TRUE(errorFlag());
  EXPECT_EQ(CXBLK.coefunit, 0);
  EXPECT_EQ(CXBLK.tabunit, 0);
  closeUnits();
  EXPECT_EQ(content(existing_), "precious");
  EXPECT_FALSE(fs::exists(fresh()));
}

// The syntax is fine here; the command fails only in the checks made after reading.
TEST_F(CoxOutfile, ErrorFoundByTheChecksLeavesFilesAlone) {
  parse("TIME WITH TIME /STATUS=STATUS(1) /OUTFILE=COEFF('" + existing_ + "')");
  EXPECT_TRUE(errorFlag());
  closeUnits();
  EXPECT_EQ(content(existing_), "precious");
}

TEST_F(CoxOutfile, SyntaxCheckOpensNothing) {
  parse("TIME WITH AGE /STATUS=STATUS(1) /OUTFILE=COEFF('" + existing_ + "') TABLE('" +
            fresh() + "')",
        /*norun=*/true);
  EXPECT_FALSE(errorFlag());
  // With norun a unit number is still assigned, so a nonzero unit doesn't mean that a file was
  // opened.
  EXPECT_NE(CXBLK.coefunit, 0);
  EXPECT_NE(CXBLK.tabunit, 0);
  EXPECT_TRUE(CXBLK.wantsurv && CXBLK.wantse);  // TABLE needs the baseline functions
  closeUnits();
  EXPECT_EQ(content(existing_), "precious");
  EXPECT_FALSE(fs::exists(fresh()));
}

// Dropping the file is no error, and must happen whether or not the command is to run.
TEST_F(CoxOutfile, CoefficientFileWithoutCovariatesIsDropped) {
  for (bool norun : {false, true}) {
    parse("TIME /STATUS=STATUS(1) /OUTFILE=COEFF('" + existing_ + "')", norun);
    EXPECT_EQ(messageNumbers(), (std::vector<int32_t>{18917})) << norun;
    EXPECT_FALSE(errorFlag());
    EXPECT_EQ(CXBLK.coefunit, 0);
    closeUnits();
    EXPECT_EQ(content(existing_), "precious") << norun;
  }
}

// Both keywords name the same path, which must not be created.
TEST_F(CoxOutfile, OneFileCannotTakeBothTables) {
  parse("TIME WITH AGE /STATUS=STATUS(1) /OUTFILE=COEFF('" + fresh() + "') TABLE('" + fresh() +
        "')");
  EXPECT_EQ(messageNumbers(), (std::vector<int32_t>{753}));
  closeUnits();
  EXPECT_FALSE(fs::exists(fresh()));
}

// The second COEFF names the existing file, which must survive the refusal.
TEST_F(CoxOutfile, EachFileOnce) {
  parse("TIME WITH AGE /STATUS=STATUS(1) /OUTFILE=COEFF('" + fresh() + "') COEFF('" +
        existing_ + "')");
  EXPECT_EQ(messageNumbers(), (std::vector<int32_t>{18910}));
  closeUnits();
  EXPECT_EQ(content(existing_), "precious");
}

// Unlike a second STATUS, a second OUTFILE draws no repeat warning.
TEST_F(CoxOutfile, RepeatedOutfileAddsTheOtherFile) {
  parse("TIME WITH AGE /STATUS=STATUS(1) /OUTFILE=COEFF('" + fresh() + "') /OUTFILE TABLE('" +
            existing_ + "')",
        /*norun=*/true);
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{});
  EXPECT_NE(CXBLK.coefunit, 0);
  EXPECT_NE(CXBLK.tabunit, 0);
}

}  // namespace
}  // namespace coxtest
