// The work area's allocator: zero-filled distinct blocks, reuse of freed space, refusals that
// leave nothing behind, level releases, and the debug checks that catch misuse of memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/parallel.h"
#include "host/session.h"
#include "host/workarea.h"

namespace {

using host::Idx4;
using host::Idx8;
using host::WorkArea;

class WorkAreaTest : public ::testing::Test {
 protected:
  WorkArea wa{1 << 16};
  void SetUp() override { host::clearInternalNotes(); }
  void TearDown() override { host::test::clearAllocationFaults(); }
  Idx8 take(int64_t slots, int32_t level = 1) { return wa.allocate(slots, level, "test"); }
};

TEST_F(WorkAreaTest, ZeroSlotRequestsGetDistinctUsableBlocks) {
  std::vector<int32_t> starts;
  for (int k = 0; k < 5; ++k) {
    Idx8 b = take(0);
    ASSERT_NE(b.v, 0);
    EXPECT_NE(b.v, 1) << "slot 1 is reserved";
    ASSERT_NE(wa.blockAt(b), nullptr);
    EXPECT_EQ(wa.blockAt(b)->slots, 1);
    wa.f64(b) = 1.5;  // one slot is valid memory
    for (int32_t s : starts) EXPECT_NE(s, b.v);
    starts.push_back(b.v);
  }
}

TEST_F(WorkAreaTest, NewBlocksAreZeroedAlsoWhereFreedDataLay) {
  // A block freed in the middle (reused by first fit) and one freed at the top (the top comes
  // down and the space is handed out again) must both come back as zeros.
  Idx8 low = take(8);
  Idx8 mid = take(8);
  Idx8 high = take(8);
  for (Idx8 b : {low, mid, high})
    for (int32_t k = 0; k < 8; ++k) wa.f64(Idx8{b.v + k}) = 42.0;
  ASSERT_TRUE(wa.release(mid, 1, "test"));
  ASSERT_TRUE(wa.release(high, 1, "test"));
  Idx8 again = take(16);
  ASSERT_EQ(again.v, mid.v) << "the freed runs coalesce and are reused first";
  for (int32_t k = 0; k < 16; ++k) EXPECT_EQ(wa.f64(Idx8{again.v + k}), 0.0) << k;
}

TEST(WorkAreaLargeBlocks, ClearedByAnyNumberOfThreads) {
  // Blocks of several large pages are cleared and first touched in parallel: freed data
  // under part of a new block, fresh pages above it, and an edge that is neither chunk- nor
  // page-aligned must all read as zeros.
  for (int32_t threads : {1, 3, 8}) {
    host::setWorkerThreads(threads);
    WorkArea wa{int64_t(1) << 23};
    const int64_t big = (int64_t(5) << 18) + 77;  // 10 MiB and a bit
    Idx8 first = wa.allocate(big, 1, "test");
    ASSERT_NE(first.v, 0);
    std::fill_n(&wa.f64(first), big, 42.0);
    ASSERT_TRUE(wa.release(first, 1, "test"));
    Idx8 again = wa.allocate(2 * big, 1, "test");
    ASSERT_EQ(again.v, first.v);
    const double* d = &wa.f64(again);
    EXPECT_EQ(std::count(d, d + 2 * big, 0.0), 2 * big) << threads << " threads";
  }
  host::setWorkerThreads(0);
}

TEST_F(WorkAreaTest, CoalescedNeighboursServeALargerRequest) {
  Idx8 a = take(10);
  Idx8 b = take(10);
  Idx8 keep = take(10);  // keeps the freed run below the top
  ASSERT_TRUE(wa.release(a, 1, "test"));
  ASSERT_TRUE(wa.release(b, 1, "test"));
  Idx8 big = take(20);
  EXPECT_EQ(big.v, a.v);
  EXPECT_LT(big.v, keep.v);
}

TEST_F(WorkAreaTest, CapacityLimitRefusesAndLeavesNothing) {
  take(10);
  int64_t used = wa.usedSlots();
  host::test::setCapacityLimit(100);
  EXPECT_EQ(take(200).v, 0);
  EXPECT_EQ(take(200, host::kLevelHostMemory).v, 0);
  EXPECT_EQ(wa.usedSlots(), used);
  EXPECT_EQ(wa.liveBlocks(1), 1);
  EXPECT_EQ(wa.liveBlocks(host::kLevelHostMemory), 0);
  EXPECT_NE(take(20).v, 0) << "what fits under the limit is still granted";
}

TEST_F(WorkAreaTest, FailRequestRefusesExactlyTheNthRequest) {
  host::test::failRequest(3);
  EXPECT_NE(take(1).v, 0);
  EXPECT_NE(take(1).v, 0);
  int64_t used = wa.usedSlots();
  EXPECT_EQ(take(1).v, 0);
  EXPECT_EQ(wa.usedSlots(), used);
  EXPECT_NE(take(1).v, 0) << "only one request is refused";
}

TEST_F(WorkAreaTest, RequestsBeyondTheBufferAreRefused) {
  EXPECT_EQ(take(wa.capacitySlots()).v, 0);
  EXPECT_EQ(take(-1).v, 0);
  EXPECT_EQ(take(1, 0).v, 0);
  EXPECT_EQ(take(1, host::kLevelCount).v, 0);
  EXPECT_EQ(wa.usedSlots(), 0);
}

TEST_F(WorkAreaTest, ReleasingALevelKeepsInterleavedLevels) {
  std::vector<Idx8> two, three;
  for (int k = 0; k < 4; ++k) {
    two.push_back(take(3, 2));
    three.push_back(take(3, 3));
    wa.f64(three.back()) = k + 1.0;
  }
  EXPECT_EQ(wa.releaseLevel(2), 4);
  EXPECT_EQ(wa.liveBlocks(2), 0);
  ASSERT_EQ(wa.liveBlocks(3), 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(wa.f64(three[k]), k + 1.0);
  EXPECT_EQ(wa.releaseLevel(2), 0);
}

TEST_F(WorkAreaTest, WrongLevelOrUnknownBlockIsRefusedAndNoted) {
  Idx8 b = take(2, 4);
  EXPECT_FALSE(wa.release(b, 5, "test"));
  EXPECT_NE(wa.blockAt(b), nullptr);
  EXPECT_FALSE(wa.release(Idx8{b.v + 1}, 0, "test"));
  ASSERT_EQ(host::internalNotes().size(), 2u);
  EXPECT_EQ(host::internalNotes()[0].rfind("952:", 0), 0u);
  EXPECT_TRUE(wa.release(b, 4, "test"));
}

TEST_F(WorkAreaTest, IndexSpacesAgree) {
  Idx8 b = take(2);
  Idx4 c = host::to4(b);
  EXPECT_EQ(c.v, 2 * b.v - 1);
  EXPECT_EQ(host::to8(c).v, b.v);
  wa.f64(b) = 0.0;
  wa.i32(Idx4{c.v + 1}) = 7;  // the upper half of the first slot
  EXPECT_EQ(wa.cell(b).i[1], 7);
}

#ifdef VELK_DEBUG
using WorkAreaDeathTest = WorkAreaTest;

TEST_F(WorkAreaDeathTest, FreedBlocksArePoisoned) {
  Idx8 b = take(4);
  double* raw = &wa.f64(b);
  ASSERT_TRUE(wa.release(b, 1, "test"));
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isnan(raw[k])) << k;
}

TEST_F(WorkAreaDeathTest, OverrunIsCaughtWhenTheBlockIsFreed) {
  Idx8 b = take(4);
  double* raw = &wa.f64(b);
  raw[4] = 1.0;  // one slot past the end, through a raw pointer
  EXPECT_DEATH(wa.release(b, 1, "test"), "overrun");
}

TEST_F(WorkAreaDeathTest, ViewsRefuseFreedAndForeignIndexes) {
  Idx8 b = take(4);
  Idx8 other = take(4);
  ASSERT_TRUE(wa.release(b, 1, "test"));
  EXPECT_DEATH(wa.f64(b), "no live block");
  EXPECT_DEATH(wa.i32(host::to4(Idx8{other.v + 4})), "no live block");  // the guard slot
  EXPECT_DEATH(wa.f64(Idx8{other.v + 100}), "no live block");
  EXPECT_DEATH(host::to8(Idx4{2}), "does not start a slot");
}

TEST_F(WorkAreaDeathTest, OneBasedViewsCheckBounds) {
  Idx8 b = take(3);
  host::Vec1<double> v = wa.vec1d(b, 3);
  v(3) = 1.0;
  EXPECT_DEATH(v(4), "outside 1..3");
  EXPECT_DEATH(v(0), "outside 1..3");
}
#endif

}  // namespace
