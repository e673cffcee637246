// Term blocks on host lists and the growable work-area arrays.
#include <gtest/gtest.h>

#include <vector>

#include "coxreg/shared/grow_arrays.h"
#include "coxreg/shared/term_blocks.h"
#include "host/lists.h"
#include "host/pool.h"
#include "host/workarea.h"

namespace {

using namespace velkreg;

// Checks term blocks, which are integer records of a length followed by that many terms, and the
// two array-growing routines, all on the host's single work area. SetUp initialises that area, and
// TearDown clears injected allocation faults before handing it back, so a refusal set in one test
// does not reach the next. The helpers read records straight from memory and walk host lists, so
// the expected values fix the stored layout as well as the results.
class TermBlocks : public ::testing::Test {
 protected:
  void SetUp() override { host::SPLINI(wa()); }
  void TearDown() override {
    host::test::clearAllocationFaults();
    host::SPLFRA(wa());
  }
  host::WorkArea& wa() { return host::theWorkArea(); }
  // Positions count from 1, so k = 1 is the cell at the block's own index.
  int32_t& cell(int32_t block, int32_t k) { return wa().i32(host::Idx4{block + k - 1}); }
  std::vector<int32_t> block(int32_t b) {
    std::vector<int32_t> v;
    // The length cell does not count itself, hence the + 1: a block of terms 3 and 5 reads as {2,
    // 3, 5}, and a zeroed record as {0}.
    for (int32_t k = 1; k <= cell(b, 1) + 1; ++k) v.push_back(cell(b, k));
    return v;
  }
  std::vector<std::vector<int32_t>> blocksOf(int32_t list) {
    std::vector<std::vector<int32_t>> out;
    const int32_t n = host::LSTLEN(list);
    // LSTNXT is given no position, so the list is rewound first; otherwise a second walk would
    // start where the last one stopped.
    host::LSTRES(list);
    for (int32_t k = 0; k < n; ++k) out.push_back(block(host::LSTNXT(list)));
    return out;
  }
};

TEST_F(TermBlocks, FindNeedsATermAndAList) {
  const int32_t ab[2] = {3, 5};
  int32_t list = 0, error = 0, found = -1;
  // List index 0 means that no list exists yet; the look-up must answer 0 for it. The first add
  // then creates the list and writes its index back.
  EXPECT_EQ(FindTermBlock(wa(), ab, 2, 0), 0);
  AddTermBlockIfNew(wa(), 2, ab, list, error, found);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(found, 0);
  EXPECT_NE(list, 0);
  EXPECT_EQ(FindTermBlock(wa(), ab, 0, list), 0);
  EXPECT_NE(FindTermBlock(wa(), ab, 2, list), 0);
}

TEST_F(TermBlocks, EqualTermsAreStoredOnceAndOrderMatters) {
  const int32_t ab[2] = {3, 5}, ba[2] = {5, 3}, a[1] = {3};
  int32_t list = 0, error = 0, found = 0;
  AddTermBlockIfNew(wa(), 2, ab, list, error, found);
  AddTermBlockIfNew(wa(), 2, ba, list, error, found);
  EXPECT_EQ(found, 0);
  AddTermBlockIfNew(wa(), 1, a, list, error, found);
  AddTermBlockIfNew(wa(), 2, ab, list, error, found);
  // The last add repeats {3, 5} and must report a match without storing it. {5, 3} and the shorter
  // {3} count as different terms, so three blocks remain.
  EXPECT_NE(found, 0);
  EXPECT_EQ(blocksOf(list), (std::vector<std::vector<int32_t>>{{2, 3, 5}, {2, 5, 3}, {1, 3}}));
  EXPECT_NE(FindTermBlock(wa(), ba, 2, list), FindTermBlock(wa(), ab, 2, list));
}

TEST_F(TermBlocks, AppendAndCopyCountOnTheRecord) {
  int32_t records = 0, source = 0, target = 0, error = 0;
  NewListedBlock(wa(), 1, 3, records, source, error);
  ASSERT_EQ(error, 0);
  NewListedBlock(wa(), 1, 3, records, target, error);
  EXPECT_EQ(block(source).size(), 1u);  // a zeroed record: no terms, no list
  EXPECT_EQ(cell(source, 2), 0);
  const int32_t a[1] = {4}, ab[2] = {4, 6};
  AppendTermBlock(wa(), 1, a, source, error);
  AppendTermBlock(wa(), 2, ab, source, error);
  AppendTermBlock(wa(), 1, a, source, error);  // no look-up: stored again
  // Cell 1 of the record counts the appended blocks and cell 2 holds their list, so the repeated
  // {4} makes it 3.
  EXPECT_EQ(cell(source, 1), 3);
  CopyTermBlockList(wa(), source, target, error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(cell(target, 1), 3);
  // The copy must have a list of its own; equal contents alone would also pass if both records
  // shared one.
  EXPECT_NE(cell(target, 2), cell(source, 2));
  const std::vector<std::vector<int32_t>> expected = {{1, 4}, {2, 4, 6}, {1, 4}};
  EXPECT_EQ(blocksOf(cell(target, 2)), expected);
  EXPECT_EQ(blocksOf(cell(source, 2)), expected);
}

TEST_F(TermBlocks, RefusedBlockIsReported) {
  int32_t list = 0, error = 0, found = 0;
  const int32_t a[1] = {1};
  host::test::failRequest(1);
  AddTermBlockIfNew(wa(), 1, a, list, error, found);
  EXPECT_EQ(error, 1);
}

TEST_F(TermBlocks, GrowRealArrayKeepsTheValues) {
  int32_t index = 0, size = 0, error = 0;
  // The third argument is the number of elements to add, not the new size: 0 + 32 gives 32, and
  // the later call with 16 gives 48.
  GrowRealArray(index, size, 32, 5, wa(), error);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(size, 32);
  for (int32_t k = 0; k < 32; ++k) {
    EXPECT_EQ(wa().f64(host::Idx8{index + k}), 0.0);
    wa().f64(host::Idx8{index + k}) = k + 0.5;
  }
  GrowRealArray(index, size, 16, 5, wa(), error);
  ASSERT_EQ(size, 48);
  for (int32_t k = 0; k < 32; ++k) EXPECT_EQ(wa().f64(host::Idx8{index + k}), k + 0.5);
  for (int32_t k = 32; k < 48; ++k) EXPECT_EQ(wa().f64(host::Idx8{index + k}), 0.0);
  const int32_t before = index;
  host::test::failRequest(1);
  // A refused request must change nothing but the error: the size stays 48 instead of becoming 72,
  // and the index still leads to the old values.
  GrowRealArray(index, size, 24, 5, wa(), error);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(index, before);
  EXPECT_EQ(size, 48);
  EXPECT_EQ(wa().f64(host::Idx8{index + 31}), 31.5);  // the old block is kept
}

TEST_F(TermBlocks, GrowIntegerArrayKeepsTheValues) {
  int32_t index = 0, size = 0, error = 0;
  GrowIntegerArray(index, size, 3, 2, wa(), error);
  for (int32_t k = 0; k < 3; ++k) wa().i32(host::Idx4{index + k}) = 10 + k;
  GrowIntegerArray(index, size, 2, 2, wa(), error);
  ASSERT_EQ(error, 0);
  std::vector<int32_t> v;
  for (int32_t k = 0; k < size; ++k) v.push_back(wa().i32(host::Idx4{index + k}));
  // Growing 3 cells by 2 gives 5: the old values stay in front and the new cells are zero.
  EXPECT_EQ(v, (std::vector<int32_t>{10, 11, 12, 0, 0}));
}

}  // namespace
