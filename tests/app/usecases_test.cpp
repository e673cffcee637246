// The case selection as a user meets it: every procedure run on USECASES WHERE trt = 1 gives
// the listing it gives on a file holding only those cases, and R's figures on that subset
// (tests/r/usecases.R wrote the subset file and tests/data/usecases/reference.csv).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "program_run.h"
#include "reference_csv.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;

const std::string kData = VELK_SOURCE_DIR "/tests/data/";

// The analyses, the same in both runs; the first line of each run is USECASES or a comment,
// so that both listings number their lines alike.
const char* kAnalyses =
    "CALCULATE pr = prior > 0.\n"
    "COXREG time WITH karno age /STATUS = status(1).\n"
    "KM time /STATUS = status(1) /PLOT SURVIVAL.\n"
    "LOGISTIC REGRESSION status WITH karno.\n"
    "LOGLINEAR status(0,1) BY pr(0,1) /CRITERIA DELTA(0) /DESIGN status pr.\n"
    "HILOGLINEAR status(0,1) pr(0,1) /DESIGN status pr.\n";

class UseCases : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = velktest::makeTestFolder("velk-usecases"); }
  void TearDown() override { fs::remove_all(dir_); }

  // The listing of velk run on `commands` with `data` loaded first.
  std::string run(const std::string& data, const std::string& commands, const std::string& options = "") {
    return velktest::runOnData(dir_, data, commands, options);
  }

  fs::path dir_;
};

// The listing from the analyses on, without the selection's notes (a message and the lines it
// goes on in), which are all that may differ.
std::string withoutSelectionLines(const std::string& listing) {
  std::istringstream in(listing.substr(std::min(listing.size(), listing.find("    2  CALCULATE"))));
  std::string line, out;
  bool inNote = false;
  while (std::getline(in, line)) {
    bool continuation = line.rfind("    ", 0) == 0 && !line.empty() && line[4] != ' ';
    if (inNote && continuation) continue;
    inNote = line.rfind("Note 712 ", 0) == 0;
    if (inNote) continue;
    out += line + "\n";
  }
  return out;
}

// The first number after the match of `pattern` (a regular expression) in the listing.
double figureAfter(const std::string& listing, const std::string& pattern, int which = 0) {
  std::smatch m;
  std::regex re(pattern + "\\s+(-?[0-9.]+(E[-+]?[0-9]+)?)(\\s+(-?[0-9.]+))?", std::regex::icase);
  if (!std::regex_search(listing, m, re)) {
    ADD_FAILURE() << "no " << pattern << " in the listing";
    return 0;
  }
  return std::stod(which == 0 ? m[1].str() : m[4].str());
}

TEST_F(UseCases, ProceduresOnASelectionMatchAFileOfTheSubsetAndR) {
  const std::string selected =
      run(kData + "veteran.csv", std::string("USECASES WHERE trt = 1.\n") + kAnalyses);
  const std::string subset =
      run(kData + "usecases/veteran_trt1.csv", std::string("* only the cases of trt 1.\n") + kAnalyses);
  EXPECT_EQ(withoutSelectionLines(selected), withoutSelectionLines(subset));
  // Each procedure names the selection once; no weight warning.
  for (const char* procedure : {"COXREG", "KM", "LOGISTIC REGRESSION", "LOGLINEAR", "HILOGLINEAR"})
    EXPECT_NE(selected.find(std::string("Note 712 in ") + procedure + ": Only the cases where trt = 1 are used: 69"),
              std::string::npos)
        << procedure;
  EXPECT_EQ(selected.find("711"), std::string::npos);

  std::map<std::string, double> r;
  for (const auto& row : velktest::readCsvRows(kData + "usecases/reference.csv")) r[row[0]] = std::stod(row[1]);
  // Tolerances: half a unit of the last digit printed.
  EXPECT_NEAR(figureAfter(selected, "\nKARNO"), r["cox_b_karno"], 5e-5);
  EXPECT_NEAR(figureAfter(selected, "\nKARNO", 1), r["cox_se_karno"], 5e-5);
  EXPECT_NEAR(figureAfter(selected, "\nAGE"), r["cox_b_age"], 5e-7);
  EXPECT_NEAR(figureAfter(selected, "\nAGE", 1), r["cox_se_age"], 5e-5);
  EXPECT_NEAR(figureAfter(selected, "Initial Log Likelihood Function\n\n-2 Log Likelihood"), r["cox_m2ll_null"], 5e-4);
  EXPECT_NEAR(figureAfter(selected, "converged after 3 iterations.\n\n-2 Log Likelihood"), r["cox_m2ll"], 5e-4);
  EXPECT_NEAR(figureAfter(selected, "Median:"), r["km_median"], 0.5);
  EXPECT_NEAR(figureAfter(selected, "Events:"), r["km_events"], 0);
  const size_t logistic = selected.find("LOGISTIC REGRESSION status");
  ASSERT_NE(logistic, std::string::npos);
  const std::string lr = selected.substr(logistic);
  EXPECT_NEAR(figureAfter(lr, "\nKARNO"), r["lr_b_karno"], 5e-5);
  EXPECT_NEAR(figureAfter(lr, "\nKARNO", 1), r["lr_se_karno"], 5e-5);
  for (const char* procedure : {"LOGLINEAR status", "HILOGLINEAR status"}) {
    const std::string ll = selected.substr(selected.find(procedure));
    EXPECT_NEAR(figureAfter(ll, "Likelihood ratio chi square ="), r["ll_g2_independence"], 5e-6) << procedure;
  }
}

// The chart footnote names the selection where it names the weight.
TEST_F(UseCases, ChartsNameTheSelection) {
  run(kData + "veteran.csv", "USECASES WHERE trt = 1.\nKM time /STATUS = status(1) /PLOT SURVIVAL.\n",
      "--charts charts");
  bool found = false;
  for (const auto& e : fs::directory_iterator(dir_ / "charts"))
    found = found || velktest::readFile(e.path()).find("Cases where trt = 1") != std::string::npos;
  EXPECT_TRUE(found);
}

}  // namespace
