// Empty and NA fields of a text column as a user meets them: LOAD CSV makes them the blank, a
// user-missing value of the column, so that KM, COXREG and logistic regression leave those
// cases out and give R's figures on the cases that have a value (tests/r/csv_missing.R wrote
// the file and tests/data/csvmissing/reference.csv); USERMISSING = NONE takes them back in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "listing_rows.h"
#include "program_run.h"
#include "reference_csv.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;

const std::string kData = VELK_SOURCE_DIR "/tests/data/csvmissing/";

const char* kCommands =
    "KM time BY cell /STATUS = status(1).\n"
    "COXREG time WITH cell karno /CATEGORICAL = cell /STATUS = status(1).\n"
    "LOGISTIC REGRESSION long WITH cell karno /CATEGORICAL = cell /CRITERIA = BCON(1E-8) LCON(0).\n"
    "USERMISSING cell = NONE.\n"
    "COXREG time WITH cell karno /CATEGORICAL = cell /STATUS = status(1).\n";

// The listing of velk run on kCommands with the file loaded first, as lines.
std::vector<std::string> runListing() {
  const fs::path dir = velktest::makeTestFolder("velk-csvmissing");
  std::istringstream in(velktest::runOnData(dir, kData + "veteran_gaps.csv", kCommands));
  fs::remove_all(dir);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The one number of the first row after `section` that the label's words begin.
double figure(const std::vector<std::string>& listing, const std::string& section, const std::string& label,
              size_t count = 1, size_t which = 0) {
  const std::vector<double> row = velktest::findListingRow(listing, section, label, count);
  if (row.size() <= which) {
    ADD_FAILURE() << "no row " << label << " after " << section;
    return 0;
  }
  return row[which];
}

TEST(CsvMissing, TextFieldsEmptyOrNaLeaveTheirCasesOutAsInR) {
  const std::vector<std::string> listing = runListing();
  std::map<std::string, double> r;
  for (const auto& row : velktest::readCsvRows(kData + "reference.csv")) r[row[0]] = std::stod(row[1]);
  ASSERT_EQ(r.size(), 30u);

  // The load message says what became of the 11 fields.
  EXPECT_NE(std::find(listing.begin(), listing.end(),
                      "  column CELL: 11 fields empty or NA read as blank, which is made user-missing."),
            listing.end());
  // KM: no level of its own for NA or the blank; R's counts and medians for the others.
  for (const std::string& l : listing) {
    EXPECT_NE(l, " Factor CELL = NA");
    EXPECT_NE(l, " Factor CELL =");
  }
  for (const char* level : {"adeno", "large", "small", "squamous"}) {
    SCOPED_TRACE(level);
    const std::string name = level;
    const std::vector<double> row = velktest::findListingRow(listing, "Percent", "CELL " + name, 4);
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0], r["km_n_" + name]);
    EXPECT_EQ(row[1], r["km_events_" + name]);
    EXPECT_EQ(figure(listing, " Factor CELL = " + name, "Median:", 4), r["km_median_" + name]);
  }
  EXPECT_EQ(figure(listing, "Percent", "Overall", 4), r["cases"]);

  // COXREG, Breslow's ties. Tolerances: half a unit of the last digit printed.
  const std::string cox = "COXREG time WITH cell";
  EXPECT_EQ(figure(listing, cox, "# Cases available for the analysis", 0), r["cases"]);
  for (int k = 1; k <= 3; ++k) {
    const std::string p = "CELL(" + std::to_string(k) + ")", n = std::to_string(k);
    EXPECT_NEAR(figure(listing, "Variables in the Equation", p, 7), r["cox_b_cell" + n], 5e-5) << p;
    EXPECT_NEAR(figure(listing, "Variables in the Equation", p, 7, 1), r["cox_se_cell" + n], 5e-5) << p;
  }
  EXPECT_NEAR(figure(listing, "Variables in the Equation", "KARNO", 7), r["cox_b_karno"], 5e-5);
  EXPECT_NEAR(figure(listing, "Beginning Block Number 1.", "-2 Log Likelihood"), r["cox_m2ll"], 5e-4);

  // Logistic regression, to convergence: its categories in the order they first appear.
  const std::string lr = "LOGISTIC REGRESSION long";
  EXPECT_EQ(figure(listing, lr, "Number of cases included in the analysis:"), r["cases"]);
  for (int k = 1; k <= 3; ++k) {
    const std::string p = "CELL(" + std::to_string(k) + ")", n = std::to_string(k);
    EXPECT_NEAR(figure(listing, lr, p, 7), r["lr_b_cell" + n], 5e-5) << p;
    EXPECT_NEAR(figure(listing, lr, p, 7, 1), r["lr_se_cell" + n], 5e-5) << p;
  }
  EXPECT_NEAR(figure(listing, lr, "KARNO", 7), r["lr_b_karno"], 5e-5);
  EXPECT_NEAR(figure(listing, lr, "Constant", 5), r["lr_b_constant"], 5e-5);
  EXPECT_NEAR(figure(listing, "Beginning Block Number  1.", "-2 Log Likelihood"), r["lr_m2ll"], 5e-4);

  // With the missing value removed the blank is a category again and every case is used.
  EXPECT_EQ(figure(listing, "USERMISSING cell = NONE", "# Cases available for the analysis", 0), 137.0);
}

}  // namespace
