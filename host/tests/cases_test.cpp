// Case passes: groups, weights, writing passes, the time program and the group heading.
#include <gtest/gtest.h>

#include "test_variables.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/expr.h"
#include "host/listing.h"
#include "host/session.h"

namespace {

using velktest::num;
using velktest::numeric;
using velktest::str;
using velktest::string8;


using host::activeFile;
using host::Cell8;
using host::CMNGLB;
using host::kSysmis;

// Short name for the system-missing number, so that the rows of the tables below stay narrow.
constexpr double M = kSysmis;



// The host's state is global: active file, CMNGLB, work area and logs outlive a test, so the
// fixture clears them on both sides. Tests go in one order: makeFile, then split and weight
// variables, begin, OBINIT, and for each pass OBPINI, repeated OBSERV and OBPEND.
class CasePassTest : public ::testing::Test {
 protected:
  // Table tests also call this by hand for each row, so it must work at any moment. The command
  // ends first because ending it may still store a case in the active file; the logs go last so
  // that anything this cleaning reports is not counted against the test.
  void SetUp() override {
    host::endCommand();
    activeFile().reset();
    host::timeProgram() = host::TimeProgram{};
    host::clearMessageLog();
    host::clearInternalNotes();
  }
  void TearDown() override {
    host::endCommand();
    activeFile().reset();
    host::timeProgram() = host::TimeProgram{};
  }
  // Builds the active file from variables and rows of cells.
  void makeFile(std::vector<host::Variable> vars, const std::vector<std::vector<Cell8>>& rows) {
    // Order of adding fixes the dictionary indexes, which count from 1: the first variable here is
    // index 1 in splitVars, weightVar and slot().
    for (auto& v : vars) activeFile().dict.add(std::move(v));
    // appendRow gets a bare pointer without a length, so the width must be known before the first
    // row, and each row needs one cell for every variable.
    activeFile().setRowWidth(activeFile().dict.size());
    for (const auto& r : rows) activeFile().appendRow(r.data());
  }
  void begin() {
    host::CommandContext ctx;
    ctx.name = "TEST";
    host::beginCommand(ctx);
  }
  host::WorkArea& wa() { return host::theWorkArea(); }
  // casepos is the position of variable 1, hence the -1: slot(1) reads casepos itself, slot(3)
  // reads casepos + 2. The result is a copy; use cell() to write or to reach string bytes.
  double slot(int32_t v) { return wa().f64(host::Idx8{CMNGLB.casepos + v - 1}); }
  Cell8& cell(int32_t v) { return wa().cell(host::Idx8{CMNGLB.casepos + v - 1}); }

  // One pass, written as "caseseq@grpno" for a case, "|grpno" for a group break, "E" at the
  // end; the end is asked for twice to see that it repeats.
  std::string runPass() {
    std::string out;
    host::OBPINI(wa());
    // The bound turns a pass that never ends into a failed comparison instead of a hang.
    for (int guard = 0; guard < 1000; ++guard) {
      host::OBSERV(wa());
      // OBSERV has three outcomes and the order of the tests matters: end first, then group break.
      // Only when neither flag is set do caseseq and casewt describe a delivered case.
      if (CMNGLB.eofflag) {
        out += "E";
        host::OBSERV(wa());
        if (!CMNGLB.eofflag) out += " (end does not repeat)";
        break;
      }
      if (CMNGLB.grpbreak)
        out += "|" + std::to_string(CMNGLB.grpno) + " ";
      else
        out += std::to_string(CMNGLB.caseseq) + "@" + std::to_string(CMNGLB.grpno) + " ";
    }
    host::OBPEND(wa());
    return out;
  }
  // Counts messages, not skipped cases: one message 711 carries the number of cases in its text.
  int count711() {
    int n = 0;
    for (const auto& m : host::messageLog())
      if (m.number == 711) ++n;
    return n;
  }
};

// Indexes refer to the fixed variables of the table: 1 is G, 2 is H, 3 is W. The expected text
// uses the notation of runPass.
struct PassCase {
  const char* what;
  std::vector<int32_t> split;  // dictionary indexes
  int32_t weight;              // dictionary index, 0 none
  std::vector<std::vector<Cell8>> rows;  // variables G, H, W
  const char* expected;
  int skippedWeights;  // the count 711 reports, 0 when it is not reported
};

TEST_F(CasePassTest, GroupsWeightsAndEndFollowTheTable) {
  // caseseq is the case's place in the file, while grpno counts delivered groups. With G = 1, 1,
  // 2, 3 and weight 0 on the third case, case 3 drops out, G = 2 never opens a group, and case 4
  // comes as 4@2. An unsplit pass without cases still gives one break, numbered 0; a split one
  // gives none.
  const std::vector<PassCase> cases = {
      {"unsplit", {}, 0, {{num(1), str("a"), num(1)}, {num(1), str("a"), num(1)}, {num(2), str("a"), num(1)}},
       "1@1 2@1 3@1 |1 E", 0},
      {"unsplit and empty: one empty group", {}, 0, {}, "|0 E", 0},
      {"split groups are runs, not sorted", {1}, 0,
       {{num(1), str("a"), num(1)}, {num(1), str("a"), num(1)}, {num(2), str("a"), num(1)},
        {num(2), str("a"), num(1)}, {num(1), str("a"), num(1)}},
       "1@1 2@1 |1 3@2 4@2 |2 5@3 |3 E", 0},
      {"split and empty: no group", {1}, 0, {}, "E", 0},
      {"missing, zero and negative weights are not delivered", {}, 3,
       {{num(1), str("a"), num(1)}, {num(1), str("a"), num(0)}, {num(1), str("a"), num(M)},
        {num(1), str("a"), num(-1)}, {num(1), str("a"), num(2.5)}},
       "1@1 5@1 |1 E", 3},
      {"a group whose cases are all filtered disappears", {1}, 3,
       {{num(1), str("a"), num(1)}, {num(1), str("a"), num(1)}, {num(2), str("a"), num(0)},
        {num(3), str("a"), num(1)}},
       "1@1 2@1 |1 4@2 |2 E", 1},
      {"filtered cases between equal values do not split a group", {1}, 3,
       {{num(1), str("a"), num(1)}, {num(2), str("a"), num(0)}, {num(1), str("a"), num(1)}},
       "1@1 3@1 |1 E", 1},
      {"unsplit, every case filtered", {}, 3, {{num(1), str("a"), num(0)}, {num(1), str("a"), num(M)}},
       "|0 E", 2},
      {"split, every case filtered", {1}, 3, {{num(1), str("a"), num(0)}}, "E", 1},
      {"two split variables, one a string", {1, 2}, 0,
       {{num(1), str("a"), num(1)}, {num(1), str("a"), num(1)}, {num(1), str("b"), num(1)},
        {num(2), str("b"), num(1)}},
       "1@1 2@1 |1 3@2 |2 4@3 |3 E", 0},
  };
  for (const PassCase& pc : cases) {
    SCOPED_TRACE(pc.what);
    // The framework runs SetUp once per test, not per table row; without this call G, H and W
    // would be added again to the previous row's dictionary.
    SetUp();
    makeFile({numeric("G"), string8("H", 4), numeric("W")}, pc.rows);
    activeFile().splitVars = pc.split;
    activeFile().weightVar = pc.weight;
    begin();
    host::OBINIT(wa());
    EXPECT_EQ(runPass(), pc.expected);
    // OBPINI must go back to the first case and number the groups afresh, without a new OBINIT.
    EXPECT_EQ(runPass(), pc.expected) << "the second pass differs";
    // Two passes have run by now, yet the skipped cases may be reported only once per command.
    EXPECT_EQ(count711(), pc.skippedWeights > 0 ? 1 : 0);
    for (const auto& m : host::messageLog())
      if (m.number == 711) {
        EXPECT_EQ(m.severity, 2);
        // rfind from position 0 tests for a prefix. The number is that of one pass: 3 in the row
        // with three bad weights, not 6 after two passes.
        EXPECT_EQ(m.text.rfind(std::to_string(pc.skippedWeights) + " case", 0), 0u) << m.text;
      }
    // Ending the command before looking at the notes also catches what the end itself would
    // report, such as a pass left open.
    host::endCommand();
    EXPECT_TRUE(host::internalNotes().empty());
  }
}

TEST_F(CasePassTest, SplitValuesAndWeightsAreThoseOfTheDeliveredGroup) {
  makeFile({numeric("G"), string8("H", 4), numeric("W")},
           {{num(1), str("a"), num(2)}, {num(1), str("a"), num(3)}, {num(5), str("a"), num(4)}});
  activeFile().splitVars = {1};
  activeFile().weightVar = 3;
  begin();
  host::OBINIT(wa());
  host::OBPINI(wa());
  host::OBSERV(wa());
  EXPECT_EQ(CMNGLB.casewt, 2.0);
  EXPECT_EQ(CMNGLB.splitval[0].d, 1.0);
  EXPECT_EQ(slot(1), 1.0);
  host::OBSERV(wa());
  EXPECT_EQ(CMNGLB.casewt, 3.0);
  host::OBSERV(wa());
  // The following values are meaningful only at a break, so the test stops here if there is none.
  ASSERT_TRUE(CMNGLB.grpbreak);
  EXPECT_EQ(CMNGLB.splitval[0].d, 1.0) << "the group break still shows the ended group";
  EXPECT_EQ(CMNGLB.grpno, 1);
  host::OBSERV(wa());
  EXPECT_EQ(CMNGLB.splitval[0].d, 5.0);
  EXPECT_EQ(CMNGLB.grpno, 2);
  EXPECT_EQ(CMNGLB.casewt, 4.0);
  // A procedure may turn the weight rule off for its own pass.
  CMNGLB.wgtvar = 0;
  // Starts over although the earlier pass was neither ended nor read to its end. Case 1 comes
  // again, now with weight 1 instead of its stored 2.
  host::OBPINI(wa());
  host::OBSERV(wa());
  EXPECT_EQ(CMNGLB.casewt, 1.0);
  host::OBPEND(wa());
}

TEST_F(CasePassTest, UserMissingWeightIsNotDelivered) {
  auto w = numeric("W");
  // Makes 9 a missing value of the weight variable. It is positive, so only the missing-value
  // check can drop case 1.
  w.missing.kind = 1;
  w.missing.v[0] = 9;
  makeFile({w}, {{num(9)}, {num(1)}});
  activeFile().weightVar = 1;
  begin();
  host::OBINIT(wa());
  // Case 2 keeps its file number although it is the first one delivered.
  EXPECT_EQ(runPass(), "2@1 |1 E");
  EXPECT_EQ(count711(), 1);
}

TEST_F(CasePassTest, APassThatAsksForEveryWeightGetsEveryCaseWithItsWeightAsItStands) {
  auto w = numeric("W");
  w.missing.kind = 1;
  w.missing.v[0] = 9;
  makeFile({numeric("G"), w}, {{num(1), num(1)},
                               {num(1), num(0)},
                               {num(2), num(M)},
                               {num(2), num(-1)},
                               {num(2), num(9)},
                               {num(1), num(2.5)}});
  activeFile().splitVars = {1};
  activeFile().weightVar = 2;
  begin();
  host::OBINIT(wa());
  // Each case as "caseseq:weight", a group break as "|".
  auto pass = [&](bool every) {
    std::string out;
    host::OBPINI(wa());
    // Must follow OBPINI, which puts the default weight rule back, and precede the first OBSERV.
    if (every) host::setPassWeights(host::PassWeights::All);
    for (int guard = 0; guard < 100; ++guard) {
      host::OBSERV(wa());
      if (CMNGLB.eofflag) break;
      if (CMNGLB.grpbreak) {
        out += "| ";
        continue;
      }
      std::ostringstream weight;
      // The stream prints 2.5 as "2.5", where std::to_string would give "2.500000".
      weight << CMNGLB.casewt;
      out += std::to_string(CMNGLB.caseseq) + ":" +
             (CMNGLB.casewt == kSysmis ? std::string("M") : weight.str()) + " ";
    }
    host::OBPEND(wa());
    return out;
  };
  // With every weight, G = 1, 1, 2, 2, 2, 1 makes three runs. Under the default rule cases 2 to 5
  // drop out, so cases 1 and 6 become neighbours with equal G and share one group. Only that pass
  // adds a message 711.
  const struct {
    bool every;
    const char* expected;
    int warnings;  // messages 711 so far
  } runs[] = {
      {true, "1:1 2:0 | 3:M 4:-1 5:9 | 6:2.5 | ", 0},
      {false, "1:1 6:2.5 | ", 1},  // each pass starts with the host's rule
      {true, "1:1 2:0 | 3:M 4:-1 5:9 | 6:2.5 | ", 1},
  };
  for (const auto& run : runs) {
    EXPECT_EQ(pass(run.every), run.expected);
    EXPECT_EQ(count711(), run.warnings);
  }
  host::OBPINI(wa());
  host::setPassWeights(host::PassWeights::All);
  // Brings the group's first case into the buffer; a group can be taken only from there.
  host::OBSERV(wa());
  // Handed over whole, the group's rows keep every weight as it stands, and no 711 is counted.
  host::GroupRows rows;
  ASSERT_TRUE(host::takeGroupRows(rows));
  // Rows count from 0 and end is exclusive: 0 and 2 stand for cases 1 and 2, the first run of G =
  // 1.
  EXPECT_EQ(rows.first, 0);
  EXPECT_EQ(rows.end, 2);
  // Row 1 has weight 0 and counts as delivered only because this pass asked for every weight.
  EXPECT_TRUE(rows.delivered(1));
  EXPECT_EQ(rows.weightValue(0), 1.0);
  EXPECT_EQ(rows.weightValue(1), 0.0);
  // Case 2 went out with the group, so the next step is the break at once, and the one after it
  // opens the next group with case 3.
  host::OBSERV(wa());
  EXPECT_TRUE(CMNGLB.grpbreak);
  host::OBSERV(wa());
  EXPECT_EQ(CMNGLB.caseseq, 3);
  EXPECT_EQ(CMNGLB.casewt, kSysmis);
  host::OBPEND(wa());
  EXPECT_EQ(count711(), 1);
  host::endCommand();
  EXPECT_TRUE(host::internalNotes().empty());
}

// Prepares CMNDIC/CMADIC for a new variable and adds it.
void addNewVariable(const char* name, int32_t width) {
  // Clears what an earlier call left in the shared block. Width 0 makes a numeric variable, any
  // other width a string.
  host::CMNDIC = host::CmnDic{};
  host::CMNDIC.width = width;
  host::CMNDIC.prtfmt = host::CMNDIC.wrtfmt = host::DIFENC(width ? 1 : 5, width ? width : 8, width ? 0 : 2);
  // The name field is 8 bytes, padded with blanks and without a terminator: "TAG" is followed by
  // five blanks. A name may therefore have at most 8 characters.
  std::memset(host::CMADIC.varname, ' ', 8);
  std::memcpy(host::CMADIC.varname, name, std::strlen(name));
  host::DICPUT(0, 0);
}

TEST_F(CasePassTest, WritingPassStoresNewValuesAndAnEarlyEndLeavesTheRestMissing) {
  makeFile({numeric("X")}, {{num(1)}, {num(2)}, {num(3)}});
  begin();
  // Announced before OBINIT, so that the two variables added afterwards find room and the case
  // buffer can stay where it is.
  CMNGLB.newvarmax = 2;
  host::OBINIT(wa());
  int32_t casepos = CMNGLB.casepos;
  addNewVariable("SCORE", 0);
  addNewVariable("TAG", 4);
  ASSERT_EQ(activeFile().dict.size(), 3);
  host::OBPINI(wa());
  for (int k = 1; k <= 2; ++k) {
    host::OBSERV(wa());
    ASSERT_FALSE(CMNGLB.eofflag || CMNGLB.grpbreak);
    // Checked for the second case too: the 10 written for the first must not carry over.
    EXPECT_EQ(slot(2), kSysmis) << "a new numeric slot starts missing";
    EXPECT_EQ(std::string(cell(3).c, 8), "        ") << "a new string slot starts blank";
    // casepos + 1 is the place of variable 2. Using the position saved before the variables were
    // added also shows that it is still valid.
    wa().f64(host::Idx8{casepos + 1}) = 10.0 * slot(1);
    std::memcpy(cell(3).c, "done    ", 8);
  }
  // No OBSERV follows the second case, so its values must be stored without one: row 1 is expected
  // to hold 20. The third case was never reached and keeps the starting values.
  host::OBPEND(wa());  // before the third case
  EXPECT_EQ(CMNGLB.casepos, casepos) << "the buffer does not move";
  host::endCommand();
  const auto& f = activeFile();
  ASSERT_EQ(f.rowWidth(), 3);
  EXPECT_EQ(f.row(0)[1].d, 10.0);
  EXPECT_EQ(f.row(1)[1].d, 20.0);
  EXPECT_EQ(f.row(2)[1].d, kSysmis);
  EXPECT_EQ(std::string(f.row(1)[2].c, 8), "done    ");
  EXPECT_EQ(std::string(f.row(2)[2].c, 8), "        ");
  // The next command's passes are no writing passes: the stored values are delivered as kept.
  begin();
  host::OBINIT(wa());
  host::OBPINI(wa());
  host::OBSERV(wa());
  EXPECT_EQ(slot(2), 10.0);
  host::OBPEND(wa());
}

TEST_F(CasePassTest, CommandEndEndsAnOpenPassAndStoresItsCase) {
  makeFile({numeric("X")}, {{num(1)}, {num(2)}});
  begin();
  CMNGLB.newvarmax = 1;
  addNewVariable("NEWV", 0);
  host::OBINIT(wa());
  host::OBPINI(wa());
  host::OBSERV(wa());
  // So far 7 stands only in the case buffer; the file gets it when the command ends.
  cell(2).d = 7.0;
  EXPECT_TRUE(host::casePassOpen());
  host::endCommand();
  EXPECT_FALSE(host::casePassOpen());
  EXPECT_EQ(activeFile().row(0)[1].d, 7.0);
  EXPECT_EQ(activeFile().row(1)[1].d, kSysmis);
#ifdef VELK_DEBUG
  // The note about an open pass is expected only in builds with VELK_DEBUG; storing the case is
  // checked in both.
  bool noted = false;
  for (const auto& n : host::internalNotes()) noted = noted || n.find("open case passes") != std::string::npos;
  EXPECT_TRUE(noted);
#endif
}

TEST_F(CasePassTest, ObpendWithoutPassDoesNothing) {
  makeFile({numeric("X")}, {{num(1)}});
  begin();
  host::OBPEND(wa());
  EXPECT_TRUE(host::internalNotes().empty());
  EXPECT_FALSE(host::casePassOpen());
}

TEST_F(CasePassTest, TimeProgramRunsOverTheCase) {
  // TIME X T_ Z W with Z = X * T_ and W = LN(T_); the file holds stale values in T_, Z, W.
  makeFile({numeric("TIME"), numeric("X"), numeric("T_"), numeric("Z"), numeric("W")},
           {{num(4), num(3), num(99), num(99), num(99)}});
  std::string error;
  int32_t column = 0;
  // Names are looked up in the dictionary, so the file must be made before the expressions are
  // compiled.
  auto z = host::Expression::compile("X * T_", activeFile().dict, error, column);
  auto w = host::Expression::compile("LN(T_)", activeFile().dict, error, column);
  ASSERT_TRUE(z && w) << error;
  host::timeProgram().tIndex = 3;
  // Each step pairs the index of the variable it sets with its expression: Z is 4, W is 5.
  host::timeProgram().steps = {{4, std::move(z)}, {5, std::move(w)}};
  begin();
  host::OBINIT(wa());
  host::OBPINI(wa());
  host::OBSERV(wa());
  // The stale 99s must not show: T_ and the variables computed from it are missing until T_ is set
  // and OBEXEC runs.
  EXPECT_EQ(slot(3), kSysmis);
  EXPECT_EQ(slot(4), kSysmis);
  EXPECT_EQ(slot(5), kSysmis);
  cell(3).d = 2.0;
  // With X = 3 and T_ = 2, Z becomes 6. The program works on the buffer, so it can run again for
  // another T_ without a new OBSERV.
  host::OBEXEC(wa(), wa(), wa(), 10);
  EXPECT_EQ(slot(4), 6.0);
  EXPECT_NEAR(slot(5), 0.69314718055994531, 1e-15);  // ln 2
  EXPECT_EQ(slot(1), 4.0) << "OBEXEC changes nothing else";
  cell(3).d = 0.0;  // LN(0) is a domain error
  host::OBEXEC(wa(), wa(), wa(), 10);
  EXPECT_EQ(slot(4), 0.0);
  // The failed logarithm must replace the value of the previous run, not leave it standing.
  EXPECT_EQ(slot(5), kSysmis);
  host::OBPEND(wa());
}

TEST_F(CasePassTest, ComparesCellsAsBytes) {
  EXPECT_TRUE(host::QOBEQL(str("ab"), str("ab")));
  EXPECT_FALSE(host::QOBEQL(str("ab"), str("abc")));
  EXPECT_LT(host::IOBCCP(str("ab"), str("ac")), 0);
  // As a signed char 0xe9 would be -23 and sort before 'z' (122); unsigned it is 233 and sorts
  // after.
  EXPECT_GT(host::IOBCCP(str("\xe9"), str("z")), 0) << "bytes compare unsigned";
  EXPECT_EQ(host::IOBCCP(str("x"), str("x")), 0);
  double a = 1.5, b = 1.5;
  EXPECT_TRUE(host::QOBEQL(a, b));
}

TEST_F(CasePassTest, GroupHeadingShowsValueAndLabel) {
  auto g = numeric("GROUP");
  host::LabelKey key;
  key.cell = num(1);
  g.valueLabels[key] = "first";
  auto s = string8("SITE", 4);
  makeFile({g, s}, {{num(1), str("north")}, {num(2), str("south")}});
  activeFile().splitVars = {1, 2};
  std::ostringstream sink;
  host::listing().setTextStream(&sink);
  host::listing().clearRecord();
  begin();
  host::OBINIT(wa());
  host::OBPINI(wa());
  host::OBSERV(wa());
  // The heading takes its values from the current group, so a case must have been delivered first.
  host::DPHEAD(wa());
  host::OBPEND(wa());
  // F8.2 shows 1 as "1.00"; the string shows its first 4 characters.
  std::vector<std::string> expected = {"GROUP = 1.00  first", "SITE = nort", ""};
  EXPECT_EQ(host::listing().record(), expected);
  // The listing keeps a pointer to sink, which is destroyed on return; it must be detached before
  // that.
  host::listing().setTextStream(nullptr);
}

TEST_F(CasePassTest, NoHeadingWithoutSplit) {
  makeFile({numeric("X")}, {{num(1)}});
  std::ostringstream sink;
  host::listing().setTextStream(&sink);
  host::listing().clearRecord();
  begin();
  host::DPHEAD(wa());
  // Without split variables not even the blank line that closes a heading may appear.
  EXPECT_TRUE(host::listing().record().empty());
  host::listing().setTextStream(nullptr);
}

TEST_F(CasePassTest, AMillionCasesPassQuickly) {
  constexpr int32_t kVars = 14;
  constexpr int64_t kCases = 1000000;
  std::vector<host::Variable> vars;
  for (int32_t v = 0; v < kVars; ++v) vars.push_back(numeric(("V" + std::to_string(v + 1)).c_str()));
  // Called without rows, this sets only the dictionary and the row width; the cells are filled
  // directly below.
  makeFile(vars, {});
  auto& cells = activeFile().cells();
  cells.resize(static_cast<size_t>(kVars * kCases));
  for (int64_t c = 0; c < kCases; ++c) {
    // Cells lie row by row, so variable v of case c, both from 0, is at c * 14 + v. Integer
    // division puts cases 0 to 999 in group 0 and the last thousand in group 999.
    cells[static_cast<size_t>(c * kVars)].d = static_cast<double>(c / 1000);  // 1000 groups
    cells[static_cast<size_t>(c * kVars + 1)].d = 1.0 + static_cast<double>(c % 3);  // weight
  }
  activeFile().splitVars = {1};
  activeFile().weightVar = 2;
  begin();
  host::OBINIT(wa());
  // Started after OBINIT, so that building the file does not count towards the pass.
  auto start = std::chrono::steady_clock::now();
  host::OBPINI(wa());
  int64_t delivered = 0, breaks = 0;
  double weightSum = 0.0;
  for (;;) {
    host::OBSERV(wa());
    if (CMNGLB.eofflag) break;
    if (CMNGLB.grpbreak) {
      ++breaks;
      continue;
    }
    ++delivered;
    weightSum += CMNGLB.casewt;
  }
  host::OBPEND(wa());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(delivered, kCases);
  EXPECT_EQ(breaks, 1000);
  // Sums of whole numbers this small are exact in a double, so plain equality is right.
  EXPECT_EQ(weightSum, 1999999.0);  // weights cycle 1, 2, 3: 333334 + 2*333333 + 3*333333
  RecordProperty("pass_seconds", std::to_string(seconds));
  std::printf("one pass over 1,000,000 cases x 14 variables: %.4f s\n", seconds);
  // Well under 0.1 s optimised; debug and sanitizer builds get room.
  EXPECT_LT(seconds, 2.0);
}

// A group handed out whole must be the cases OBSERV delivers one by one, with their weights,
// and the pass must go on from its break as though they had been delivered.
TEST_F(CasePassTest, GroupRowsAreTheCasesThePassDelivers) {
  struct RowsCase {
    const char* what;
    std::vector<int32_t> split;
    int32_t weight;
    std::vector<uint8_t> selected;  // empty: no selection
    std::vector<std::vector<Cell8>> rows;
  };
  // In the second row cases 1 and 4 form group 1 and case 6 group 2. In the third, cases 2 and 4
  // both have weight 0, but case 2 is not selected, so only case 4 concerns the weight warning.
  const std::vector<RowsCase> cases = {
      {"unsplit", {}, 0, {}, {{num(1), str("a"), num(1)}, {num(2), str("a"), num(1)}}},
      {"split runs with filtered cases inside and between them", {1}, 3, {},
       {{num(1), str("a"), num(2)}, {num(2), str("a"), num(0)}, {num(1), str("a"), num(M)},
        {num(1), str("a"), num(3)}, {num(2), str("a"), num(-1)}, {num(2), str("a"), num(1.5)},
        {num(3), str("a"), num(0)}}},
      {"a selection leaves cases out without a weight warning", {2}, 3, {1, 0, 1, 1, 0, 1},
       {{num(1), str("a"), num(1)}, {num(1), str("a"), num(0)}, {num(1), str("b"), num(4)},
        {num(1), str("a"), num(0)}, {num(1), str("a"), num(2)}, {num(1), str("a"), num(5)}}},
  };
  // "caseseq@grpno=weight" per case, "|grpno" per break, "E" at the end.
  auto pass = [&](bool takeGroups) {
    std::string out;
    host::OBPINI(wa());
    for (int guard = 0; guard < 100; ++guard) {
      host::OBSERV(wa());
      if (CMNGLB.eofflag) break;
      if (CMNGLB.grpbreak) {
        out += "|" + std::to_string(CMNGLB.grpno) + " ";
        continue;
      }
      if (!takeGroups) {
        out += std::to_string(CMNGLB.caseseq) + "@" + std::to_string(CMNGLB.grpno) + "=" +
               std::to_string(CMNGLB.casewt) + " ";
        continue;
      }
      host::GroupRows rows;
      EXPECT_TRUE(host::takeGroupRows(rows));
      EXPECT_EQ(rows.first, CMNGLB.caseseq - 1) << "the group starts at the buffer's case";
      // The range may contain rows the pass would not deliver; their weight is not above 0 and
      // they are left out. r + 1 turns the row into its caseseq.
      for (int64_t r = rows.first; r < rows.end; ++r)
        if (rows.weight(r) > 0.0)
          out += std::to_string(r + 1) + "@" + std::to_string(CMNGLB.grpno) + "=" +
                 std::to_string(rows.weight(r)) + " ";
    }
    host::OBPEND(wa());
    return out + "E";
  };
  for (const RowsCase& rc : cases) {
    SCOPED_TRACE(rc.what);
    std::string byCase;
    std::vector<std::string> byCaseMessages;
    // The case-by-case pass must come first: its listing and messages are what the group pass is
    // compared with.
    for (bool takeGroups : {false, true}) {
      SetUp();
      makeFile({numeric("G"), string8("H", 4), numeric("W")}, rc.rows);
      activeFile().splitVars = rc.split;
      activeFile().weightVar = rc.weight;
      if (!rc.selected.empty()) {
        activeFile().selection.condition = "G = 1";
        activeFile().selection.selected = rc.selected;
        // The count has to agree with the flags: 1, 0, 1, 1, 0, 1 gives 4.
        for (uint8_t f : rc.selected) activeFile().selection.count += f;
      }
      begin();
      host::OBINIT(wa());
      const std::string listing = pass(takeGroups);
      std::vector<std::string> messages;
      for (const auto& m : host::messageLog()) messages.push_back(m.text);
      if (!takeGroups) {
        byCase = listing;
        byCaseMessages = messages;
      } else {
        EXPECT_EQ(listing, byCase);
        EXPECT_EQ(messages, byCaseMessages) << "message 711 counts the same cases";
      }
      host::endCommand();
      EXPECT_TRUE(host::internalNotes().empty());
    }
  }
}

TEST_F(CasePassTest, GroupRowsAreRefusedWhereCasesMustComeThroughTheBuffer) {
  makeFile({numeric("X")}, {{num(1)}, {num(2)}});
  begin();
  // Room for a new variable does not yet make a writing pass; that takes a variable actually
  // added, as happens further down.
  CMNGLB.newvarmax = 1;
  host::OBINIT(wa());
  host::GroupRows rows;
  host::OBPINI(wa());
  EXPECT_FALSE(host::takeGroupRows(rows)) << "no case in the buffer yet";
  host::OBSERV(wa());
  host::OBPEND(wa());
  EXPECT_FALSE(host::takeGroupRows(rows)) << "no pass open";
  addNewVariable("NEWV", 0);
  host::OBPINI(wa());
  host::OBSERV(wa());
  EXPECT_FALSE(host::takeGroupRows(rows)) << "a writing pass";
  // A refused request must not move the pass: the next case is 2, not a break.
  host::OBSERV(wa());
  EXPECT_EQ(CMNGLB.caseseq, 2) << "the pass goes on case by case";
  host::OBPEND(wa());
  host::endCommand();
  // The index alone, without any steps, is enough for the refusal.
  host::timeProgram().tIndex = 1;  // T_ is delivered as missing, not as the file holds it
  begin();
  host::OBINIT(wa());
  host::OBPINI(wa());
  host::OBSERV(wa());
  EXPECT_FALSE(host::takeGroupRows(rows)) << "a pass with a time program";
  host::OBPEND(wa());
}

}  // namespace
