// The survival-table file (OUTFILE TABLE): its dictionary and its records read back from the
// system file, with survival, standard errors and hazards from injected baseline arrays.
#include <cfloat>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "coxreg/files/output_files.h"
#include "file_size_limit.h"
#include "files_fixture.h"
#include "test_files.h"

namespace {

using coxtest::CoxFilesTest;
namespace fs = std::filesystem;

constexpr double kMissing = host::kSysmis;

class TableFileTest : public CoxFilesTest {
 protected:
  void SetUp() override {
    CoxFilesTest::SetUp();
    grp_ = addNumeric("GRP");
    str_ = addNumeric("STR", "Stratum");
    time_ = addNumeric("TIME", "Survival time");
    host::activeFile().splitVars = {grp_};
    beginCommand();
    cox::CXBLK.stratvar = str_;
    cox::CXBLK.timevar = time_;
    cox::CXBLK.tabunit = openOutput("table.db");
  }
  int32_t grp_ = 0, str_ = 0, time_ = 0;
};

// Expected values from tests/r/cox_table_values.R: H = 0.5, V = 0.04 and H = 1.2, V = 0.09,
// m = -x̄'B = -0.3, patterns with x'b = 0.2 and 1.0. Order: SUR_0, SUR_M, SUR_1, SUR_2, SE_0,
// SE_M, SE_1, SE_2, HAZ_0, HAZ_M, HAZ_1, HAZ_2.
const std::vector<double> kRowHalf = {
    0.690451801876564, 0.606530659712633, 0.636087778269738, 0.365358449550690,
    0.102299855066536, 0.121306131942527, 0.115111204586764, 0.147148313395983,
    0.370409110340859, 0.500000000000000, 0.452418709017980, 1.006876353735240};
const std::vector<double> kRowOneTwo = {
    0.4110740687368630, 0.3011942119122020, 0.3376299176203110, 0.0892330984857300,
    0.0913593480510111, 0.0903582635736606, 0.0916500548733767, 0.0539080181014855,
    0.8889818648180610, 1.2000000000000000, 1.0858049016431499, 2.4165032489645699};

void expectRow(const host::ActiveFile& f, int64_t row, const std::vector<double>& lead,
               const std::vector<double>& values) {
  SCOPED_TRACE("record " + std::to_string(row + 1));
  const host::Cell8* r = f.row(row);
  std::vector<double> all = lead;
  all.insert(all.end(), values.begin(), values.end());
  ASSERT_EQ(f.rowWidth(), int32_t(all.size()));
  for (size_t k = 0; k < all.size(); ++k) {
    SCOPED_TRACE(f.dict.at(int32_t(k) + 1).name);
    if (all[k] == kMissing)
      EXPECT_EQ(r[k].d, kMissing);
    else
      EXPECT_NEAR(r[k].d, all[k], 1e-12 * std::max(1.0, std::fabs(all[k])));
  }
}

TEST_F(TableFileTest, DictionaryNamesLabelsAndFormats) {
  host::WorkArea& w = wa();
  cox::CxTableDictionary(w, 10);
  cox::CxFinishOutputFiles(true);
  host::SystemFileInfo info;
  const host::ActiveFile f = readBack("table.db", &info);
  EXPECT_EQ(info.label, "Table file");
  std::vector<std::string> expected = {"GRP", "STR", "TIME"};
  for (const char* prefix : {"SUR_", "SE_", "HAZ_"}) {
    expected.push_back(std::string(prefix) + "0");
    expected.push_back(std::string(prefix) + "M");
    for (int p = 1; p <= 10; ++p) expected.push_back(prefix + std::to_string(p));
  }
  EXPECT_EQ(names(f.dict), expected);
  EXPECT_EQ(f.dict.at(2).label, "Stratum");  // carried over from the active file
  const auto label = [&](const char* name) { return f.dict.at(f.dict.find(name)).label; };
  EXPECT_EQ(label("SUR_0"), "Baseline survival function");
  EXPECT_EQ(label("SUR_M"), "Survival function at the mean");
  EXPECT_EQ(label("SUR_10"), "Survival function at pattern 10");
  EXPECT_EQ(label("SE_0"), "Baseline standard error of survival");
  EXPECT_EQ(label("SE_M"), "Std. error of survival at the mean");
  EXPECT_EQ(label("SE_3"), "Std. error of survival at pattern 3");
  EXPECT_EQ(label("HAZ_0"), "Baseline cumulative hazard function");
  EXPECT_EQ(label("HAZ_M"), "Cumulative hazard function at the mean");
  EXPECT_EQ(label("HAZ_1"), "Cum. hazard function at pattern 1");
  EXPECT_EQ(f.dict.at(f.dict.find("HAZ_2")).prtfmt, host::DIFENC(5, 6, 4));
  EXPECT_TRUE(listingHas("  SUR_10    Survival function at pattern 10"));
  EXPECT_EQ(f.caseCount(), 0);
}

TEST_F(TableFileTest, RecordsPerStratumAndTimeWithTheLimitCases) {
  host::WorkArea& w = wa();
  cox::CoxBlock& b = cox::CXBLK;
  cox::CxTableDictionary(w, 2);
  const double big = host::CMNMCH.mchbig;
  // Group 1: stratum 1 at times 2 and 5, stratum 2 at 3 (survival reached 0), 7 (variance
  // missing) and 9 (no hazard yet).
  host::CMNGLB.splitval[0].d = 1.0;
  b.nstrat = 2;
  const int32_t batlast[] = {2, 5};
  const double batime[] = {2, 5, 3, 7, 9};
  const double basurv[] = {0.5, 1.2, big, 0.5, 0.0};
  const double basse[] = {0.04, 0.09, 0.2, kMissing, 0.0};
  const double strval[] = {1, 2};
  const double xb[] = {0.2, 1.0};
  cox::CxTableRecords(2, xb, -0.3, batlast, batime, basurv, basse, strval);
  // Group 2: m + ln H above 709, so the baseline and pattern values cannot be formed.
  host::CMNGLB.splitval[0].d = 2.0;
  b.nstrat = 1;
  const int32_t batlast2[] = {1};
  const double batime2[] = {4}, basurv2[] = {1.0}, basse2[] = {0.25}, strval2[] = {1};
  cox::CxTableRecords(2, xb, 710.0, batlast2, batime2, basurv2, basse2, strval2);
  host::FICLOS(b.tabunit);

  const host::ActiveFile f = readBack("table.db");
  ASSERT_EQ(f.caseCount(), 6);
  expectRow(f, 0, {1, 1, 2}, kRowHalf);
  expectRow(f, 1, {1, 1, 5}, kRowOneTwo);
  // Survival reached 0: every survival 0, every SE and hazard missing.
  expectRow(f, 2, {1, 2, 3}, {0, 0, 0, 0, kMissing, kMissing, kMissing, kMissing, kMissing,
                              kMissing, kMissing, kMissing});
  // Variance missing: survival and hazard as for H = 0.5, the SEs missing.
  std::vector<double> noSe = kRowHalf;
  for (int k = 4; k < 8; ++k) noSe[size_t(k)] = kMissing;
  expectRow(f, 3, {1, 2, 7}, noSe);
  // H = 0 and V = 0: survival 1, hazard 0, SE 0 (the limits of the formulas).
  expectRow(f, 4, {1, 2, 9}, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  // m = 710, H = 1, V = 0.25: only the values at the means exist (exp(-1), 0.5 exp(-1), 1).
  const double s = std::exp(-1.0);
  expectRow(f, 5, {2, 1, 4}, {0, s, 0, 0, kMissing, 0.5 * s, kMissing, kMissing, kMissing,
                              1.0, kMissing, kMissing});
}

TEST_F(TableFileTest, WithoutStrataOrSplitEachRecordIsTimeAndThreeSeries) {
  host::activeFile().splitVars.clear();
  endCommand();
  beginCommand();
  cox::CoxBlock& b = cox::CXBLK;
  b.timevar = time_;
  b.tabunit = openOutput("plain.db");
  cox::CxTableDictionary(wa(), 0);
  b.nstrat = 1;
  const int32_t batlast[] = {1};
  const double batime[] = {6}, basurv[] = {0.5}, basse[] = {0.04}, strval[] = {0};
  cox::CxTableRecords(0, nullptr, -0.3, batlast, batime, basurv, basse, strval);
  host::FICLOS(b.tabunit);
  const host::ActiveFile f = readBack("plain.db");
  EXPECT_EQ(names(f.dict), (std::vector<std::string>{"TIME", "SUR_0", "SUR_M", "SE_0", "SE_M",
                                                     "HAZ_0", "HAZ_M"}));
  ASSERT_EQ(f.caseCount(), 1);
  const std::vector<double>& r = kRowHalf;
  expectRow(f, 0, {6}, {r[0], r[1], r[4], r[5], r[8], r[9]});
}

// When one output file cannot be completed at the end of the command, the other is not left
// behind: the file it replaced is given back, and neither is listed as written.
TEST_F(TableFileTest, AFileThatCannotBeCompletedUndoesTheOtherAndIsNotListed) {
  cox::CoxBlock& b = cox::CXBLK;
  std::ofstream(path("coef.db"), std::ios::binary) << "previous";
  setTerms({});
  b.coefunit = openOutput("coef.db");
  host::CMNGLB.splitval[0].d = 1.0;
  cox::CxCoefficientDictionary(wa(), termTable());
  cox::CxCoefficientRecord(nullptr);
  cox::CxTableDictionary(wa(), 0);
  // Enough event times that the table file, unlike the coefficient file, outgrows the limit.
  const int32_t times = 40000;
  std::vector<double> batime(times), basurv(times, 0.5), basse(times, 0.04);
  for (int32_t k = 0; k < times; ++k) batime[size_t(k)] = k + 1;
  b.nstrat = 1;
  const int32_t batlast[] = {times};
  const double strval[] = {1};
  cox::CxTableRecords(0, nullptr, -0.3, batlast, batime.data(), basurv.data(), basse.data(),
                      strval);
  {
    velktest::FileSizeLimit limit(512 << 10);
    cox::CxFinishOutputFiles(true);
  }
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{754});
  EXPECT_EQ(velktest::readFile(path("coef.db")), "previous");
  EXPECT_FALSE(fs::exists(path("table.db")));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  EXPECT_TRUE(listingHas("Coefficients file " + path("coef.db") +
                         " was not written: the command ended with an error."));
  EXPECT_TRUE(listingHas("Table file " + path("table.db") +
                         " was not written: the command ended with an error."));
  for (const std::string& line : listingLines()) {
    EXPECT_NE(line.rfind("Coefficients file:", 0), 0u) << line;
    EXPECT_NE(line.rfind("Table file:", 0), 0u) << line;
  }
}

}  // namespace
