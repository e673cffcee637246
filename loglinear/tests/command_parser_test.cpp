// Faults of the variable specification and the subcommands: number, context and severity.
#include <gtest/gtest.h>

#include <string>

#include "command_support.h"

namespace {

// Sends whole LOGLINEAR commands through the command processor and checks the messages they leave
// behind. A small inline data set is loaded once for the fixture and serves all its tests. The
// table test looks for one expected message per command, the next test fixes the exact list from a
// command with several faults, and the last checks the printed case counts. Results are read
// through the lltest accessors, which hold only the latest run, so they must be read before the
// next command.
struct ParserCase {
  const char* command;
  int32_t number, context, severity;
};

class LoglinearParser : public ::testing::Test {
 protected:
  // Variable w holds 2, 3, 4 and 5, one value per case; the weighted total tested further down
  // depends on these numbers.
  static void SetUpTestSuite() {
    lltest::runHost("INLINE.\na,b,c,w\n1,1,0.5,2\n1,2,1,3\n2,1,2,4\n2,2,3,5\nEND INLINE.\n");
  }
};

TEST_F(LoglinearParser, FaultsAreReportedWithTheirNumbers) {
  // Many rows sit just beyond a limit set by the command itself: with a (1,2), reference
  // categories 0 and 3 both fall outside the levels, and with a (1,3) a metric of two values is
  // too short while 1 1 2 repeats a value. Most faults have severity 3, but WIDTH X expects 2 and
  // PRINT ALL expects 1.
  const ParserCase cases[] = {
      {"LOGLINEAR a (1,1).", 12712, 2, 3},
      {"LOGLINEAR a (0.5,3).", 12710, 2, 3},
      {"LOGLINEAR a (1,2000000).", 12709, 2, 3},
      {"LOGLINEAR a (-2000000,2).", 12708, 2, 3},
      {"LOGLINEAR a (3,1).", 12705, 3, 3},
      {"LOGLINEAR a b.", 12703, 3, 3},
      {"LOGLINEAR a (1,2) BY.", 12713, 3, 3},
      {"LOGLINEAR a a (1,2).", 12702, 1, 3},
      {"LOGLINEAR a (1,2) WITH a.", 12702, 1, 3},
      {"LOGLINEAR a (1,2) /FOO.", 12715, 3, 3},
      {"LOGLINEAR a b (1,2) /CONTRAST = SIMPLE.", 12720, 3, 3},
      {"LOGLINEAR a b (1,2) /CONTRAST (c) = SIMPLE.", 12720, 3, 3},
      {"LOGLINEAR a (1,2) /CONTRAST = ODD.", 12721, 3, 3},
      {"LOGLINEAR a (1,2) /CONTRAST = DEVIATION (0).", 12722, 3, 3},
      {"LOGLINEAR a (1,2) /CONTRAST = DEVIATION (3).", 12722, 3, 3},
      {"LOGLINEAR a (1,2) /CONTRAST = HELMERT (1).", 12723, 3, 3},
      {"LOGLINEAR a (1,3) /CONTRAST = POLYNOMIAL (1 2).", 12732, 3, 3},
      {"LOGLINEAR a (1,3) /CONTRAST = POLYNOMIAL (1 1 2).", 12725, 3, 3},
      {"LOGLINEAR a (1,2) /CONTRAST = SPECIAL (1 1 1).", 12731, 3, 3},
      {"LOGLINEAR a (1,2) /CRITERIA ITERATE(0).", 12734, 3, 3},
      {"LOGLINEAR a (1,2) /CRITERIA ITERATE(1E12).", 12734, 3, 3},
      {"LOGLINEAR a (1,2) /CRITERIA CONVERGE(0).", 12760, 3, 3},
      {"LOGLINEAR a (1,2) /CRITERIA DELTA(-1).", 12761, 3, 3},
      {"LOGLINEAR a (1,2) /CRITERIA FOO.", 12733, 3, 3},
      {"LOGLINEAR a (1,2) /PRINT FOO.", 12751, 3, 3},
      {"LOGLINEAR a (1,2) /PLOT FOO.", 12750, 3, 3},
      {"LOGLINEAR a (1,2) /CWEIGHT (1 2 3).", 12735, 3, 3},
      {"LOGLINEAR a (1,2) /CWEIGHT (1 0*2).", 12729, 3, 3},
      {"LOGLINEAR a (1,2) /CWEIGHT (1 2.", 12730, 3, 3},
      {"LOGLINEAR a (1,2) /CWEIGHT w /CWEIGHT w.", 12762, 3, 3},
      {"LOGLINEAR a (1,2) /GRESID (1).", 12736, 3, 3},
      {"LOGLINEAR a (1,2) /WIDTH X.", 12746, 3, 2},
      {"LOGLINEAR a (1,2) /MISSING INCLUDE /MISSING EXCLUDE.", 12752, 3, 3},
      {"LOGLINEAR a (1,2) /MISSING FOO.", 12753, 3, 3},
      {"LOGLINEAR a b (1,2) /DESIGN d.", 12738, 3, 3},
      {"LOGLINEAR a b (1,2) /DESIGN a(2).", 12739, 3, 3},
      {"LOGLINEAR a b (1,2) /DESIGN a BY.", 12740, 3, 3},
      {"LOGLINEAR a b (1,2) /DESIGN a BY a.", 12741, 3, 3},
      {"LOGLINEAR a b (1,2) WITH c w /DESIGN a BY c BY w.", 12742, 3, 3},
      {"LOGLINEAR a (1,2) /PRINT ALL.", 12717, 1, 1},
  };
  for (const auto& c : cases) {
    lltest::runCommand(c.command);
    bool found = false;
    // Other messages may accompany the expected one, but each message with that number must have
    // the right context and severity.
    for (const auto& m : lltest::lastMessages())
      if (m.number == c.number) {
        found = true;
        EXPECT_EQ(m.context, c.context) << c.command;
        EXPECT_EQ(m.severity, c.severity) << c.command;
      }
    EXPECT_TRUE(found) << c.command << ": got " << ::testing::PrintToString(lltest::lastNumbers());
    // The notes are checked for each command, so a correct message is not enough if the parser
    // misused a host service while recovering from the fault.
    for (const auto& note : lltest::lastNotes())
      EXPECT_FALSE(note.starts_with("952")) << c.command << ": " << note;  // misused services
  }
}

TEST_F(LoglinearParser, OnePassReportsEveryFaultySubcommand) {
  lltest::runCommand("LOGLINEAR a (1,2) /FOO /CRITERIA ITERATE(0) /PLOT BAR /DESIGN.");
  // Exact equality fixes the order as that of the subcommands and allows no further message, so
  // the valid DESIGN must add none.
  EXPECT_EQ(lltest::lastNumbers(), (std::vector<int32_t>{12715, 12734, 12750}));
}

TEST_F(LoglinearParser, DataReportsCountWeightedCases) {
  // Weighting is session state that outlasts the command, so it is switched off again below to
  // keep it from reaching later tests.
  lltest::runHost("CASEWEIGHT w.");
  const auto printed = lltest::runCommand("LOGLINEAR a b (1,2) /DESIGN /DESIGN a b.");
  lltest::runHost("CASEWEIGHT OFF.");
  auto has = [&](const std::string& t) {
    for (const auto& l : printed)
      if (l.find(t) != std::string::npos) return true;
    return false;
  };
  // The leading blanks belong to the searched text and so check the width of the number field. The
  // weighted count is 2 + 3 + 4 + 5 = 14, and the two DESIGN subcommands make two models.
  EXPECT_TRUE(has("         4 unweighted cases accepted."));
  EXPECT_TRUE(has("        14 weighted cases will be used in the analysis."));
  EXPECT_TRUE(has("   2 Designs/Models will be processed."));
}

}  // namespace
