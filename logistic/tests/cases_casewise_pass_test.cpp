// The casewise pass end to end at R's fit of birthwt: the saved variables read back from the
// active file, and the listing of the cases the OUTLIER rule picks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cases_fixture.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/files.h"
#include "host/pool.h"
#include "logistic/cases/casewise_listing.h"
#include "logistic/cases/casewise_pass.h"
#include "logistic/cases/saved_variables.h"
#include "logistic/cases/split_prepare.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/lr_models.h"

namespace lrtest {
namespace {

using host::Idx4;
using host::Idx8;
using lgr::LRMOD;
using lgr::LROPT;
using lgr::LRSPL;
namespace tbl = lgr::tbl;
// The system-missing value, used for missing cells both in made-up files and in comparisons with
// the reference.
constexpr double M = host::kSysmis;


// Every case's value of new variable `name` against column `column` of R's reference rows.
void expectSavedVariable(const char* name, const std::vector<std::vector<std::string>>& reference,
                         size_t column) {
  const host::ActiveFile& file = host::activeFile();
  // Dictionary positions count from 1 and 0 means not found, hence the index - 1 when a row is
  // read.
  const int32_t index = file.dict.find(name);
  ASSERT_NE(index, 0) << name;
  ASSERT_EQ(file.caseCount(), int64_t(reference.size()));
  for (int64_t c = 0; c < file.caseCount(); ++c) {
    const double expected = field(reference[size_t(c)][column]);
    const double actual = file.row(c)[index - 1].d;
    // A missing value has to match exactly; a tolerance would mean nothing for it.
    if (expected == M) {
      EXPECT_EQ(actual, M) << name << " case " << c + 1;
    } else {
      // The tolerance is relative above 1 and absolute below: 2.5e-7 for an expected 250, 1e-9 for
      // 0.2.
      EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected)))
          << name << " case " << c + 1;
    }
  }
}

// Stands in for the estimation step: a test defines a model, prepares the groups, installs R's
// estimates as the final models and then runs the casewise pass on them. The blocks taken for
// those models are recorded here and given back in TearDown.
class CasewisePassTest : public LrCasesTest {
 protected:
  void TearDown() override {
    lgr::LrReleaseSplit(wa());
    for (const Taken& t : taken_) host::FREMEM(t.index, t.unit, t.unit, t.count, wa());
    // Some tests call SetUp and TearDown themselves in a loop, and the framework calls TearDown
    // once more at the end. Emptying the list keeps that last call from freeing the same blocks
    // twice.
    taken_.clear();
    LrCasesTest::TearDown();
  }

  // What FREMEM needs to give a block back: its index, the cell size in bytes and the number of
  // cells obtained.
  struct Taken {
    int32_t index, unit, count;
  };
  std::vector<Taken> taken_;
  // The index counts in cells of the given unit, so a block taken with unit 4 is read through Idx4
  // and one with unit 8 through Idx8. The count kept is the one GETMEM reported, not the one asked
  // for.
  int32_t take(int32_t unit, int32_t n) {
    int32_t index = 0, got = 0;
    host::GETMEM(index, unit, n, unit, got, wa());
    taken_.push_back({index, unit, got});
    return index;
  }
  int32_t takeInts(int32_t n) { return take(4, n); }
  int32_t takeDoubles(int32_t n) { return take(8, n); }

  // Fitted model `model` of the final-model list's group `model`, from R's estimates and
  // covariance (one row per parameter: estimate, then its covariance row): terms 1..nterms,
  // each term's first column in firstcols.
  void installFit(int32_t model, const std::vector<std::vector<double>>& fit,
                  const std::vector<int32_t>& firstcols) {
    const int32_t p = int32_t(fit.size());
    // The first call makes the model table for all split groups, with two cells per model; later
    // calls only fill in their own pair.
    if (LRMOD.models == 0) {
      LRMOD.models = takeInts(2 * LRSPL.nsplits);
      LRMOD.nmodels = LRSPL.nsplits;
    }
    ++LRMOD.livemodels;
    const int32_t record = takeInts(lgr::kModelRecordWords);
    // The pair is the record's index and its size: model 1 uses cells 0 and 1 of the table, model
    // 2 uses cells 2 and 3.
    wa().i32(Idx4{LRMOD.models + 2 * model - 2}) = record;
    wa().i32(Idx4{LRMOD.models + 2 * model - 1}) = lgr::kModelRecordWords;
    auto* rec = reinterpret_cast<lgr::LrModelRecord*>(&wa().i32(Idx4{record}));
    rec->state = lgr::kStateFitted;
    rec->reason = lgr::kReasonBcon;
    rec->nparms = p;
    // Room for five columns of p values, of which just the first, the estimates, is filled here.
    rec->parmstats = takeDoubles(5 * p);
    rec->covar = takeDoubles(p * p);
    for (int32_t i = 0; i < p; ++i) {
      wa().f64(Idx8{rec->parmstats + i}) = fit[size_t(i)][0];
      // The covariance is stored by columns: with p = 2, row 0 and column 1 go to cell 2. Column 0
      // of fit holds the estimate, hence the j + 1.
      for (int32_t j = 0; j < p; ++j)
        wa().f64(Idx8{rec->covar + j * p + i}) = fit[size_t(i)][size_t(j + 1)];
    }
    const int32_t nterms = int32_t(firstcols.size());
    rec->nmodelterms = nterms;
    rec->modelterms = takeInts(nterms);
    rec->firstcols = takeInts(nterms);
    for (int32_t t = 0; t < nterms; ++t) {
      wa().i32(Idx4{rec->modelterms + t}) = t + 1;
      wa().i32(Idx4{rec->firstcols + t}) = firstcols[size_t(t)];
    }
    // Makes the model the final one of the group with the same number, which is how the pass finds
    // it.
    wa().i32(Idx4{LRMOD.finals + model - 1}) = model;
  }
  // Parses the cells of each row from column first onwards, leaving out any leading ones.
  static std::vector<std::vector<double>> numbers(const std::vector<std::vector<std::string>>& rows,
                                                  size_t first) {
    std::vector<std::vector<double>> out;
    for (const auto& r : rows) {
      std::vector<double> v;
      for (size_t j = first; j < r.size(); ++j) v.push_back(field(r[j]));
      out.push_back(v);
    }
    return out;
  }

  // SAVE of every statistic and DFBETA under default names.
  void saveEverything() {
    // The order is fixed by the statistic codes 1 to 10, since code - 1 picks the root.
    static const char* kRoots[] = {"PRED", "PGROUP", "RESID", "SRESID", "LEVER",
                                   "COOK", "ZRESID", "DEV",   "LRESID", "DFBETA"};
    int32_t index = 0;
    host::SPLGTB(wa(), lgr::kLevelCommand, index, 4, tbl::kSaveIndexCells, 4);
    LROPT.savelist = index;
    for (int32_t code = 1; code <= 10; ++code) {
      int32_t record = 0;
      host::SPLGTB(wa(), lgr::kLevelCommand, record, 4, tbl::kSiCells, 4);
      // A record starts with the statistic code and the naming rule. The name lies at a cell
      // number counted from 1 and is blank-padded to 8 characters without a terminator.
      wa().i32(Idx4{record}) = code;
      wa().i32(Idx4{record + 1}) = tbl::kSiNamingDefault;
      char* name = wa().bytes(Idx4{record + tbl::kSiName - 1});
      std::memset(name, ' ', 8);
      std::memcpy(name, kRoots[code - 1], std::strlen(kRoots[code - 1]));
      // DFBETA has option fields of its own and stays out of the index, so nsave ends at 9.
      if (code == 10) {
        LROPT.savedfb = true;
        LROPT.savedfbeta = record;
      } else {
        // The index holds nine record positions followed by nine sizes: code 3 uses cells 2 and
        // 11.
        wa().i32(Idx4{index + code - 1}) = record;
        wa().i32(Idx4{index + 9 + code - 1}) = tbl::kSiCells;
        LROPT.nsave = code;
      }
    }
  }

  // Lists the given statistic codes in their order. The tests that expect every case in the
  // listing pass an outlier limit of 0.
  void listStatistics(const std::vector<int32_t>& codes, double outlier) {
    int32_t index = 0;
    host::SPLGTB(wa(), lgr::kLevelCommand, index, 4, lgr::kCasewiseListCells, 4);
    for (size_t i = 0; i < codes.size(); ++i) wa().i32(Idx4{index + int32_t(i)}) = codes[i];
    LROPT.caselist = index;
    LROPT.ncase = int32_t(codes.size());
    LROPT.casewise = true;
    LROPT.outlier = outlier;
  }

  // Selects ftv < 2, prepares the file's one group and installs R's fit as its final model.
  void prepareBirthweight() {
    loadCsv(dataPath("logistic/birthwt.csv"));
    // Cases with ftv of 2 or more remain in the file but are unselected, which is why the
    // reference covers all cases.
    LROPT.select = true;
    LROPT.selvar = var("ftv");
    LROPT.selrel = lgr::kRelLt;
    LROPT.selvalue = 2;
  }
  template <class Options>
  void runPass(Options options) {
    define("low", {Num("age"), Num("lwt"), Cat("race"), Num("smoke"), Num("ptl"), Num("ht"),
                   Num("ui")});
    // The options run after the model is defined and before the group is prepared, so their
    // settings are in place for both the preparation and the pass.
    options();
    openSplitPass();
    nextGroup();
    int32_t status = 0;
    lgr::LrPrepareSplit(1, wa(), status);
    // A failed ASSERT leaves only runPass; the calling test still goes on to its own checks.
    ASSERT_EQ(status, 0);
    lgr::LrReleaseSplit(wa());
    closeSplitPass();
    // The constant is column 1, so age starts at 2 and lwt at 3. Race takes two coding columns, 4
    // and 5, which puts smoke at 6 and ui at 9: nine parameters in all.
    installFit(1, numbers(readReference("logistic/casewise_birthwt_fit.csv"), 0),
               {2, 3, 4, 6, 7, 8, 9});
    lgr::LrCasewisePass(wa(), status);
    ASSERT_EQ(status, 0);
  }
};

// The same expectations must hold with LROPT.external off and on. Each round sets up and tears
// down by itself, so no saved variables of the first are left to change the names in the second.
TEST_F(CasewisePassTest, SavedVariablesMatchR) {
  for (bool external : {false, true}) {
  SCOPED_TRACE(external ? "external" : "memory");
  SetUp();
  prepareBirthweight();
  LROPT.external = external;
  runPass([this] { saveEverything(); });
  const auto reference = readReference("logistic/casewise_birthwt.csv");
  const char* names[] = {"PRE_1", "PGR_1", "RES_1", "SRE_1", "LEV_1", "COO_1", "ZRE_1",
                         "DEV_1", "LRE_1", "DFB0_1", "DFB1_1", "DFB2_1", "DFB3_1", "DFB4_1",
                         "DFB5_1", "DFB6_1", "DFB7_1", "DFB8_1"};
  // Nine statistics and nine DFBETAs stand side by side in the reference, from column 11 (PRE_1)
  // to column 28 (DFB8_1).
  for (int32_t v = 0; v < 18; ++v) expectSavedVariable(names[v], reference, size_t(11 + v));
  EXPECT_NE(listingText().find("18 new variables have been created."), std::string::npos);
  EXPECT_NE(listingText().find("Dfbeta for RACE(1)"), std::string::npos) << listingText();
  TearDown();
  }
}

TEST_F(CasewisePassTest, OutlierListingShowsTheCasesRPicks) {
  prepareBirthweight();
  runPass([this] { listStatistics({lgr::kStatPred, lgr::kStatPgroup, lgr::kStatSresid}, 2.0); });
  const auto reference = readReference("logistic/casewise_birthwt.csv");
  std::vector<std::string> expected;
  for (size_t c = 0; c < reference.size(); ++c) {
    // Column 14 is 11 + 3, the fourth saved statistic, SRE_1.
    const double sresid = field(reference[c][14]);
    if (sresid != M && std::fabs(sresid) >= 2.0) expected.push_back(std::to_string(c + 1));
  }
  ASSERT_FALSE(expected.empty());
  std::vector<std::string> listed;
  // A case row has its number right-aligned in the first 8 characters and the selection mark at
  // position 9. For "      25 S" the first non-blank is at 6, so two characters are cut out: "25".
  for (const auto& line : listingLines())
    if (line.size() > 20 && line[9] == 'S' && line.find_first_not_of(' ') < 8)
      listed.push_back(line.substr(line.find_first_not_of(' '), 8 - line.find_first_not_of(' ')));
  EXPECT_EQ(listed, expected) << listingText();
  EXPECT_NE(listingText().find("S=Selected U=Unselected cases"), std::string::npos);
  EXPECT_NE(listingText().find("* Cases with studentized residuals greater than 2"),
            std::string::npos);
}

// Two groups with different numbers of parameters go through one pass, and each must be scored
// with its own model while both share one set of saved variables.
TEST_F(CasewisePassTest, SplitGroupsScoredWithTheirOwnModels) {
  loadCsv(dataPath("logistic/split_birthwt.csv"));
  splitBy("ui");
  define("low", {Num("age"), Num("lwt"), Cat("rc"), Num("smoke")});
  saveEverything();
  listStatistics({lgr::kStatPred}, 0.0);
  LROPT.casedfbeta = true;
  host::CMNGLB.pagewidth = 132;
  openSplitPass();
  // All groups are prepared before any model is installed, as the casewise pass runs once over the
  // whole file.
  for (int32_t g = 1; g <= 2; ++g) {
    nextGroup();
    int32_t status = 0;
    lgr::LrPrepareSplit(g, wa(), status);
    ASSERT_EQ(status, 0);
    lgr::LrReleaseSplit(wa());
  }
  closeSplitPass();
  // The second group's rc has two categories there: one coding column.
  EXPECT_EQ(wa().i32(Idx4{lgr::RecordCell(wa().i32(Idx4{LRSPL.valuetables + 1}), 3, tbl::kVtCells,
                                          tbl::kVtNcols)}),
            1);
  const auto fits = readReference("logistic/split_fits.csv");
  std::vector<std::vector<double>> first, second;
  for (const auto& row : numbers(fits, 0)) {
    std::vector<double> v(row.begin() + 1, row.end());
    // Rows begin with the group number. Group 2 has five parameters against six in group 1, so its
    // rows carry one filler cell at the end, which is dropped.
    if (row[0] == 1) first.push_back(v);
    if (row[0] == 2) second.push_back(std::vector<double>(v.begin(), v.end() - 1));
  }
  // The second rc column exists only in group 1, so smoke starts at column 6 there and at 5 in
  // group 2.
  installFit(1, first, {2, 3, 4, 6});
  installFit(2, second, {2, 3, 4, 5});
  int32_t status = 0;
  lgr::LrCasewisePass(wa(), status);
  ASSERT_EQ(status, 0);
  const auto reference = readReference("logistic/split_casewise.csv");
  const char* names[] = {"PRE_1", "PGR_1", "RES_1", "SRE_1", "LEV_1", "COO_1", "ZRE_1",
                         "DEV_1", "LRE_1", "DFB0_1", "DFB1_1", "DFB2_1", "DFB3_1", "DFB4_1",
                         "DFB5_1"};
  for (int32_t v = 0; v < 15; ++v) expectSavedVariable(names[v], reference, size_t(v + 1));
  const std::string text = listingText();
  EXPECT_NE(text.find("SPLIT FILE GROUP: 2"), std::string::npos);
  EXPECT_NE(text.find("Split Number: 2"), std::string::npos);
  // DFB4 belongs to the second rc column. In group 2 it is shown as missing instead of smoke
  // moving up into its place.
  EXPECT_NE(text.find("  DFB4         (Missing)"), std::string::npos) << text;
  // The page width is global and would carry over into later tests.
  host::CMNGLB.pagewidth = 80;
}

TEST_F(CasewisePassTest, ListedCasesNamedByTheirIdValues) {
  prepareBirthweight();
  runPass([this] {
    listStatistics({lgr::kStatSresid}, 2.0);
    LROPT.idvar = var("bwt");
  });
  const auto data = readReference("logistic/birthwt.csv");
  const auto reference = readReference("logistic/casewise_birthwt.csv");
  std::vector<std::string> expected, listed;
  std::vector<double> sresids, shown;
  for (size_t c = 0; c < reference.size(); ++c) {
    const double sresid = field(reference[c][14]);
    if (sresid == M || std::fabs(sresid) < 2.0) continue;
    // Column 9 of the data file holds bwt, the identifying variable, so the row labels are birth
    // weights here and not case numbers.
    expected.push_back(data[c][9]);
    sresids.push_back(sresid);
  }
  bool heading = false;
  for (const auto& line : listingLines()) {
    // A search limited to position 0 tests whether the line starts with the heading.
    if (line.rfind("      ID  Observed", 0) == 0) heading = true;
    if (line.size() >= 28 && line[9] == 'S' && line[10] == ' ') {
      const size_t at = line.find_first_not_of(' ');
      listed.push_back(line.substr(at, 8 - at));
      shown.push_back(std::stod(line.substr(20, 8)));  // the one listed column, 4 decimals
    }
  }
  EXPECT_TRUE(heading) << listingText();
  EXPECT_EQ(listed, expected) << listingText();
  // The sizes must agree before the loop reads both vectors by the same position.
  ASSERT_EQ(shown.size(), sresids.size());
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(shown[i], sresids[i], 5e-5);
}

TEST_F(CasewisePassTest, MissingValuesInTheListing) {
  // y 1, missing, 0 and x 1, 2, missing at b = (0, 1): p = 1 / (1 + exp(-x)).
  makeFile({numeric("y"), numeric("x")},
           {{num(1), num(1)}, {num(M), num(2)}, {num(0), num(M)}, {num(0), num(-1)}});
  define("y", {Num("x")});
  listStatistics({lgr::kStatPred, lgr::kStatPgroup}, 0.0);
  openSplitPass();
  nextGroup();
  int32_t status = 0;
  lgr::LrPrepareSplit(1, wa(), status);
  ASSERT_EQ(status, 0);
  lgr::LrReleaseSplit(wa());
  closeSplitPass();
  // Intercept 0 and slope 1 with an identity covariance. The constant is column 1, so x starts at
  // column 2.
  installFit(1, {{0.0, 1.0, 0.0}, {1.0, 0.0, 1.0}}, {2});
  lgr::LrCasewisePass(wa(), status);
  ASSERT_EQ(status, 0);
  std::vector<std::string> rows;
  // Case 1 has p = 0.731 and y = 1, case 4 has p = 0.269 and y = 0; both agree with their
  // predicted group and get no stars.
  for (const auto& line : listingLines())
    if (line.size() > 12 && line[9] == 'S' && line[10] == ' ') rows.push_back(line.substr(0, 15));
  // The observed symbol, "." for a missing y, and ** where y differs from the predicted group
  // (also when the statistics are missing).
  EXPECT_EQ(rows, (std::vector<std::string>{"       1 S 1   ", "       2 S .   ",
                                            "       3 S 0 **", "       4 S 0   "}))
      << listingText();
  const auto lines = listingLines();
  for (const auto& line : lines)
    if (line.rfind("       2 S .", 0) == 0) {
      // Only y is missing in case 2, so its probability can still be computed: x = 2 gives 0.8808.
      EXPECT_NEAR(std::stod(line.substr(20, 8)), 1 / (1 + std::exp(-2.0)), 5e-5);
    }
}

// One taken default name moves all the default names to the next run number, while a given DfBeta
// root gets no run number and fails if one of its names is in use.
TEST_F(CasewisePassTest, SavedNamesShareOneFreeRunNumber) {
  struct Case {
    const char* what;
    const char* existing;       // a variable the file already has
    const char* dfbetaRoot;     // "" for the default root
    int32_t status;
    std::vector<const char*> names;
  };
  // In the second case MYDF3 collides with one of MYDF0 to MYDF8; in the third OTHER collides with
  // nothing, so the default names stay at run 1.
  const std::vector<Case> cases = {
      {"PRE_1 taken: every default name takes run 2", "PRE_1", "", 0,
       {"PRE_2", "PGR_2", "DFB0_2", "DFB8_2"}},
      {"a given DfBeta root whose name is taken", "MYDF3", "MYDF", lgr::kLrDfbetaNameUsed, {}},
      {"a given DfBeta root", "OTHER", "MYDF", 0, {"PRE_1", "MYDF0", "MYDF8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    prepareBirthweight();
    host::ActiveFile& file = host::activeFile();
    file.dict.add(numeric(c.existing));
    // The rows need a cell for the variable just added to the dictionary.
    file.widenRows();
    define("low", {Num("age"), Num("lwt"), Cat("race"), Num("smoke"), Num("ptl"), Num("ht"),
                   Num("ui")});
    saveEverything();
    // Turns the default DFBETA record from saveEverything into one with a given root, changing
    // both the name and the naming rule.
    if (*c.dfbetaRoot) {
      char* root = wa().bytes(Idx4{LROPT.savedfbeta + tbl::kSiName - 1});
      std::memset(root, ' ', 8);
      std::memcpy(root, c.dfbetaRoot, std::strlen(c.dfbetaRoot));
      wa().i32(Idx4{LROPT.savedfbeta + tbl::kSiNaming - 1}) = tbl::kSiNamingGiven;
    }
    // Counted after the existing variable was added, so that a refused run must leave exactly this
    // size.
    const int32_t before = file.dict.size();
    openSplitPass();
    nextGroup();
    int32_t status = 0;
    lgr::LrPrepareSplit(1, wa(), status);
    ASSERT_EQ(status, 0);
    lgr::LrReleaseSplit(wa());
    closeSplitPass();
    installFit(1, numbers(readReference("logistic/casewise_birthwt_fit.csv"), 0),
               {2, 3, 4, 6, 7, 8, 9});
    lgr::LrCasewisePass(wa(), status);
    EXPECT_EQ(status, c.status);
    if (c.status != 0) {
      EXPECT_EQ(file.dict.size(), before);  // nothing added
    }
    for (const char* name : c.names) EXPECT_NE(file.dict.find(name), 0) << name;
    TearDown();
  }
}

// The interactions refer to terms by position: age by smoke, then race by smoke. The first takes
// column 7 and the second columns 8 and 9, because race has two coding columns.
TEST_F(CasewisePassTest, InteractionRowsScoredAtRsFit) {
  loadCsv(dataPath("logistic/birthwt.csv"));
  define("low", {Num("lwt"), Num("age"), Cat("race"), Num("smoke"), Inter({2, 4}),
                 Inter({3, 4})});
  saveEverything();
  openSplitPass();
  nextGroup();
  int32_t status = 0;
  lgr::LrPrepareSplit(1, wa(), status);
  ASSERT_EQ(status, 0);
  lgr::LrReleaseSplit(wa());
  closeSplitPass();
  installFit(1, numbers(readReference("logistic/design_birthwt_fit.csv"), 0),
             {2, 3, 4, 6, 7, 8});
  lgr::LrCasewisePass(wa(), status);
  ASSERT_EQ(status, 0);
  const auto reference = readReference("logistic/design_birthwt_casewise.csv");
  expectSavedVariable("PRE_1", reference, 0);
  expectSavedVariable("LEV_1", reference, 1);
  for (int32_t j = 0; j < 9; ++j)
    expectSavedVariable(("DFB" + std::to_string(j) + "_1").c_str(), reference, size_t(2 + j));
  EXPECT_NE(listingText().find("Dfbeta for RACE(2) by SMOKE"), std::string::npos)
      << listingText();
}

TEST_F(CasewisePassTest, WeightedStringTableMatchesR) {
  loadCsv(dataPath("logistic/ucb.csv"), {"Admit", "Gender", "Dept"});
  weightBy("Freq");
  define("Admit", {Cat("Gender"), Cat("Dept")});
  saveEverything();
  openSplitPass();
  nextGroup();
  int32_t status = 0;
  lgr::LrPrepareSplit(1, wa(), status);
  ASSERT_EQ(status, 0);
  lgr::LrReleaseSplit(wa());
  closeSplitPass();
  // Gender takes column 2 and Dept the five columns from 3, which with the constant makes seven
  // parameters, DFB0 to DFB6.
  installFit(1, numbers(readReference("logistic/ucb_fit.csv"), 0), {2, 3});
  lgr::LrCasewisePass(wa(), status);
  ASSERT_EQ(status, 0);
  const auto reference = readReference("logistic/ucb_casewise.csv");
  const char* names[] = {"PRE_1", "RES_1", "SRE_1", "LEV_1", "COO_1", "ZRE_1", "DEV_1", "LRE_1"};
  for (size_t v = 0; v < 8; ++v) expectSavedVariable(names[v], reference, v);
  for (int32_t j = 0; j < 7; ++j)
    expectSavedVariable(("DFB" + std::to_string(j) + "_1").c_str(), reference, size_t(8 + j));
  // The predicted group is saved as the dependent's own value.
  const host::ActiveFile& file = host::activeFile();
  const int32_t pgroup = file.dict.find("PGR_1");
  ASSERT_NE(pgroup, 0);
  EXPECT_EQ(file.dict.at(pgroup).width, 8);
  for (int64_t c = 0; c < file.caseCount(); ++c) {
    // The probability is that of "Rejected", and exactly 0.5 counts as rejected. Both values fill
    // the 8 characters of the variable, so no padding enters the comparison.
    const bool rejected = field(reference[size_t(c)][0]) >= 0.5;
    EXPECT_EQ(std::string(file.row(c)[pgroup - 1].c, 8), rejected ? "Rejected" : "Admitted")
        << "case " << c + 1;
  }
}

TEST_F(CasewisePassTest, ListedColumnsFollowThePageWidth) {
  // Nine statistics and DFBETA (nine parameters): what fits beside the 20 columns of marks.
  struct Case {
    int32_t pagewidth, nstat, ndfbeta;
    bool warned;
  };
  // At ten characters a column, width 100 leaves 80 for eight statistics and no DFBETA. Width 200
  // leaves 180, just enough for all eighteen columns, so no warning is due.
  const std::vector<Case> cases = {{100, 8, 0, true}, {200, 9, 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pagewidth);
    SetUp();
    prepareBirthweight();
    runPass([&] {
      listStatistics({1, 2, 3, 4, 5, 6, 7, 8, 9}, 0.0);
      LROPT.casedfbeta = true;
      host::CMNGLB.pagewidth = c.pagewidth;
    });
    int32_t nstat = 0, ndfbeta = 0, total = 0, ndfbreq = 0, status = 0;
    // The column count is worked out again after the pass, which needs the DFBETA table built
    // first and freed afterwards.
    lgr::LrBuildDfbetaTable(wa(), status);
    lgr::LrCasewiseColumns(nstat, ndfbeta, total, ndfbreq, wa());
    lgr::LrFreeDfbetaTable(wa());
    EXPECT_EQ(nstat, c.nstat);
    EXPECT_EQ(ndfbeta, c.ndfbeta);
    // The number of DFBETAs asked for stays 9 even when none of them fits the page.
    EXPECT_EQ(ndfbreq, 9);
    const std::string text = listingText();
    EXPECT_EQ(text.find("Page too narrow") != std::string::npos, c.warned);
    // The DFBETA legend belongs to the listed columns, so it must be absent when none of them
    // fits.
    EXPECT_EQ(text.find("DFBETAS in casewise listing:") != std::string::npos, c.ndfbeta > 0);
    EXPECT_EQ(text.find("S=Selected") != std::string::npos, c.nstat > 0);
    if (c.ndfbeta > 0) {
      EXPECT_NE(text.find("  DFB8         Dfbeta for UI"), std::string::npos) << text;
    }
    host::CMNGLB.pagewidth = 80;
    TearDown();
  }
}

}  // namespace
}  // namespace lrtest
