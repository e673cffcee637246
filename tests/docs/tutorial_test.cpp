// The tutorial (docs/tutorial.md) followed as a reader would: its command blocks are the command
// file examples/tutorial.vlk, word for word; its shell blocks run as written in a fresh folder
// beside a copy of examples/; every output excerpt it shows is found in what they printed; and the
// figures it quotes are R's (tests/r/tutorial.R wrote them to tests/data/tutorial/figures.csv).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

struct Block {
  std::string kind;  // the fence's info word: velk, sh, text
  int line = 0;      // where it starts in the tutorial
  std::vector<std::string> lines;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string rightTrimmed(std::string s) {
  s.erase(s.find_last_not_of(" \t\r") + 1);
  return s;
}

std::vector<Block> fencedBlocks(const std::string& markdown) {
  std::vector<Block> blocks;
  Block* open = nullptr;
  int number = 0;
  for (const std::string& line : linesOf(markdown)) {
    ++number;
    if (line.rfind("```", 0) == 0) {
      if (open == nullptr) {
        blocks.push_back({rightTrimmed(line.substr(3)), number, {}});
        open = &blocks.back();
      } else {
        open = nullptr;
      }
    } else if (open != nullptr) {
      open->lines.push_back(line);
    }
  }
  EXPECT_EQ(open, nullptr) << "a code block of the tutorial is never closed";
  return blocks;
}

// The output lines that an excerpt is matched against: no blank lines, no page headings.
std::vector<std::string> comparableLines(const std::vector<std::string>& lines) {
  static const std::regex heading(R"(^\S.*\s+Page \d+$)");
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    const std::string trimmed = rightTrimmed(line);
    if (trimmed.empty() || std::regex_match(trimmed, heading)) continue;
    out.push_back(trimmed);
  }
  return out;
}

bool containsRun(const std::vector<std::string>& haystack, const std::vector<std::string>& run) {
  if (run.empty()) return true;
  for (size_t i = 0; i + run.size() <= haystack.size(); ++i) {
    size_t k = 0;
    while (k < run.size() && haystack[i + k] == run[k]) ++k;
    if (k == run.size()) return true;
  }
  return false;
}

class Tutorial : public ::testing::Test {
 protected:
  void SetUp() override {
    blocks_ = fencedBlocks(velktest::readFile(kSource / "docs/tutorial.md"));
    dir_ = velktest::makeTestFolder("velk-tutorial");
    fs::create_directory_symlink(kSource / "examples", dir_ / "examples");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs every block of one kind in order, as a reader types them, with velk on the path:
  // shell blocks by sh, R blocks by Rscript. Returns what they printed; a block that fails, or
  // writes to standard error, fails the test.
  std::vector<std::string> runBlocks(const std::string& kind, const std::string& interpreter) {
    std::vector<std::string> printed;
    const std::string path = fs::path(VELK_PROGRAM).parent_path().string();
    for (const Block& b : blocks_) {
      if (b.kind != kind) continue;
      std::ofstream(dir_ / "block.txt") << [&] {
        std::string text;
        for (const std::string& line : b.lines) text += line + "\n";
        return text;
      }();
      const std::string command = "cd '" + dir_.string() + "' && PATH='" + path + "':\"$PATH\" timeout 120 " + interpreter +
                                  " block.txt >out.txt 2>err.txt";
      const int status = std::system(command.c_str());
      const std::string out = velktest::readFile(dir_ / "out.txt"), err = velktest::readFile(dir_ / "err.txt");
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "the " << kind << " block at line " << b.line << " failed:\n" << out << err;
      EXPECT_EQ(err, "") << "the " << kind << " block at line " << b.line << " wrote to standard error";
      for (const std::string& line : linesOf(out)) printed.push_back(line);
    }
    return printed;
  }

  std::vector<Block> blocks_;
  fs::path dir_;
};

TEST_F(Tutorial, CommandBlocksAreTheExampleFile) {
  std::vector<std::string> quoted;
  for (const Block& b : blocks_)
    if (b.kind == "velk") quoted.insert(quoted.end(), b.lines.begin(), b.lines.end());
  ASSERT_FALSE(quoted.empty());
  EXPECT_EQ(quoted, linesOf(velktest::readFile(kSource / "examples/tutorial.vlk")))
      << "the tutorial's command blocks, one after the other, must be examples/tutorial.vlk";
}

TEST_F(Tutorial, ShellBlocksRunAndPrintWhatTheTutorialShows) {
  const std::vector<std::string> printed = runBlocks("sh", "sh -e");
  ASSERT_FALSE(HasFailure());
  const std::vector<std::string> output = comparableLines(printed);
  int excerpts = 0;
  for (const Block& b : blocks_) {
    if (b.kind != "text") continue;
    ++excerpts;
    EXPECT_TRUE(containsRun(output, comparableLines(b.lines)))
        << "the output excerpt at line " << b.line << " of the tutorial is not what velk printed";
  }
  EXPECT_GT(excerpts, 0);

  int compared = 0;
  for (const std::vector<std::string>& r : velktest::readCsvRows((kSource / "tests/data/tutorial/figures.csv").string())) {
    ASSERT_EQ(r.size(), 6u);
    const size_t count = std::stoul(r[2]), column = std::stoul(r[3]);
    const double reference = std::stod(r[4]), tolerance = std::stod(r[5]);
    const std::vector<double> row = velktest::findListingRow(printed, r[0], r[1], count);
    ASSERT_GT(row.size(), column) << "no row '" << r[1] << "' with " << count << " numbers after '" << r[0] << "'";
    EXPECT_NEAR(row[column], reference, tolerance) << r[1] << " column " << column << " after '" << r[0] << "'";
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// The R lines the tutorial gives for checking its figures run on the files the command file
// wrote. R is a reference tool, not a build requirement: without it the test is skipped.
TEST_F(Tutorial, RBlocksRunOnTheSavedFiles) {
  if (std::system("Rscript -e 'suppressMessages(library(survival))' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "R with the survival package is not installed";
  runBlocks("sh", "sh -e");
  ASSERT_FALSE(HasFailure());
  const std::vector<std::string> printed = runBlocks("r", "Rscript");
  ASSERT_FALSE(HasFailure());
  // The saved columns read back in R are the ones sqlite3 showed (case 1 of the CSV file).
  const std::vector<double> first = velktest::findListingRow(printed, "XBE_1", "1", 5);
  ASSERT_EQ(first.size(), 5u) << "the R block did not print the saved variables";
  EXPECT_NEAR(first[2], 0.368679541687381, 1e-6);  // R prints 7 digits
}

}  // namespace
