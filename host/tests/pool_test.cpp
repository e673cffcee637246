// Pool levels and host memory: block sizes by unit and element size, refusals that leave
// nothing allocated, releases by block and by level, misuse notes, the command-end release,
// and the workspace announcements.
#include "host/pool.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <sstream>
#include <string>

#include "host/listing.h"
#include "host/session.h"
#include "host/tempmat.h"
#include "host/workarea.h"

namespace {

using host::Idx4;
using host::Idx8;

// Misuse is recorded in debug builds only.
constexpr int32_t misuseNotes(int32_t n) {
#ifdef VELK_DEBUG
  return n;
#else
  // Keeps the parameter in use while the expected count becomes 0.
  return n * 0;
#endif
}

// Each test starts with the pool levels empty. SPLFRA does not touch host memory, so the blocks
// and slots in use are recorded at the start and tests compare against those figures instead of
// zero.
class PoolTest : public ::testing::Test {
 protected:
  host::WorkArea& wa = host::theWorkArea();
  void SetUp() override {
    host::SPLFRA(wa);
    host::clearInternalNotes();
    hostBlocks = wa.liveBlocks(host::kLevelHostMemory);
    used = wa.usedSlots();
  }
  void TearDown() override {
    host::test::clearAllocationFaults();
    host::SPLFRA(wa);
  }
  // The block an index in the given unit names.
  const host::BlockInfo* block(int32_t index, int32_t unit) {
    // A unit of 8 means the index already counts slots; a 4-byte index has to be converted before
    // the lookup.
    return wa.blockAt(unit == 8 ? Idx8{index} : host::to8(Idx4{index}));
  }
  int32_t notes952() {
    int32_t n = 0;
    // rfind with position 0 matches only at the start of the note, so a 952: further inside one is
    // not counted.
    for (const auto& s : host::internalNotes()) n += s.rfind("952:", 0) == 0;
    return n;
  }
  int64_t hostBlocks = 0;
  int64_t used = 0;
};

TEST_F(PoolTest, BlockSizeDependsOnCountAndSizeNotOnUnit) {
  struct Case {
    int32_t unit, count, size;
    // For example 3 elements of 4 bytes make 12 bytes and so 2 slots, under either unit. A count
    // of 0 still takes 1 slot.
    int64_t slots;  // ceil(count * size / 8), at least one
  };
  const std::array<Case, 7> cases{{{4, 3, 4, 2},  // 12 bytes
                                   {8, 3, 4, 2},
                                   {4, 3, 8, 3},  // 8-byte elements held by a 4-byte index
                                   {8, 5, 8, 5},
                                   {4, 0, 4, 1},
                                   {8, 0, 8, 1},
                                   {4, 1, 4, 1}}};
  for (const Case& c : cases) {
    int32_t index = -1;
    host::SPLGTB(wa, 3, index, c.unit, c.count, c.size);
    ASSERT_NE(index, 0);
    if (c.unit == 4) {
      // Slot s begins at 4-byte cell 2s - 1, which is odd for every s.
      EXPECT_EQ(index % 2, 1) << "a 4-byte index of a block is odd";
    }
    const host::BlockInfo* b = block(index, c.unit);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->slots, c.slots) << c.unit << " " << c.count << " " << c.size;
    EXPECT_EQ(b->level, 3);
  }
  EXPECT_EQ(notes952(), 0);
}

// Each empty request still gets a block of its own, because index 0 is kept for refusals. The
// count obtained is nevertheless 0, and FREMEM must be given that same count.
TEST_F(PoolTest, ZeroElementBlocksAreDistinctAndNonzero) {
  int32_t a = 0, b = 0, c = 0;
  host::SPLGTB(wa, 1, a, 4, 0, 4);
  host::SPLGTB(wa, 1, b, 4, 0, 4);
  int32_t obtained = -1;
  host::GETMEM(c, 8, 0, 8, obtained, wa);
  EXPECT_NE(a, 0);
  EXPECT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_NE(c, 0);
  EXPECT_EQ(obtained, 0);
  host::FREMEM(c, 8, 8, 0, wa);
  EXPECT_EQ(notes952(), 0);
}

TEST_F(PoolTest, IndexUnitsAddressTheSameMemory) {
  int32_t i4 = 0, i8 = 0;
  host::SPLGTB(wa, 2, i4, 4, 4, 8);  // four doubles, addressed in 4-byte cells
  host::SPLGTB(wa, 2, i8, 8, 6, 4);  // six integers, addressed in slots
  // Three doubles take six 4-byte cells. If i4 were 5, the block would start at slot 3; cell 11
  // then converts to slot 6, which is 3 + 3.
  wa.f64(Idx4{i4 + 6}) = 2.5;        // the fourth double
  EXPECT_EQ(wa.f64(Idx8{(i4 + 1) / 2 + 3}), 2.5);
  wa.i32(host::to4(Idx8{i8})) = 9;
  EXPECT_EQ(wa.cell(Idx8{i8}).i[0], 9);
}

TEST_F(PoolTest, RefusedRequestsReturnZeroAndAllocateNothing) {
  // Leaves room for 64 more slots, while the requests below need 500 or 1000.
  host::test::setCapacityLimit(wa.usedSlots() + 64);
  int32_t index = -1, obtained = -1;
  host::SPLGTB(wa, 1, index, 8, 1000, 8);
  EXPECT_EQ(index, 0);
  host::GETMEM(index, 4, 1000, 8, obtained, wa);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(obtained, 0);
  // QNOMEM answers true when the memory was refused and also sets the index to 0.
  EXPECT_TRUE(host::QNOMEM(wa, index, 4, 4, 1000));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(wa.usedSlots(), used);
  EXPECT_EQ(wa.liveBlocks(1), 0);
  EXPECT_EQ(wa.liveBlocks(host::kLevelHostMemory), hostBlocks);

  host::test::clearAllocationFaults();
  host::test::failRequest(2);  // every allocating service counts as one request
  // This is the first request and succeeds; the SPLGTB below is the second and is the one refused.
  EXPECT_FALSE(host::QNOMEM(wa, index, 4, 4, 10));
  EXPECT_NE(index, 0);
  int32_t refused = -1;
  host::SPLGTB(wa, 1, refused, 4, 10, 4);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(wa.liveBlocks(1), 0);
  host::FREMEM(index, 4, 4, 10, wa);
  EXPECT_EQ(wa.usedSlots(), used);
  EXPECT_EQ(notes952(), 0) << "refusals are the caller's to report";
}

TEST_F(PoolTest, ReleasingOneLevelKeepsTheInterleavedOthers) {
  // Taken in the order a procedure might: level 4 and 6 live while 2 comes and goes.
  std::array<int32_t, 6> idx{};
  const std::array<int32_t, 6> levels{4, 2, 6, 2, 4, 6};
  for (size_t k = 0; k < idx.size(); ++k) {
    host::SPLGTB(wa, levels[k], idx[k], 8, 2, 8);
    // Marks each block with its number, so a release that disturbed a neighbour would show in the
    // values read back.
    wa.f64(Idx8{idx[k]}) = double(k);
  }
  host::SPLFRE(wa, 2);
  EXPECT_EQ(wa.liveBlocks(2), 0);
  EXPECT_EQ(wa.liveBlocks(4), 2);
  EXPECT_EQ(wa.liveBlocks(6), 2);
  for (size_t k : {0u, 2u, 4u, 5u}) EXPECT_EQ(wa.f64(Idx8{idx[k]}), double(k));

  // Releases one of the two level 4 blocks by its index; the other, idx[4], stays.
  host::SPLFRB(wa, 4, idx[0], 8);
  EXPECT_EQ(wa.liveBlocks(4), 1);
  EXPECT_EQ(notes952(), 0);
}

// Level 11 is released with the rest of the pool, but a GETMEM block lives until FREMEM gives it
// back.
TEST_F(PoolTest, SplfraReleasesPoolLevelsButNotHostMemory) {
  int32_t p = 0, m = 0, obtained = 0;
  host::SPLGTB(wa, 11, p, 4, 3, 4);
  host::GETMEM(m, 4, 3, 4, obtained, wa);
  ASSERT_EQ(obtained, 3);
  host::SPLFRA(wa);
  EXPECT_EQ(wa.liveBlocks(11), 0);
  EXPECT_EQ(wa.liveBlocks(host::kLevelHostMemory), hostBlocks + 1);
  host::FREMEM(m, 4, 4, obtained, wa);
  EXPECT_EQ(wa.liveBlocks(host::kLevelHostMemory), hostBlocks);
}

TEST_F(PoolTest, MisuseIsNotedAndLeavesBlocksAlone) {
  int32_t p = 0, m = 0, obtained = 0, bad = -1;
  host::SPLGTB(wa, 5, p, 4, 4, 4);
  host::GETMEM(m, 8, 4, 8, obtained, wa);
  using host::WorkArea;
  struct Step {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers and receive the work
    // area and both indexes as arguments.
    void (*run)(WorkArea&, int32_t p, int32_t m);
  };
  // The two blocks p (pool level 5) and m (host memory) stay alive through all six steps, since
  // each misuse must be refused without releasing anything.
  const std::array<Step, 6> misuse{{
      {"SPLFRB at another level",
       [](WorkArea& w, int32_t p, int32_t) { host::SPLFRB(w, 6, p, 4); }},
      {"SPLFRB, wrong unit", [](WorkArea& w, int32_t p, int32_t) { host::SPLFRB(w, 5, p + 1, 4); }},
      {"SPLFRB of a host block", [](WorkArea& w, int32_t, int32_t m) { host::SPLFRB(w, 5, m, 8); }},
      {"FREMEM of a pool block",
       [](WorkArea& w, int32_t p, int32_t) { host::FREMEM(p, 4, 4, 4, w); }},
      {"FREMEM of nothing",
       [](WorkArea& w, int32_t, int32_t m) { host::FREMEM(m + 50, 8, 8, 4, w); }},
      {"SPLFRE, no pool level", [](WorkArea& w, int32_t, int32_t) { host::SPLFRE(w, 12); }},
  }};
  for (const Step& s : misuse) {
    // Cleared for every step, so that each misuse is shown to leave exactly one note.
    host::clearInternalNotes();
    s.run(wa, p, m);
    EXPECT_EQ(notes952(), misuseNotes(1)) << s.what;
    EXPECT_NE(block(p, 4), nullptr) << s.what;
    EXPECT_NE(block(m, 8), nullptr) << s.what;
  }
  host::clearInternalNotes();
  // A level beyond 11, a unit other than 4 or 8 and a negative count are each refused with index 0
  // and one note, three in all.
  host::SPLGTB(wa, 12, bad, 4, 1, 4);
  EXPECT_EQ(bad, 0);
  host::SPLGTB(wa, 1, bad, 2, 1, 4);
  EXPECT_EQ(bad, 0);
  host::SPLGTB(wa, 1, bad, 4, -1, 4);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(notes952(), misuseNotes(3));

  host::clearInternalNotes();
  host::SPLFRB(wa, 5, 0, 4);  // index 0 is ignored quietly
  host::FREMEM(0, 4, 4, 4, wa);
  EXPECT_EQ(notes952(), 0);
  // The block was taken with 4 elements and is given back as 5. The mismatch is noted, yet the
  // block goes.
  host::FREMEM(m, 8, 8, 5, wa);  // released, but the count is not the taking call's
  EXPECT_EQ(notes952(), misuseNotes(1));
  EXPECT_EQ(block(m, 8), nullptr);
}

// With every level empty SPLINI is silent; a block still held at level 7 makes it leave one note.
TEST_F(PoolTest, SpliniNotesLevelsStillHeld) {
  host::SPLINI(wa);
  EXPECT_EQ(notes952(), 0);
  int32_t p = 0;
  host::SPLGTB(wa, 7, p, 4, 1, 4);
  host::SPLINI(wa);
  EXPECT_EQ(notes952(), misuseNotes(1));
}

TEST_F(PoolTest, FrememGivesBackAReadingPositionVector) {
  host::TMOPEN(wa);
  int32_t m = host::TMNEWT(wa, wa, 1, 1);
  ASSERT_NE(m, 0);
  bool isNew = false;
  for (double key : {3.0, 1.0, 2.0}) ASSERT_NE(host::TMGETV(wa, wa, m, key, isNew).v, 0);
  // Counted after the three keys are in, so blocks taken while adding them do not enter into the
  // comparison.
  int64_t before = wa.liveBlocks(host::kLevelHostMemory);
  Idx4 vector = host::TMPOIN(wa, m);
  ASSERT_NE(vector.v, 0);
  EXPECT_EQ(wa.liveBlocks(host::kLevelHostMemory), before + 1);
  // The vector has one entry for each of the three keys, so 3 is the count to give back.
  host::FREMEM(vector.v, 4, 4, 3, wa);
  EXPECT_EQ(wa.liveBlocks(host::kLevelHostMemory), before);
  host::TMFREE(wa, wa, m);
  host::TMCLOS(wa);
  EXPECT_EQ(notes952(), 0);
}

TEST_F(PoolTest, CommandEndReleasesWhatTheCommandLeft) {
  host::CommandContext ctx;
  ctx.name = "POOLTEST";
  host::beginCommand(ctx);
  // Drops anything noted while the command began, so the search below sees only what came later.
  host::clearInternalNotes();
  int32_t a = 0, b = 0, m = 0, obtained = 0;
  host::SPLGTB(wa, 1, a, 4, 2, 4);
  host::SPLGTB(wa, 9, b, 8, 2, 8);
  host::GETMEM(m, 4, 2, 4, obtained, wa);
  // The fourth block, at the case level. With two pool blocks and one from GETMEM it makes up the
  // 4 that the note at the command's end reports.
  ASSERT_NE(wa.allocate(4, host::kLevelCase, "test").v, 0);
  host::endCommand();
  EXPECT_EQ(wa.liveBlocks(1), 0);
  EXPECT_EQ(wa.liveBlocks(9), 0);
  // Unlike SPLFRA, the end of a command releases host memory too.
  EXPECT_EQ(wa.liveBlocks(host::kLevelHostMemory), 0);
  EXPECT_EQ(wa.liveBlocks(host::kLevelCase), 0);
  bool leakNoted = false;
  for (const auto& s : host::internalNotes())
    leakNoted |= s.find("left 4 pool and host-memory blocks") != std::string::npos;
#ifdef VELK_DEBUG
  EXPECT_TRUE(leakNoted);
#endif
}

TEST(Memalu, RoundsUpToSlotsAndSaturates) {
  struct Case {
    int32_t count, size, bytes;
  };
  // Worked by hand: count * size rounded up to a multiple of 8.
  const std::array<Case, 8> cases{{{0, 4, 0},
                                   {1, 4, 8},
                                   {2, 4, 8},
                                   {3, 4, 16},
                                   {3, 8, 24},
                                   {-5, 8, 0},
                                   {INT32_MAX, 8, INT32_MAX},
                                   {268435455, 8, 2147483640}}};
  // A negative count gives 0, and a product too large for 32 bits gives INT32_MAX. 268435455 * 8 =
  // 2147483640 is the last product of size 8 that still fits; one element more would reach
  // 2147483648.
  for (const Case& c : cases) EXPECT_EQ(host::MEMALU(c.count, c.size), c.bytes) << c.count;
  // A sum of saturated sizes, made in 64 bits as callers do, exceeds any workspace.
  EXPECT_GT(int64_t(host::MEMALU(INT32_MAX, 4)) * 2, int64_t(INT32_MAX));
}

TEST(Mempsb, RecordsAndPrintsOnlyWhenAsked) {
  std::ostringstream out;
  host::listing().setTextStream(&out);
  host::listing().clearRecord();
  std::array<char, 256> line{};
  host::settings().showWorkspace = false;
  // The third argument is the length of the name. The size is remembered even while showing is
  // off, and only the listing line depends on the setting.
  host::MEMPSB(line, "LOGLINEAR", 9, 4096);
  EXPECT_EQ(host::announcedWorkspace(), 4096);
  EXPECT_TRUE(host::listing().record().empty());
  host::settings().showWorkspace = true;
  // The length of 13 takes in two trailing blanks, which the printed line drops.
  host::MEMPSB(line, "HILOGLINEAR  ", 13, 123456);
  host::settings().showWorkspace = false;
  EXPECT_EQ(host::announcedWorkspace(), 123456);
  ASSERT_FALSE(host::listing().record().empty());
  EXPECT_EQ(host::listing().record().back(), "HILOGLINEAR announces a workspace of 123456 bytes");
  host::listing().clearRecord();
  // Detaches the listing from out, which is a local stream and ends with this test.
  host::listing().setTextStream(nullptr);
}

}  // namespace
