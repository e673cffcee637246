// The command's phases as the entry runs them: where a fault stops it, which final message it
// reports, and that a failing split group is reported at once while later groups go on.
#include <gtest/gtest.h>

#include <array>

#include "command_fixture.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/session.h"
#include "host/workarea.h"

namespace lrcmd {
namespace {

using velktest::num;

class RunTest : public CommandTest {
 protected:
  // Y X G rows, split by G.
  void makeFile(const std::vector<std::array<double, 3>>& rows) {
    useVariables({numeric("Y"), numeric("X"), numeric("G")});
    for (const auto& r : rows) {
      const host::Cell8 cells[3] = {num(r[0]), num(r[1]), num(r[2])};
      host::activeFile().appendRow(cells);
    }
    host::activeFile().splitVars = {3};
  }
  int32_t variables() const { return host::activeFile().dict.size(); }
  bool logged(int32_t number, int32_t severity) const {
    for (const Msg& m : messages())
      if (m.number == number && m.severity == severity) return true;
    return false;
  }
};

// Two usable groups of Y on X with overlap, as group numbers g.
std::vector<std::array<double, 3>> fittable(double g) {
  return {{0, 1, g}, {1, 2, g}, {0, 3, g}, {1, 4, g}, {0, 5, g}, {1, 6, g}, {1, 7, g}, {0, 8, g}};
}

TEST_F(RunTest, ParseErrorReadsNothing) {
  makeFile(fittable(1));
  const size_t before = listingText().size();
  runCommand("Y WITH X /CRITERIA TOLERANCE(3) /SAVE PRED");
  EXPECT_EQ(numbers(), (std::vector<int32_t>{18534}));
  EXPECT_EQ(listingText().find("Total number of cases", before), std::string::npos);
  EXPECT_EQ(variables(), 3);
}

TEST_F(RunTest, OnlyParsingRunsTheChecks) {
  makeFile(fittable(1));
  const size_t before = listingText().size();
  runCommand("Y WITH X /FSTEP G", /*norun=*/true);
  EXPECT_EQ(numbers(), (std::vector<int32_t>{18553}));
  runCommand("Y WITH X", /*norun=*/true);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(listingText().find("Total number of cases", before), std::string::npos);
}

// The last group's dependent takes three values: 18703 once at the end, as an error, and no
// casewise pass (no saved variable).
TEST_F(RunTest, LastGroupFailureEndsTheRun) {
  auto rows = fittable(1);
  for (double y : {0.0, 1.0, 2.0, 1.0}) rows.push_back({y, y + 1, 2});
  makeFile(rows);
  runCommand("Y WITH X /SAVE PRED");
  EXPECT_TRUE(logged(18703, 3));
  EXPECT_FALSE(logged(18703, 2));
  EXPECT_EQ(variables(), 3);
}

// The first group fails: it is reported as a warning right after it, the second group is
// estimated and its cases get their saved values.
TEST_F(RunTest, EarlierGroupFailureIsReportedAndLaterGroupsGoOn) {
  std::vector<std::array<double, 3>> rows;
  for (double y : {0.0, 1.0, 2.0, 1.0}) rows.push_back({y, y + 1, 1});
  for (const auto& r : fittable(2)) rows.push_back(r);
  makeFile(rows);
  runCommand("Y WITH X /SAVE PRED");
  EXPECT_TRUE(logged(18703, 2));
  EXPECT_FALSE(logged(18703, 3));
  ASSERT_EQ(variables(), 4);
  const host::ActiveFile& f = host::activeFile();
  EXPECT_EQ(f.row(0)[3].d, host::kSysmis);  // a case of the failed group
  EXPECT_GT(f.row(4)[3].d, 0.0);             // a case of the estimated group
  EXPECT_LT(f.row(4)[3].d, 1.0);
}

// An interrupt while the cases are read ends the command; the next command runs as usual.
TEST_F(RunTest, InterruptLeavesNothingBehind) {
  makeFile(fittable(1));
  host::test::interruptAtCall(3);
  EXPECT_THROW(runCommand("Y WITH X /SAVE PRED"), host::Interrupt);
  host::test::interruptAtCall(0);
  host::endCommand();
  runCommand("Y WITH X /SAVE PRED");
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(variables(), 4);
}

// Every allocation of a run refused in turn: the command stops with a message of exhaustion or
// completes with its saved variable, and never fails in silence or misuses the pool.
TEST_F(RunTest, ExhaustionAnywhereStopsCleanly) {
  for (const bool external : {false, true}) {
    int32_t exhausted = 0;
    for (int32_t n = 1; n <= 400; ++n) {
      makeFile(fittable(1));
      host::clearInternalNotes();
      host::test::failRequest(n);
      runCommand(std::string("Y WITH X /SAVE PRED") + (external ? " /EXTERNAL" : ""));
      host::test::clearAllocationFaults();
      SCOPED_TRACE(testing::Message() << "request " << n << (external ? " external" : ""));
      bool failed = false;
      for (const Msg& m : messages()) failed = failed || m.severity == 3 || m.severity == -4;
      if (failed) {
        ++exhausted;
      } else {
        EXPECT_EQ(variables(), 4);
      }
      for (const Msg& m : messages()) {
        if (m.severity == -4) {
          EXPECT_EQ(m.number, external ? 18700 : 18701);
        }
      }
      // The host's case buffer has no status to refuse with: it notes the shortage itself and
      // its passes take the buffer again, so that note is the host's and not a misuse.
      for (const std::string& note : host::internalNotes())
        EXPECT_NE(note.find("OBINIT found no room"), std::string::npos) << note;
    }
    EXPECT_GT(exhausted, 0);
  }
}

// A categorical covariate with more categories in a split group than SETTING MAXCATEGORIES
// stops the command with error 18719 before the group is coded or fitted; the limit applies
// to each group's own categories among the cases it uses.
struct CategoryLimitCase {
  std::vector<std::vector<double>> groups;  // per group, the categories of X (Y 0 and 1 each)
  bool missingDependent;                    // group 1 also has X 7 with Y missing
  int32_t refusedGroup;                     // 0 when every group is fitted
  std::string detail;                       // the refusal's text after the catalogue's
};

class CategoryLimitTest : public RunTest, public ::testing::WithParamInterface<CategoryLimitCase> {
 protected:
  void TearDown() override {
    host::settings().maxCategories = host::Settings{}.maxCategories;
    RunTest::TearDown();
  }
};

TEST_P(CategoryLimitTest, StopsTheCommandInTheGroupAboveIt) {
  const CategoryLimitCase& c = GetParam();
  std::vector<std::array<double, 3>> rows;
  for (size_t g = 0; g < c.groups.size(); ++g)
    for (const double x : c.groups[g])
      for (const double y : {0.0, 1.0}) rows.push_back({y, x, double(g + 1)});
  if (c.missingDependent) rows.insert(rows.begin(), {host::kSysmis, 7, 1});
  makeFile(rows);
  host::settings().maxCategories = 3;
  const size_t before = listingText().size();
  runCommand("Y WITH X /CATEGORICAL = X /SAVE PRED");
  EXPECT_EQ(logged(18719, 3), c.refusedGroup != 0);
  for (const host::MessageRecord& m : host::messageLog())
    if (m.number == 18719) {
      EXPECT_EQ(m.group, c.refusedGroup);
      EXPECT_EQ(m.text, "A categorical covariate has more categories than the limit: " + c.detail);
    }
  for (const Msg& m : messages()) EXPECT_TRUE(m.number == 18719 || m.severity < 3) << m;
  // The groups prepared: those before the refusal and the refused one, then nothing more.
  int32_t prepared = 0;
  for (size_t at = listingText().find("Total number of cases", before); at != std::string::npos;
       at = listingText().find("Total number of cases", at + 1))
    ++prepared;
  EXPECT_EQ(prepared, c.refusedGroup != 0 ? c.refusedGroup : int32_t(c.groups.size()));
  EXPECT_EQ(variables(), c.refusedGroup != 0 ? 3 : 4);  // PRED saved only by a whole run
}

const std::string kRaise = " (SETTING MAXCATEGORIES = n raises it).";
INSTANTIATE_TEST_SUITE_P(
    Groups, CategoryLimitTest,
    ::testing::Values(
        CategoryLimitCase{{{1, 2, 3}, {4, 5, 6}}, false, 0, ""},  // six in all, three per group
        CategoryLimitCase{{{1, 2, 3}, {1, 2, 3, 4}}, false, 2, "X has 4, the limit is 3" + kRaise},
        CategoryLimitCase{{{1, 2, 3, 4}, {1, 2}}, false, 1, "X has 4, the limit is 3" + kRaise},
        CategoryLimitCase{{{1, 2, 3}}, true, 0, ""}));  // X 7 only where Y is missing

TEST_F(RunTest, EmptyFileIsNoFailure) {
  makeFile({});
  runCommand("Y WITH X");
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace lrcmd
