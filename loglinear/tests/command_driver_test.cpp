// The driver over split groups and designs: which designs are fitted, what a group starts
// with, what a skipped design or group leaves behind, and a workspace too small.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "command_support.h"
#include "host/blocks.h"
#include "host/files.h"
#include "host/workarea.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_command.h"

namespace loglinear {
namespace {

using Lines = std::vector<std::string>;

int64_t count(const Lines& lines, const std::string& text) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The lines that hold one of the texts, in listing order (the sequence of events of a run).
Lines events(const Lines& lines, const std::vector<std::string>& texts) {
  Lines out;
  for (const auto& l : lines)
    for (const auto& t : texts)
      if (l.find(t) != std::string::npos) out.push_back(t);
  return out;
}

bool has(const std::vector<int32_t>& numbers, int32_t n) {
  return std::find(numbers.begin(), numbers.end(), n) != numbers.end();
}

const std::string kFit = "Goodness-of-Fit test statistics";

// Three split groups of a 2 x 2 table given as cells with counts as case weights. Group 1 has
// every cell, with the cell-weight variable c = 0 in cell (2,2); group 2 has no case at a = 2;
// group 3 has no case in cell (2,2).
void loadThreeGroups() {
  lltest::runHost(
      "INLINE.\ng,a,b,c,w\n"
      "1,1,1,1,10\n1,1,2,1,20\n1,2,1,1,30\n1,2,2,0,5\n"
      "2,1,1,1,4\n2,1,2,1,6\n"
      "3,1,1,1,10\n3,1,2,1,20\n3,2,1,1,30\n"
      "END INLINE.\nGROUPBY g.\nCASEWEIGHT w.\n");
}

TEST(LoglinearDriver, SkippedGroupLeavesNoCellWeightsOrDesignCountBehind) {
  loadThreeGroups();
  const Lines printed = lltest::runCommand("LOGLINEAR a b (1,2) /CWEIGHT c /DESIGN a b /DESIGN a b.");
  // Group 2 is reported and skipped; groups 1 and 3 announce both designs and fit them.
  EXPECT_EQ(count(printed, "MISSING CATEGORIES"), 1);
  EXPECT_EQ(count(printed, "   2 Designs/Models will be processed."), 2);
  EXPECT_EQ(count(printed, kFit), 4);
  // Group 1: cell (2,2) is a structural zero, so a b uses every free cell (DF 0). Group 3's
  // empty cell (2,2) is weighted 1 afresh, a sampling zero: one degree of freedom is left.
  EXPECT_EQ(events(printed, {"DF = 0", "DF = 1"}),
            (Lines{"DF = 0", "DF = 0", "DF = 0", "DF = 0", "DF = 1", "DF = 1", "DF = 1", "DF = 1"}));
  EXPECT_TRUE(lltest::lastNotes().empty()) << lltest::lastNotes().front();
}

TEST(LoglinearDriver, EveryGroupStartsFromTheDefaultCriteria) {
  loadThreeGroups();
  // ITERATE(1) given before the second design holds for it only until the next group begins.
  const Lines printed =
      lltest::runCommand("LOGLINEAR a b (1,2) /DESIGN a b /CRITERIA ITERATE(1) /DESIGN a b.");
  EXPECT_EQ(events(printed, {"ML converged", "ML did NOT converge"}),
            (Lines{"ML converged", "ML did NOT converge", "ML converged", "ML did NOT converge"}));
}

TEST(LoglinearDriver, DesignsAfterASkippedDesignAreFitted) {
  struct Case {
    const char* command;
    int32_t fits;         // designs fitted over the two groups
    int32_t warning;      // the skip warning expected
    int32_t notExpected;  // a warning that must not appear
  };
  lltest::runHost(
      "INLINE.\ng,a,b,x,w\n"
      "1,1,1,1,12\n1,1,2,2,7\n1,1,3,3,9\n1,2,1,2,5\n1,2,2,4,11\n1,2,3,6,8\n"
      "2,1,1,1,6\n2,1,2,2,9\n2,1,3,3,4\n2,2,1,2,10\n2,2,2,4,3\n2,2,3,6,7\n"
      "END INLINE.\nGROUPBY g.\nCASEWEIGHT w.\n");
  const Case cases[] = {
      // Too many columns for the six cells, then a plain default design (no covariates).
      {"LOGLINEAR a (1,2) b (1,3) /DESIGN a b a BY b a b a /DESIGN a b.", 2, 12718, 12719},
      {"LOGLINEAR a (1,2) b (1,3) /DESIGN a b a BY b a b a /DESIGN.", 2, 12718, 12719},
      // With covariates the implicit design after the last subcommand is skipped; the second
      // group is analysed all the same.
      {"LOGLINEAR a (1,2) b (1,3) WITH x /DESIGN a b x /PRINT ESTIM.", 2, 12719, 0},
  };
  for (const auto& c : cases) {
    const Lines printed = lltest::runCommand(c.command);
    const auto numbers = lltest::lastNumbers();
    EXPECT_EQ(count(printed, kFit), c.fits) << c.command;
    EXPECT_EQ(count(printed, "DATA   Information"), 2) << c.command;
    EXPECT_TRUE(has(numbers, c.warning)) << c.command;
    if (c.notExpected != 0) {
      EXPECT_FALSE(has(numbers, c.notExpected)) << c.command;
    }
  }
}

// The coefficient column of the estimate rows ("        1   .0770753381 ...").
std::vector<double> coefficients(const Lines& lines) {
  std::vector<double> out;
  for (const auto& l : lines) {
    if (l.size() < 12 || l.compare(0, 8, "        ") != 0 || l[8] < '1' || l[8] > '9') continue;
    out.push_back(std::stod(l.substr(9, 16)));
  }
  return out;
}

TEST(LoglinearDriver, TinyCaseWeightsLeaveEveryLevelObserved) {
  // A 2 x 3 table whose case weights are its counts times 1E-12: every level has cases of
  // positive weight, so none is reported empty, and the estimates are those of the counts.
  // Reference: tests/r/loglinear_cell_weights.R (glm poisson, contr.sum; 2 x 3 table).
  lltest::runHost(
      "INLINE.\na,b,w\n1,1,12E-12\n1,2,7E-12\n1,3,9E-12\n2,1,5E-12\n2,2,11E-12\n2,3,8E-12\n"
      "END INLINE.\nCASEWEIGHT w.\n");
  const Lines printed = lltest::runCommand("LOGLINEAR a (1,2) b (1,3) /PRINT=ESTIM /DESIGN a b.");
  EXPECT_FALSE(has(lltest::lastNumbers(), 12755)) << ::testing::PrintToString(lltest::lastNumbers());
  EXPECT_EQ(count(printed, "MISSING CATEGORIES"), 0);
  EXPECT_EQ(count(printed, kFit), 1);
  const std::vector<double> want = {0.077075340, -0.019052805, 0.038105609};
  const std::vector<double> got = coefficients(printed);
  ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-7) << i;
}

TEST(LoglinearDriver, CaseWithMissingGresidValueIsRejected) {
  lltest::runHost(
      "INLINE.\na,b,r,w\n1,1,1,10\n1,2,,20\n1,2,0,20\n2,1,1,30\n2,2,0,5\nEND INLINE.\n"
      "CASEWEIGHT w.\n");
  const Lines printed = lltest::runCommand("LOGLINEAR a b (1,2) /GRESID r /DESIGN a b.");
  EXPECT_EQ(count(printed, "         4 unweighted cases accepted."), 1);
  EXPECT_EQ(count(printed, "         1 cases rejected because of missing data."), 1);
  EXPECT_EQ(count(printed, "        65 weighted cases will be used in the analysis."), 1);
}

TEST(LoglinearDriver, GresidListsGoToTheScratchFileInTheirOrder) {
  lltest::runHost("INLINE.\na,b\n1,1\n1,2\n2,1\n2,2\nEND INLINE.\n");
  lltest::inCommand("LOGLINEAR A B (1,2) /GRESID (1 0 0 1) /GRESID = (2*0.5 -1 3) /DESIGN A B", [] {
    host::WorkArea& wa = host::theWorkArea();
    int32_t cwcount = 0;
    bool cwvarflag = false;
    LlInitialise(wa);
    LlParseSubcommands(wa, cwcount, cwvarflag);
    EXPECT_FALSE(llBlock().abort);
    EXPECT_EQ(llBlock().ngresc, 2);
    host::FRWIND(host::CMNGLB.seqfcb);
    for (const auto& want : {std::array<float, 4>{1, 0, 0, 1}, std::array<float, 4>{0.5, 0.5, -1, 3}}) {
      std::array<float, 4> got{};
      bool end = false;
      host::FBREAD(host::CMNGLB.seqfcb, got.data(), 4, 4, end);
      EXPECT_FALSE(end);
      EXPECT_EQ(got, want);
    }
    LlCleanUp(wa);
  });
  EXPECT_TRUE(lltest::lastNumbers().empty()) << ::testing::PrintToString(lltest::lastNumbers());
  EXPECT_TRUE(lltest::lastNotes().empty()) << lltest::lastNotes().front();
}

TEST(LoglinearDriver, WorkspaceTooSmallStopsBeforeAnyCaseIsRead) {
  lltest::runHost("INLINE.\na,b\n1,1\n40,40\nEND INLINE.\n");
  host::test::setCapacityLimit(int64_t{1} << 17);  // 1 MB; the saturated 40 x 40 design needs 20
  const Lines printed = lltest::runCommand("LOGLINEAR a b (1,40).");
  host::test::clearAllocationFaults();
  const auto& messages = lltest::lastMessages();
  const auto room = std::find_if(messages.begin(), messages.end(),
                                 [](const lltest::Message& m) { return m.number == 12714; });
  ASSERT_NE(room, messages.end()) << ::testing::PrintToString(lltest::lastNumbers());
  EXPECT_EQ(room->context, 1);
  EXPECT_EQ(room->severity, 3);
  EXPECT_EQ(count(printed, "DATA   Information"), 0);
  EXPECT_TRUE(lltest::lastNotes().empty()) << lltest::lastNotes().front();
}

TEST(LoglinearDriver, EveryRefusedBlockStopsTheCommandCleanly) {
  // The n-th request for room is refused, for every request a two-group run with cell weights,
  // GRESID, a SPECIAL contrast and two designs makes: the command reports it and stops, and
  // every block taken is given back with the size it was taken with.
  loadThreeGroups();
  const char* command =
      "LOGLINEAR a b (1,2) /CWEIGHT c /GRESID (1 0 0 1) /CONTRAST (a) = SPECIAL (1 1 1 -1)"
      " /DESIGN a b /DESIGN a.";
  lltest::runCommand(command);
  // Group 2's empty level (12755) and group 3's sampling zero (12759) are all a full run says.
  const auto plain = lltest::lastNumbers();
  ASSERT_EQ(plain, (std::vector<int32_t>{12755, 12759, 12759})) << ::testing::PrintToString(plain);
  for (int32_t n = 1; n <= 60; ++n) {
    host::test::failRequest(n);
    lltest::runCommand(command);
    host::test::clearAllocationFaults();
    const auto numbers = lltest::lastNumbers();
    for (const int32_t m : numbers)
      EXPECT_TRUE(m == 12714 || m == 12701 || has(plain, m)) << n << ": " << m;
    for (const auto& note : lltest::lastNotes())  // the host's own report of its refusal aside
      EXPECT_TRUE(note.starts_with("952: OBINIT found no room")) << n << ": " << note;
  }
}

}  // namespace
}  // namespace loglinear
