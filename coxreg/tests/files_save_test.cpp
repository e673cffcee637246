// The SAVE merge: the saved values of every split group, written to the save scratch file in
// any order, become new variables of the active file, matched to their cases by case number.
#include <cstring>
#include <string>
#include <vector>

#include "coxreg/files/save_merge.h"
#include "files_fixture.h"
#include "host/cases.h"

namespace {

using coxtest::CoxFilesTest;
using coxtest::Term;

// Every test builds a small active file, writes save records by hand, runs the merge and checks
// the dictionary, the listing or the case values. The order of calls matters: makeCases, then
// begin, which starts the command and opens the scratch file, then record for each case, then
// merge. Little is passed along as arguments, since the helpers communicate through the global
// CXBLK, CMNGLB and active file. Reading values back with column ends the command.
constexpr double kMissing = host::kSysmis;

struct Request {
  int32_t type;
  std::string root;
  // True gives numbered names such as SUR_1. False uses the root as it stands, with only a column
  // number added for per-column requests (X1, X2, X3).
  bool byDefault;
};

class SaveMergeTest : public CoxFilesTest {
 protected:
  // An active file of `cases` cases of X (1, 2, ...) in split groups of GRP given per case.
  void makeCases(const std::vector<int32_t>& groups, bool split = true) {
    const int32_t grp = addNumeric("GRP");
    addNumeric("X", "Covariate");
    host::ActiveFile& f = host::activeFile();
    if (split) f.splitVars = {grp};
    // The width is taken once both variables are in the dictionary and before any row is appended.
    // A test that adds variables later must call widenRows.
    f.setRowWidth(f.dict.size());
    for (size_t c = 0; c < groups.size(); ++c) {
      host::Cell8 row[2];
      row[0].d = groups[c];
      // X equals the case number, so a lost or moved case shows up in this column.
      row[1].d = double(c + 1);
      f.appendRow(row);
    }
  }
  // Starts the command with its SAVE requests; counts the values each case gets.
  void begin(const std::vector<Request>& requests, const std::vector<int32_t>& grpcases) {
    beginCommand();
    host::CMNGLB.newvarmax = 1000;
    host::OBINIT(wa());
    cox::CoxBlock& b = cox::CXBLK;
    b.nsave = int32_t(requests.size());
    for (size_t k = 0; k < requests.size(); ++k) {
      b.savetype[k] = requests[k].type;
      // The root is a blank-padded field of fixed width with no terminator, so a request's root
      // may be at most kSaveRootLength characters.
      std::memset(b.saveroot[k], ' ', cox::kSaveRootLength);
      std::memcpy(b.saveroot[k], requests[k].root.data(), requests[k].root.size());
      b.saveflag[k] = requests[k].byDefault;
    }
    b.ngroup = int32_t(grpcases.size());
    host::SPLGTB(wa(), 2, b.grpcases, 4, b.ngroup, 4);
    // b.grpcases is an index into the work area, not a pointer. The counts include cases that get
    // no record: {3, 3} goes with only four records in the first test.
    for (size_t g = 0; g < grpcases.size(); ++g)
      wa().i32(host::Idx4{b.grpcases + int32_t(g)}) = grpcases[g];
    host::WOPEN2(host::CMNGLB.seqfcb);
  }
  // Appends one save record: the case number, then the values.
  void record(int32_t caseNumber, std::vector<double> values) {
    // Counted before the case number is inserted, so two values give svnvar 2 but a record of
    // three doubles. The last call's count is the one merge sees, so all records of a test need
    // the same number of values.
    cox::CXBLK.svnvar = int32_t(values.size());
    values.insert(values.begin(), double(caseNumber));
    host::FBWRIT(host::CMNGLB.seqfcb, values.data(), int32_t(values.size()), 8, false);
  }
  void merge() {
    // Tests without terms of their own get an empty table; one set earlier by the test is kept.
    if (cox::CXBLK.trmtab == 0) setTerms({});
    cox::CxAddSavedVariables(wa(), termTable());
  }
  // The value of the variable `name` in every case, after the command has ended.
  std::vector<double> column(const std::string& name) {
    endCommand();
    const host::ActiveFile& f = host::activeFile();
    const int32_t v = f.dict.find(name);
    EXPECT_NE(v, 0) << name;
    std::vector<double> out;
    // Dictionary positions start at 1 and 0 means not found, hence v - 1. An unknown name fails
    // the expectation above and returns an empty column instead of reading outside the row.
    for (int64_t c = 0; v != 0 && c < f.caseCount(); ++c) out.push_back(f.row(c)[v - 1].d);
    return out;
  }
  std::vector<std::string> newNames(int32_t before) {
    std::vector<std::string> all = names(host::activeFile().dict);
    return {all.begin() + before, all.end()};
  }
};

TEST_F(SaveMergeTest, ValuesFindTheirCasesAcrossSplitGroups) {
  makeCases({1, 1, 1, 2, 2, 2});
  begin({{cox::kSaveSurvival, "SUR", true}, {cox::kSaveHazard, "HAZ", true}}, {3, 3});
  // Cases 2 and 4 were dropped by the data pass; the second group's records come first.
  record(5, {0.5, 0.69});
  record(6, {0.6, 0.51});
  // Case numbers run through the whole file and do not restart by group: 3 is the last case of the
  // first group, 5 the middle one of the second.
  record(3, {0.3, 1.20});
  record(1, {0.1, 2.30});
  merge();
  EXPECT_TRUE(messageNumbers().empty());
  EXPECT_EQ(newNames(2), (std::vector<std::string>{"SUR_1", "HAZ_1"}));
  const host::Dictionary& d = host::activeFile().dict;
  EXPECT_EQ(d.at(3).label, "Survival Function");
  EXPECT_EQ(d.at(4).label, "Cumulative Hazard Function");
  EXPECT_EQ(d.at(3).prtfmt, host::DIFENC(5, 8, 5));
  EXPECT_TRUE(listingHas("2 New variables have been added:"));
  EXPECT_TRUE(listingHas("  Name      Label"));
  EXPECT_TRUE(listingHas("  SUR_1     Survival Function"));
  EXPECT_TRUE(listingHas("  HAZ_1     Cumulative Hazard Function"));
  EXPECT_EQ(column("SUR_1"), (std::vector<double>{0.1, kMissing, 0.3, kMissing, 0.5, 0.6}));
  EXPECT_EQ(column("HAZ_1"), (std::vector<double>{2.3, kMissing, 1.2, kMissing, 0.69, 0.51}));
}

TEST_F(SaveMergeTest, AfterTheLastRecordLaterCasesStayMissingAndNoneIsLost) {
  makeCases({1, 1, 1, 1, 1, 1}, false);
  begin({{cox::kSaveXbeta, "XBE", true}}, {6});
  record(2, {-1.5});
  record(1, {1.5});
  merge();
  EXPECT_EQ(column("XBE_1"), (std::vector<double>{1.5, -1.5, kMissing, kMissing, kMissing,
                                                  kMissing}));
  EXPECT_EQ(host::activeFile().caseCount(), 6);
  EXPECT_EQ(column("X"), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(SaveMergeTest, ATakenDefaultNameRenamesEveryRequest) {
  makeCases({1, 1});
  // Only HAZ_1 is taken and SUR_1 is free, yet both requests move to suffix 2, so the names of one
  // command share a number.
  addNumeric("HAZ_1");
  host::activeFile().widenRows();
  begin({{cox::kSaveSurvival, "SUR", true}, {cox::kSaveHazard, "HAZ", true}}, {2});
  record(1, {0.9, 0.1});
  record(2, {0.8, 0.2});
  merge();
  EXPECT_EQ(newNames(3), (std::vector<std::string>{"SUR_2", "HAZ_2"}));
  EXPECT_EQ(column("HAZ_2"), (std::vector<double>{0.1, 0.2}));
}

TEST_F(SaveMergeTest, NamesThatCannotBeFormedStopTheMergeBeforeAnyVariable) {
  struct Case {
    std::vector<Request> requests;
    std::vector<std::string> existing;  // variables the file already has
    int32_t message;
    std::string line;  // the "Error involving" line, "" none
  };
  std::vector<std::string> surNames;
  // Takes every suffix from 1 to 999, after which the merge gives up and does not try 1000.
  for (int k = 1; k <= 999; ++k) surNames.push_back("SUR_" + std::to_string(k));
  // In order: a root that is already a variable, an eight-character root that the suffix would
  // lengthen, one root requested twice, and a default root with no free suffix.
  const Case cases[] = {
      {{{cox::kSaveXbeta, "X", false}}, {}, 18906, "Error involving X"},
      {{{cox::kSaveSurvival, "ABCDEFGH", true}}, {}, 18905, "Error involving ABCDEFGH"},
      {{{cox::kSaveSurvival, "Q", false}, {cox::kSaveHazard, "Q", false}}, {}, 18907,
       "Error involving Q"},
      {{{cox::kSaveSurvival, "SUR", true}}, surNames, 18908, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // All rows share one test, so the previous row's command and active file must be cleared
    // first.
    endCommand();
    host::activeFile().reset();
    makeCases({1});
    for (const std::string& name : c.existing) addNumeric(name);
    host::activeFile().widenRows();
    const int32_t before = host::activeFile().dict.size();
    begin(c.requests, {1});
    std::vector<double> values(c.requests.size(), 0.5);
    record(1, values);
    merge();
    // The "Error involving" line goes to the message area (logged without a number) first.
    const std::vector<int32_t> expected =
        c.line.empty() ? std::vector<int32_t>{c.message} : std::vector<int32_t>{0, c.message};
    EXPECT_EQ(messageNumbers(), expected);
    // Holds even for the repeated Q, where the first request alone would be valid: no variable is
    // added until all names are settled.
    EXPECT_EQ(host::activeFile().dict.size(), before);
    EXPECT_EQ(listingHas(c.line), !c.line.empty());
  }
}

TEST_F(SaveMergeTest, PerColumnRequestsNameAndLabelEveryVisibleColumn) {
  makeCases({1, 1});
  const int32_t age = addNumeric("AGE");
  const int32_t race = addNumeric("RACE");
  const int32_t sex = addNumeric("SEX");
  host::activeFile().widenRows();
  begin({{cox::kSavePresid, "X", false}, {cox::kSaveDfbeta, "DFB", true}}, {2});
  // SEX appears only inside an interaction, so its hidden term comes first.
  setTerms({{{sex}, {1}, true}, {{age}, {1}}, {{race}, {2}}});
  // Without a hidden column the test would not show that such columns are skipped.
  ASSERT_EQ(cox::CXBLK.nhidcol, 1);
  // Two requests times three visible columns (AGE and two for RACE) make six values, all of the
  // first request's before the second's. The hidden column has none, so DFB3_1 is the sixth value.
  record(1, {1, 2, 3, 4, 5, 6});
  record(2, {7, 8, 9, 10, 11, 12});
  merge();
  EXPECT_TRUE(messageNumbers().empty());
  EXPECT_EQ(newNames(5), (std::vector<std::string>{"X1", "X2", "X3", "DFB1_1", "DFB2_1",
                                                   "DFB3_1"}));
  const host::Dictionary& d = host::activeFile().dict;
  // Five variables exist already, so X1 to X3 are at 6 to 8 and the DFB names at 9 to 11.
  EXPECT_EQ(d.at(6).label, "Partial Residual for AGE");
  EXPECT_EQ(d.at(8).label, "Partial Residual for RACE(2)");
  EXPECT_EQ(d.at(9).label, "Dfbeta for AGE");
  EXPECT_EQ(d.at(11).label, "Dfbeta for RACE(2)");
  EXPECT_EQ(column("DFB3_1"), (std::vector<double>{6, 12}));
}

TEST_F(SaveMergeTest, AnInterruptedSortEndsTheCommandWithoutNewVariables) {
  makeCases({1, 1});
  begin({{cox::kSaveSurvival, "SUR", true}}, {2});
  record(2, {0.2});
  record(1, {0.1});
  host::test::interruptAtCall(1);
  EXPECT_THROW(merge(), host::Interrupt);
  // Turns the interrupt off again. EXPECT_THROW does not leave the test on failure, so this line
  // is reached either way.
  host::test::interruptAtCall(0);
  EXPECT_EQ(host::activeFile().dict.size(), 2);
}

TEST_F(SaveMergeTest, ARepeatedCaseNumberIsSkippedAndTheRestStillPlaced) {
  makeCases({1, 1, 1, 1});
  begin({{cox::kSaveXbeta, "XBE", true}}, {4});
  record(2, {2.0});
  // The first record for case 2 wins: 2.0 is stored and 2.5 dropped, and the merge must still move
  // on to case 4.
  record(2, {2.5});
  record(4, {4.0});
  merge();
  EXPECT_EQ(column("XBE_1"), (std::vector<double>{kMissing, 2.0, kMissing, 4.0}));
}

}  // namespace
