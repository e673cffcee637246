// Settings, the start of a command and the layout of the shared blocks where procedures read
// them by position.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstddef>
#include <cstring>

#include "host/blocks.h"
#include "host/pool.h"
#include "host/session.h"
#include "host/workarea.h"

namespace {

using host::CMNGLB;

TEST(Settings, DefaultsAreThoseOfAFreshProgram) {
  const host::Settings s;
  EXPECT_EQ(s.pageWidth, 80);
  EXPECT_EQ(s.pageLength, host::kPagingOff);  // paging only when asked
  EXPECT_FALSE(s.userMissingInclude);
  // The cast comes before the shift because 4 << 30 is 4294967296, which a 32-bit int cannot hold.
  EXPECT_EQ(s.workspaceBytes, int64_t(4) << 30);
  EXPECT_TRUE(s.chartDir.empty());
  EXPECT_TRUE(s.characterPlots);
  EXPECT_TRUE(s.htmlPath.empty());
  EXPECT_FALSE(s.showWorkspace);
  EXPECT_EQ(s.maxCategories, 200);
  EXPECT_FALSE(s.syntaxCheckOnly);
  EXPECT_TRUE(s.printback);
}

// Settings, the current command and the internal notes are shared by the whole process, so the
// fixture saves and restores the settings and clears the rest on both sides of a test.
class CommandStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs even when no command is open, as before the first test. Ending a command left over
    // comes before the settings are saved.
    host::endCommand();
    saved_ = host::settings();
    host::clearInternalNotes();
  }
  void TearDown() override {
    host::endCommand();
    host::settings() = saved_;
    host::clearInternalNotes();
  }
  // Starts the smallest command that will do: a name and one source line. The caller ends it, or
  // TearDown does.
  static void begin() {
    host::CommandContext ctx;
    ctx.name = "DEMO";
    ctx.lines.push_back({"DEMO", 1});
    host::beginCommand(std::move(ctx));
  }
  host::Settings saved_;
};

TEST_F(CommandStartTest, PerCommandStateIsResetFromTheSettings) {
  // Both values are tried, since a start that set norun and usermis to a constant would pass with
  // one of them. The stale flags and counts are planted before each start, or their reset would
  // prove nothing.
  for (bool on : {true, false}) {
    host::settings().syntaxCheckOnly = on;
    host::settings().userMissingInclude = on;
    CMNGLB.errflag = CMNGLB.eofflag = CMNGLB.grpbreak = true;
    CMNGLB.newvarmax = 7;
    host::CMNDIC.dicsel = 3;
    begin();
    EXPECT_FALSE(CMNGLB.errflag);
    EXPECT_FALSE(CMNGLB.eofflag);
    EXPECT_FALSE(CMNGLB.grpbreak);
    EXPECT_EQ(bool(CMNGLB.norun), on);
    EXPECT_EQ(bool(CMNGLB.usermis), on);
    EXPECT_EQ(CMNGLB.newvarmax, 0);
    EXPECT_EQ(host::CMNDIC.dicsel, 0);
    EXPECT_EQ(host::currentCommand().name, "DEMO");
    host::endCommand();
  }
}

// Units are compared between two commands in turn: the second start must hand out new numbers even
// though the first command has already ended.
TEST_F(CommandStartTest, EveryCommandGetsPositiveDistinctFileUnits) {
  begin();
  const int32_t work = CMNGLB.iodawk, scratch = CMNGLB.seqfcb;
  EXPECT_GT(work, 0);
  EXPECT_GT(scratch, 0);
  EXPECT_NE(work, scratch);
  host::endCommand();
  begin();
  EXPECT_NE(CMNGLB.iodawk, work);
  EXPECT_NE(CMNGLB.seqfcb, scratch);
}

#ifdef VELK_DEBUG
TEST_F(CommandStartTest, BlocksTakenOutsideACommandAreNotedAtTheNextStart) {
  host::WorkArea& wa = host::theWorkArea();
  int32_t index = 0, obtained = 0;
  host::GETMEM(index, 8, 4, 8, obtained, wa);
  // Without a block there would be nothing to report, and the checks on the note below would fail
  // for the wrong reason.
  ASSERT_NE(index, 0);
  begin();
  ASSERT_EQ(host::internalNotes().size(), 1u);
  EXPECT_NE(host::internalNotes()[0].find("before the command began"), std::string::npos);
  // The block is given back and the first note cleared, so that anything found after the second
  // start comes from that start alone.
  host::FREMEM(index, 8, 8, 4, wa);
  host::endCommand();
  host::clearInternalNotes();
  begin();  // a clean start says nothing
  EXPECT_TRUE(host::internalNotes().empty());
}
#endif

// Procedures read some blocks by position: the fourth double of the machine constants, the
// cells after the count of the I/O block, the three doubles that open the dictionary entry and
// the field after its write format.
TEST(SharedBlocks, FieldsStandWhereProceduresReadThem) {
  // The block is read as a plain array of doubles, so a field inserted or moved ahead of these
  // shifts the values and fails here.
  const double* mch = reinterpret_cast<const double*>(&host::CMNMCH);
  EXPECT_EQ(mch[0], -DBL_MAX);
  EXPECT_EQ(mch[1], DBL_MAX);
  EXPECT_EQ(mch[2], DBL_MIN);
  EXPECT_EQ(mch[3], DBL_EPSILON);
  EXPECT_EQ(mch[5], -1.0e300);
  EXPECT_EQ(mch[6], 1.0e300);

  const int32_t* io = reinterpret_cast<const int32_t*>(&host::CMNIO);
  EXPECT_EQ(io[0], 2);
  EXPECT_EQ(offsetof(host::CmnIo, ciomod), 4u);
  EXPECT_EQ(offsetof(host::CmnIo, ciorecl), 8u);

  EXPECT_EQ(offsetof(host::CmnDic, dmiss), 0u);
  // Three doubles of 8 bytes come first, so width must begin at byte 24 with no padding or new
  // field between.
  EXPECT_EQ(offsetof(host::CmnDic, width), 3 * sizeof(double));
  EXPECT_EQ(offsetof(host::CmnDic, missty), offsetof(host::CmnDic, wrtfmt) + sizeof(int32_t));

  char decimalPoint = 0;
  // Copies the first byte in memory, whatever the other bytes of the cell hold.
  std::memcpy(&decimalPoint, &host::CMNLOC.cells[0], 1);
  EXPECT_EQ(decimalPoint, '.');
  EXPECT_EQ(host::CMNLOC.cells[1], 0);
  EXPECT_EQ(host::CMNLOC.cells[2], 44);

  // The length is given, so the comparison takes exactly 11 characters and needs no terminator
  // after them.
  EXPECT_EQ(std::string(host::CMNBOX.ch, 11), "-|+++++++++");
  EXPECT_EQ(CMNGLB.sysmis, -DBL_MAX);
  EXPECT_EQ(CMNGLB.sysmis4, -FLT_MAX);
  EXPECT_EQ(CMNGLB.listunit, 1);
}

}  // namespace
