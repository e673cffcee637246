// The life of one command: whatever a procedure takes and forgets to give back is released by
// the host when the command ends, debug builds note each such leak, and the next command starts
// from a clean state.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/linebuffer.h"
#include "host/pool.h"
#include "host/session.h"
#include "host/tempmat.h"
#include "host/tokens.h"
#include "host/workarea.h"
#include "open_files.h"

namespace {

namespace fs = std::filesystem;
using host::CMNGLB;
using host::theWorkArea;

std::string unitFileName(int32_t unit) {
  host::FINFO2(unit, "        ");
  std::string name(host::CMNIO.iofname, sizeof host::CMNIO.iofname);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

int64_t liveBlocksAtAnyLevel() {
  int64_t n = 0;
  for (int32_t level = 1; level < host::kLevelCount; ++level) n += theWorkArea().liveBlocks(level);
  return n;
}

#ifdef VELK_DEBUG
bool notesMention(const std::string& what) {
  return std::any_of(host::internalNotes().begin(), host::internalNotes().end(),
                     [&](const std::string& note) { return note.find(what) != std::string::npos; });
}
#endif

class CommandLifeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::endCommand();
    host::activeFile().reset();
    host::clearMessageLog();
    host::clearInternalNotes();
    char pattern[] = "/tmp/velk-life-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    host::Variable x;
    x.name = "X";
    x.prtfmt = x.wrtfmt = host::DIFENC(5, 8, 2);
    host::activeFile().dict.add(x);
    host::activeFile().setRowWidth(1);
    for (double v : {1.0, 2.0, 3.0}) {
      host::Cell8 c{};
      c.d = v;
      host::activeFile().appendRow(&c);
    }
  }
  void TearDown() override {
    host::endCommand();
    host::activeFile().reset();
    host::clearMessageLog();
    host::clearInternalNotes();
    fs::remove_all(dir_);
  }
  void begin(const std::string& text) {
    host::CommandContext ctx;
    ctx.name = "FAKE";
    ctx.lines.push_back({text, 1});
    host::beginCommand(std::move(ctx));
  }

  // What the fake procedure took, so the test can look for it afterwards.
  struct Taken {
    std::string scratchPath, workPath;
    int32_t poolIndex = 0, memoryIndex = 0, matrix = 0, stream = 0;
    int32_t casepos = 0;
  };

  // A procedure that takes one of everything the host hands out and returns without giving
  // any of it back (as one that stops at an error would).
  Taken runLeakyProcedure() {
    host::WorkArea& wa = theWorkArea();
    Taken t;
    int32_t status = -1;
    host::SSTACK(wa, t.stream, true, status);
    EXPECT_EQ(status, 0);
    host::SSNXT1(wa, t.stream);  // the command word
    host::SSNXT1(wa, t.stream);  // the file specification

    host::SPLINI(wa);
    host::SPLGTB(wa, 3, t.poolIndex, 4, 10, 8);
    int32_t obtained = 0;
    host::GETMEM(t.memoryIndex, 8, 5, 8, obtained, wa);
    EXPECT_NE(t.poolIndex, 0);
    EXPECT_EQ(obtained, 5);

    CMNGLB.newvarmax = 1;
    host::OBINIT(wa);
    t.casepos = CMNGLB.casepos;
    host::OBPINI(wa);
    host::OBSERV(wa);  // a case is delivered and the pass is left open
    EXPECT_FALSE(CMNGLB.eofflag);
    EXPECT_TRUE(host::casePassOpen());

    host::TMOPEN(wa);
    t.matrix = host::TMNEWT(wa, wa, 1, 1);
    bool isNew = false;
    double key = 4.0;
    EXPECT_NE(host::TMGETV(wa, wa, t.matrix, key, isNew).v, 0);
    EXPECT_NE(host::TMPOIN(wa, t.matrix).v, 0);

    host::WOPEN2(CMNGLB.seqfcb);
    double value = 1.5;
    host::FBWRIT(CMNGLB.seqfcb, &value, 1, 8, false);
    t.scratchPath = unitFileName(CMNGLB.seqfcb);

    host::CMNIO.ciomod = 4;
    host::CMNIO.ciorecl = 64;
    host::FOPEN2(CMNGLB.iodawk, 4, status);
    EXPECT_EQ(status, 0);
    t.workPath = unitFileName(CMNGLB.iodawk);

    int32_t unit = 0;
    host::FILREF(wa, t.stream, unit, 2, 0, 9, status);
    EXPECT_EQ(status, 0);
    host::CMNIO.ciomod = 2;
    host::FOPEN2(unit, 2, status);
    EXPECT_EQ(status, 0);
    host::SVDIC(unit, false, true, false);

    int32_t fileDictionary = 0;
    host::DICRDI(fileDictionary);
    int32_t variable = 1;
    host::DICRDA(fileDictionary, &variable, 1, 1);
    host::CMNDIC.dicsel = fileDictionary;

    EXPECT_NE(velktest::openFileOnceNamed(t.scratchPath), "");
    EXPECT_NE(velktest::openFileOnceNamed(t.workPath), "");
    EXPECT_GT(liveBlocksAtAnyLevel(), 0);
    return t;
  }
  fs::path dir_;
};

TEST_F(CommandLifeTest, EndOfCommandReleasesWhatTheProcedureLeft) {
  const fs::path target = dir_ / "out.vsf";
  begin("FAKE '" + target.string() + "'");
  Taken t = runLeakyProcedure();
  host::endCommand();

  EXPECT_EQ(liveBlocksAtAnyLevel(), 0);  // pool levels, host memory, case buffer, matrix rows
  EXPECT_FALSE(host::casePassOpen());
  EXPECT_EQ(CMNGLB.casepos, 0);
  EXPECT_EQ(velktest::openFileOnceNamed(t.scratchPath), "");
  EXPECT_EQ(velktest::openFileOnceNamed(t.workPath), "");
  EXPECT_TRUE(fs::is_empty(dir_));  // the output unit was abandoned: no target, no temporary
  // The delivered case went back to the active file unchanged when the pass was ended.
  ASSERT_EQ(host::activeFile().caseCount(), 3);
  EXPECT_EQ(host::activeFile().row(0)[0].d, 1.0);
  for (const auto& m : host::messageLog()) ADD_FAILURE() << "unexpected message " << m.number;
}

#ifdef VELK_DEBUG
TEST_F(CommandLifeTest, DebugBuildsNoteEveryLeak) {
  begin("FAKE '" + (dir_ / "out.vsf").string() + "'");
  runLeakyProcedure();
  host::clearInternalNotes();
  host::endCommand();
  // Each family that had to release something says so; a scratch file may rightly stay open
  // to the end of its command and is not a leak.
  for (const char* what : {"pool and host-memory blocks", "open case passes", "temporary matrices",
                           "token streams", "direct-access files", "output units",
                           "file dictionaries"})
    EXPECT_TRUE(notesMention(what)) << what;
  EXPECT_FALSE(notesMention("scratch files"));
}
#endif

TEST_F(CommandLifeTest, NextCommandStartsClean) {
  begin("FAKE '" + (dir_ / "out.vsf").string() + "'");
  runLeakyProcedure();
  host::endCommand();
  host::clearInternalNotes();

  begin("FAKE '" + (dir_ / "again.vsf").string() + "'");
  EXPECT_FALSE(CMNGLB.errflag);
  EXPECT_FALSE(CMNGLB.eofflag);
  EXPECT_FALSE(CMNGLB.grpbreak);
  EXPECT_EQ(host::CMNDIC.dicsel, 0);
  EXPECT_EQ(host::CMNIO.ciomod, 0);
  EXPECT_NE(CMNGLB.seqfcb, 0);
  EXPECT_NE(CMNGLB.iodawk, 0);
  // The whole round works again, with nothing of the first command in the way.
  EXPECT_TRUE(host::internalNotes().empty());  // SPLINI found the pool levels empty
  runLeakyProcedure();
  host::endCommand();
  EXPECT_EQ(liveBlocksAtAnyLevel(), 0);
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
