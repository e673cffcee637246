// End-to-end runs of the procedure dialogs: a scripted dialog (dialogs/tests/end_to_end/NAME.json,
// user events only) composes a command and velk runs it; the same analysis typed as a command
// file (NAME.vlk) must give the same listing, and the figures it prints must be R's
// (tests/r/dialog_end_to_end.R wrote them to tests/data/dialogs/end_to_end.csv, each with its
// tolerance: half a unit in the last printed place).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "listing_rows.h"
#include "reference_csv.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;

const fs::path kSource = VELK_SOURCE_DIR;

struct Case {
  const char* name;  // script, command file and reference rows share it
  const char* data;  // the active file of the dialog run
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the procedure printed: the lines after the last echoed command (its lines numbered in
// five columns, and the indented lines that continue a long one), without page headings and blank lines, up to the driver's
// own report.
std::vector<std::string> procedureListing(const std::string& listing) {
  static const std::regex echo(R"(^( {4}\d| {3}\d\d| {2}\d{3}| \d{4}|\d{5})  .+)"), continued(R"(^ {9}\S.*)"),
      heading(R"(^\S.*\s+Page \d+$)"), report(R"(^dialog \d+ (open|closed)$)");
  std::vector<std::string> all = linesOf(listing), out;
  bool inEcho = false;
  for (const std::string& line : all) {
    if (std::regex_match(line, report)) break;
    if (std::regex_match(line, echo) || (inEcho && std::regex_match(line, continued))) {
      inEcho = true;
      out.clear();
      continue;
    }
    inEcho = false;
    if (line.find_first_not_of(' ') == std::string::npos || std::regex_match(line, heading)) continue;
    out.push_back(line);
  }
  return out;
}

// Runs a shell line in `dir`; its standard output lands in `output`, the exit status is returned.
int runIn(const fs::path& dir, const std::string& line, std::string& output) {
  const std::string command = "cd '" + dir.string() + "' && timeout 120 " + line + " >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  output = velktest::readFile(dir / "out.txt") + velktest::readFile(dir / "err.txt");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class EndToEnd : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    dir_ = velktest::makeTestFolder("velk-dialog-e2e");
    fs::create_directory_symlink(kSource / "examples", dir_ / "examples");
    fs::create_directory_symlink(kSource / "tests", dir_ / "tests");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(EndToEnd, DialogRunEqualsCommandFileAndR) {
  const Case& c = GetParam();
  const fs::path scripts = kSource / "dialogs/tests/end_to_end";
  std::string dialogRun, directRun;
  ASSERT_EQ(runIn(dir_, std::string("'" VELK_DIALOG_PROGRAM "' --run --data ") + c.data + " '" +
                            (scripts / (std::string(c.name) + ".json")).string() + "'",
                  dialogRun),
            0)
      << dialogRun;
  ASSERT_EQ(runIn(dir_, std::string("'" VELK_PROGRAM "' --length 0 '") + (scripts / (std::string(c.name) + ".vlk")).string() + "'",
                  directRun),
            0)
      << directRun;
  const std::vector<std::string> fromDialog = procedureListing(dialogRun), direct = procedureListing(directRun);
  ASSERT_FALSE(fromDialog.empty()) << dialogRun;
  EXPECT_EQ(fromDialog, direct) << "the dialog's command gave another listing than the command file";

  int compared = 0;
  for (const std::vector<std::string>& r : velktest::readCsvRows((kSource / "tests/data/dialogs/end_to_end.csv").string())) {
    if (r.size() != 7 || r[0] != c.name) continue;
    const size_t count = std::stoul(r[3]), column = std::stoul(r[4]);
    const double reference = std::stod(r[5]), tolerance = std::stod(r[6]);
    const std::vector<double> row = velktest::findListingRow(fromDialog, r[1], r[2], count);
    ASSERT_GT(row.size(), column) << "no row '" << r[2] << "' with " << count << " numbers after '" << r[1] << "'";
    EXPECT_NEAR(row[column], reference, tolerance) << r[2] << " column " << column << " after '" << r[1] << "'";
    ++compared;
  }
  EXPECT_GT(compared, 0) << "no reference figures for " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EndToEnd,
                         ::testing::Values(Case{"cox76_lung", "examples/lung.csv"}, Case{"cox22_veteran", "tests/data/veteran.csv"},
                                           Case{"logistic79_birthwt", "tests/data/logistic/birthwt.csv"},
                                           Case{"km78_veteran", "tests/data/veteran.csv"},
                                           Case{"loglinear43_ucb", "examples/ucbadmissions.csv"},
                                           Case{"hiloglinear44_haireye", "examples/haireye.csv"}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
