// Host lists (growth, walks with deletion, vectors), the counted-array utilities and the
// memory utilities, with their edge cases: empty arrays, overlapping moves, strides.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <numeric>
#include <vector>

#include "host/lists.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "host/session.h"
#include "host/workarea.h"

namespace {

using host::Idx4;

// Checks the host lists through a fixture, then the counted-array and memory helpers in plain
// tests that need no shared setup. The list tests work in the one global work area and take their
// lists at level 3, which is released before and after each test so that block counts start from
// zero. A list is an integer handle, with 0 for a refused request. walk() rewinds a list with
// LSTRES and reads it with LSTNXT until 0, so the values stored are nonzero. Allocation failures
// are armed just before the call that has to meet them.
class ListTest : public ::testing::Test {
 protected:
  host::WorkArea& wa = host::theWorkArea();
  void SetUp() override {
    host::SPLFRE(wa, 3);
    host::clearInternalNotes();
  }
  void TearDown() override {
    // A fault armed by a test that stopped early would otherwise refuse an allocation in a later
    // test.
    host::test::clearAllocationFaults();
    host::SPLFRE(wa, 3);
  }
  std::vector<int32_t> walk(int32_t list) {
    std::vector<int32_t> out;
    host::LSTRES(list);
    for (int32_t v; (v = host::LSTNXT(list)) != 0;) out.push_back(v);
    return out;
  }
};

TEST_F(ListTest, GrowsKeepingOrder) {
  int32_t list = host::LSTNEW(wa, 3);
  ASSERT_NE(list, 0);
  EXPECT_EQ(host::LSTLEN(list), 0);
  // A new list can be read without LSTRES first and is at its end at once.
  EXPECT_EQ(host::LSTNXT(list), 0);
  std::vector<int32_t> expect(1000);
  std::iota(expect.begin(), expect.end(), 1);
  for (int32_t v : expect) ASSERT_EQ(host::LSTADD(list, v), 0);
  EXPECT_EQ(host::LSTLEN(list), 1000);
  EXPECT_EQ(walk(list), expect);
  EXPECT_EQ(host::LSTNXT(list), 0) << "the end repeats";
  EXPECT_EQ(wa.liveBlocks(3), 2) << "the header and one value block; old ones given back";
}

TEST_F(ListTest, RefusedGrowthLeavesTheListUnchanged) {
  // The refused append must neither lose values nor count the new one. The fault is spent by that
  // one refusal, so the same append succeeds when repeated.
  int32_t list = host::LSTNEW(wa, 3);
  for (int32_t v = 1; v <= 8; ++v) ASSERT_EQ(host::LSTADD(list, v), 0);
  host::test::failRequest(1);  // the ninth value needs a larger block
  EXPECT_EQ(host::LSTADD(list, 9), 1);
  EXPECT_EQ(host::LSTLEN(list), 8);
  EXPECT_EQ(walk(list), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(host::LSTADD(list, 9), 0);
  EXPECT_EQ(host::LSTLEN(list), 9);

  // With one list alive as header plus value block, a refused LSTNEW returns 0 and the count stays
  // at 2, so nothing half made is left behind.
  host::test::failRequest(1);
  EXPECT_EQ(host::LSTNEW(wa, 3), 0);
  EXPECT_EQ(wa.liveBlocks(3), 2);
}

// LSTDEL removes the value LSTNXT returned last and moves the reading position with it, so the
// value after a deleted one is not skipped.
TEST_F(ListTest, DeleteDuringAWalk) {
  int32_t list = host::LSTNEW(wa, 3);
  for (int32_t v = 1; v <= 10; ++v) host::LSTADD(list, v);
  host::LSTRES(list);
  std::vector<int32_t> seen;
  for (int32_t v; (v = host::LSTNXT(list)) != 0;) {
    seen.push_back(v);
    // Removes 2, 3, 5, 6, 8 and 9, which includes neighbouring pairs, where a position left
    // unadjusted would miss the second value.
    if (v % 3 != 1) host::LSTDEL(list);  // keeps 1, 4, 7, 10
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(walk(list), (std::vector<int32_t>{1, 4, 7, 10}));
  // Deleting the last value read at the end, then the first.
  host::LSTRES(list);
  // The final LSTNXT returns 0 but does not change which value counts as last read, so LSTDEL
  // afterwards still has 10 to remove.
  while (host::LSTNXT(list) != 0) {
  }
  host::LSTDEL(list);  // 10, the last value read
  EXPECT_EQ(walk(list), (std::vector<int32_t>{1, 4, 7}));
  EXPECT_EQ(host::internalNotes().size(), 0u);
  host::LSTRES(list);
  EXPECT_EQ(host::LSTNXT(list), 1);
  // Removing the first value leaves no earlier one to step back to; the next read must still give
  // 4.
  host::LSTDEL(list);
  EXPECT_EQ(host::LSTNXT(list), 4);
  EXPECT_EQ(walk(list), (std::vector<int32_t>{4, 7}));
  host::LSTADD(list, 8);  // appending after a walk
  EXPECT_EQ(walk(list), (std::vector<int32_t>{4, 7, 8}));
}

// Each read allows one deletion. LSTDEL straight after LSTRES, or a second time after one read,
// removes nothing and in debug builds leaves a note, hence the two notes.
TEST_F(ListTest, DeleteWithoutAReadIsMisuse) {
  int32_t list = host::LSTNEW(wa, 3);
  host::LSTADD(list, 5);
  host::LSTRES(list);
  host::LSTDEL(list);
  EXPECT_EQ(host::LSTLEN(list), 1);
  host::LSTNXT(list);
  host::LSTDEL(list);
  host::LSTDEL(list);  // twice for one read
  EXPECT_EQ(host::LSTLEN(list), 0);
#ifdef VELK_DEBUG
  EXPECT_EQ(host::internalNotes().size(), 2u);
#endif
}

// LSTMKV copies a list's values into a block of their own at the level given as its second
// argument, whatever level the list is at.
TEST_F(ListTest, VectorsOfValues) {
  int32_t list = host::LSTNEW(wa, 3);
  int32_t empty = host::LSTMKV(list, 3);
  ASSERT_NE(empty, 0) << "an empty list still gives a valid block";
  // blockAt looks blocks up by 8-byte slot, so the 4-byte index is converted with to8 first.
  ASSERT_NE(wa.blockAt(host::to8(Idx4{empty})), nullptr);
  EXPECT_EQ(wa.blockAt(host::to8(Idx4{empty}))->slots, 1);
  for (int32_t v : {7, -2, 9}) host::LSTADD(list, v);
  int32_t vec = host::LSTMKV(list, 4);
  ASSERT_NE(vec, 0);
  EXPECT_EQ(wa.blockAt(host::to8(Idx4{vec}))->level, 4);
  auto got = wa.i32s(Idx4{vec}, 3);
  EXPECT_EQ(std::vector<int32_t>(got.begin(), got.end()), (std::vector<int32_t>{7, -2, 9}));
  // Empties level 4 of the vector just made, so the zero count below shows that the refused LSTMKV
  // left nothing there.
  host::SPLFRE(wa, 4);
  host::test::failRequest(1);
  EXPECT_EQ(host::LSTMKV(list, 4), 0);
  EXPECT_EQ(wa.liveBlocks(4), 0);
}

TEST_F(ListTest, DisposeReleasesHeaderAndValues) {
  int32_t list = host::LSTNEW(wa, 3);
  for (int32_t v = 1; v <= 20; ++v) host::LSTADD(list, v);
  host::LSTDSP(list);
  EXPECT_EQ(wa.liveBlocks(3), 0);
  // Disposing of handle 0 does nothing and leaves no note. The notes are counted before the next
  // request, which names level 0 and is refused.
  host::LSTDSP(0);
  EXPECT_EQ(host::internalNotes().size(), 0u);
  EXPECT_EQ(host::LSTNEW(wa, 0), 0);
}

// Counted-array utilities: values worked by hand.
TEST(ListUtilities, SearchesAndComparisons) {
  const int32_t list[] = {4, 8, 4, 15, 16};
  struct Find {
    // n is how many elements the search may look at, and pos is the 1-based position expected, 0
    // for not found.
    int32_t value, n, pos;
  };
  // 4 occurs at positions 1 and 3 and the first is reported. 16 is in the array at position 5, but
  // a count of 4 hides it.
  for (Find f : {Find{4, 5, 1}, Find{15, 5, 4}, Find{16, 4, 0}, Find{23, 5, 0}, Find{4, 0, 0}}) {
    EXPECT_EQ(host::QSTIIN(f.value, list, f.n), f.pos) << f.value << " in " << f.n;
    EXPECT_EQ(host::QIMTC(f.value, list, f.n), f.pos);
    EXPECT_EQ(host::QSTSIN(f.value, list, f.n), f.pos != 0);
  }
  // Differs from list in the fifth element only, so the arrays are equal over 4 elements and
  // unequal over 5.
  const int32_t same[] = {4, 8, 4, 15, 17};
  EXPECT_TRUE(host::QSTIEQ(4, list, same));
  EXPECT_FALSE(host::QSTIEQ(5, list, same));
  EXPECT_TRUE(host::QSTIEQ(0, list, nullptr));
  const int32_t set[] = {4, 16, 99};
  EXPECT_EQ(host::STINII(list, 5, set, 3), 3);  // 4, 4, 16
  EXPECT_EQ(host::STINII(list, 5, set, 0), 0);
  int32_t max = -1;
  host::STIMAX(list, 5, max);
  EXPECT_EQ(max, 16);
  const int32_t negatives[] = {-7, -3, -9};
  // All values are negative, so a maximum that started from 0 would wrongly stay at 0.
  host::STIMAX(negatives, 3, max);
  EXPECT_EQ(max, -3);
  // With no elements the result is set to 0, replacing the -3 left by the call before.
  host::STIMAX(list, 0, max);
  EXPECT_EQ(max, 0);
}

// The count is passed by reference and lowered as elements go, while the vector keeps its size;
// only the first n elements are compared. STSDDP keeps the first of each value, STIDEL removes one
// occurrence and STSDEL removes them all.
TEST(ListUtilities, InPlaceDeletions) {
  std::vector<int32_t> a{3, 1, 3, 2, 1, 3};
  int32_t n = 6;
  host::STSDDP(a.data(), n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::vector<int32_t>(a.begin(), a.begin() + n), (std::vector<int32_t>{3, 1, 2}));

  a = {3, 1, 3, 2};
  n = 4;
  host::STIDEL(3, a.data(), n);
  EXPECT_EQ(std::vector<int32_t>(a.begin(), a.begin() + n), (std::vector<int32_t>{1, 3, 2}));
  // 9 does not occur, so the count stays at 3.
  host::STIDEL(9, a.data(), n);
  EXPECT_EQ(n, 3);

  a = {3, 1, 3, 2, 3};
  n = 5;
  host::STSDEL(3, a.data(), n);
  EXPECT_EQ(std::vector<int32_t>(a.begin(), a.begin() + n), (std::vector<int32_t>{1, 2}));
  n = 0;
  host::STSDEL(3, a.data(), n);
  host::STSDDP(a.data(), n);
  host::STIDEL(1, a.data(), n);
  EXPECT_EQ(n, 0);
}

TEST(ListUtilities, SumsNamesCellsDoublesAndDivision) {
  const int32_t a[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(host::ISUM(5, a, 1), 15);
  EXPECT_EQ(host::ISUM(3, a, 2), 9);   // 1 + 3 + 5
  EXPECT_EQ(host::ISUM(2, a, -2), 4);  // a(3) + a(1)
  EXPECT_EQ(host::ISUM(0, a, 1), 0);

  // Three names of 8 bytes each, laid end to end; the count is in names, not bytes.
  const char names[] = "AGE     SEX     TIME    ";
  EXPECT_TRUE(host::IW8NXI("SEX     ", names, 3));
  EXPECT_TRUE(host::IW8NXI("TIME", names, 3)) << "a shorter name is blank padded";
  EXPECT_FALSE(host::IW8NXI("TIME", names, 2));
  // AG is padded to 8 bytes before comparing, so it does not match as the beginning of AGE.
  EXPECT_FALSE(host::IW8NXI("AG", names, 3));

  host::Cell8 cells[3];
  // 0.0 and -0.0 are equal as doubles but differ in the sign bit, so a bytewise search for -0.0
  // must pass over position 1.
  cells[0].d = 0.0;
  cells[1].d = -0.0;
  std::memcpy(cells[2].c, "ABCDEFGH", 8);
  host::Cell8 key;
  key.d = -0.0;
  EXPECT_EQ(host::QOBMTC(key, cells, 3), 2) << "the bytes are compared, not the values";
  std::memcpy(key.c, "ABCDEFGH", 8);
  EXPECT_EQ(host::QOBMTC(key, cells, 3), 3);
  EXPECT_EQ(host::QOBMTC(key, cells, 2), 0);
  // The hashed lookup gives QOBMTC's positions: bytes compared, the first of a repeat kept.
  host::Cell8 repeated[4] = {cells[0], cells[1], cells[2], cells[1]};
  const host::CellPositions positions(repeated, 4);
  // The fourth cell repeats the second, so looking it up must give 2 in both searches.
  for (const host::Cell8& probe : repeated)
    EXPECT_EQ(positions.find(probe), host::QOBMTC(probe, repeated, 4));
  key.d = 7.0;
  EXPECT_EQ(positions.find(key), 0);
  host::CellPositions growing;
  growing.add(key, 1);
  growing.add(key, 2);
  EXPECT_EQ(growing.find(key), 1);

  const double d[] = {1.5, -0.0, 2.0};
  // Here -0.0 does match 0.0, unlike in QOBMTC above.
  EXPECT_TRUE(host::QSTOIN(0.0, d, 3)) << "exact equality of values";
  EXPECT_FALSE(host::QSTOIN(2.0, d, 2));

  struct Div {
    int32_t a, b, q, r;
  };
  // Truncating division: the remainder takes the dividend's sign.
  for (Div v : {Div{7, 2, 3, 1}, Div{-7, 2, -3, -1}, Div{7, -2, -3, 1}, Div{-7, -2, 3, -1},
                Div{23, 10, 2, 3}, Div{0, 5, 0, 0}, Div{INT32_MIN, -1, INT32_MIN, 0}}) {
    // Starting at 99 shows that both results are really written. For -7 / 2 the quotient is -3 and
    // the remainder -7 - (-3 * 2) = -1. INT32_MIN / -1 does not fit in 32 bits, and the expected
    // quotient is INT32_MIN again.
    int32_t q = 99, r = 99;
    host::DIVIDE(v.a, v.b, q, r);
    EXPECT_EQ(q, v.q) << v.a << "/" << v.b;
    EXPECT_EQ(r, v.r) << v.a << "/" << v.b;
  }
  host::clearInternalNotes();
  int32_t q = 99, r = 99;
  // A zero divisor gives quotient 0 and hands the dividend back as the remainder.
  host::DIVIDE(5, 0, q, r);
  EXPECT_EQ(q, 0);
  EXPECT_EQ(r, 5);
}

TEST(MemoryUtilities, ClearFillAndZeroCounts) {
  std::array<int32_t, 4> i{1, 2, 3, 4};
  // The count stops one short of the array, so the surviving 4 shows that nothing past the count
  // is written.
  host::IZERO(i.data(), 3);
  EXPECT_EQ(i, (std::array<int32_t, 4>{0, 0, 0, 4}));
  host::LIINIV(i.data(), 2, -5);
  EXPECT_EQ(i, (std::array<int32_t, 4>{-5, -5, 0, 4}));
  std::array<double, 3> d{1, 2, 3};
  host::LRZERO(d.data(), 2);
  EXPECT_EQ(d, (std::array<double, 3>{0, 0, 3}));
  host::LRINIV(d.data(), 3, 0.25);
  EXPECT_EQ(d, (std::array<double, 3>{0.25, 0.25, 0.25}));
  std::array<float, 2> f{1, 2};
  host::RZERO(f.data(), 1);
  EXPECT_EQ(f, (std::array<float, 2>{0, 2}));
  // Counts of 0 or less touch nothing, even through null pointers.
  for (int32_t n : {0, -1}) {
    host::IZERO(nullptr, n);
    host::LRZERO(nullptr, n);
    host::RZERO(nullptr, n);
    host::LRINIV(nullptr, n, 1.0);
    host::LIINIV(nullptr, n, 1);
    host::IMOVE(nullptr, nullptr, n);
    host::LRMOVE(nullptr, nullptr, n);
    host::RMOVE(nullptr, nullptr, n);
    host::OBMOVE(nullptr, nullptr, n);
    host::DCOPY(n, nullptr, 1, nullptr, 1);
    host::LRVERS(nullptr, n);
  }
}

TEST(MemoryUtilities, OverlappingMovesBehaveAsMemmove) {
  std::array<int32_t, 6> i{1, 2, 3, 4, 5, 6};
  // The arguments are source, target, count. Copying element by element from the front would
  // reread values already overwritten and give 1 2 1 2 1 2.
  host::IMOVE(i.data(), i.data() + 2, 4);  // forward overlap
  EXPECT_EQ(i, (std::array<int32_t, 6>{1, 2, 1, 2, 3, 4}));
  host::IMOVE(i.data() + 2, i.data(), 4);  // backward overlap
  EXPECT_EQ(i, (std::array<int32_t, 6>{1, 2, 3, 4, 3, 4}));

  std::array<double, 5> d{1, 2, 3, 4, 5};
  host::LRMOVE(d.data(), d.data() + 1, 4);
  EXPECT_EQ(d, (std::array<double, 5>{1, 1, 2, 3, 4}));
  std::array<float, 4> f{1, 2, 3, 4};
  host::RMOVE(f.data() + 1, f.data(), 3);
  EXPECT_EQ(f, (std::array<float, 4>{2, 3, 4, 4}));

  host::Cell8 c[3];
  std::memcpy(c[0].c, "FIRST   ", 8);
  c[1].d = 2.0;
  c[2].d = 3.0;
  // Moves a text cell and a numeric cell together; the bytes must arrive unchanged whichever kind
  // they hold.
  host::OBMOVE(c, c + 1, 2);
  EXPECT_EQ(std::memcmp(c[1].c, "FIRST   ", 8), 0);
  EXPECT_EQ(c[2].d, 2.0);
}

TEST(MemoryUtilities, StridedCopyAndReverse) {
  const double x[] = {1, 2, 3, 4, 5, 6};
  std::array<double, 6> y{};
  host::DCOPY(3, x, 2, y.data(), 1);  // x(1), x(3), x(5)
  EXPECT_EQ(y, (std::array<double, 6>{1, 3, 5, 0, 0, 0}));
  y = {};
  // The first value goes to y(5), then y(3), then y(1), so 1, 2, 3 appear reversed in the odd
  // places.
  host::DCOPY(3, x, 1, y.data(), -2);  // a negative stride fills from the far end
  EXPECT_EQ(y, (std::array<double, 6>{3, 0, 2, 0, 1, 0}));
  y = {};
  host::DCOPY(4, x + 1, 0, y.data(), 1);  // incx 0 fills with x(1)
  EXPECT_EQ(y, (std::array<double, 6>{2, 2, 2, 2, 0, 0}));
  std::array<double, 6> o{1, 2, 3, 4, 5, 6};
  // Sources 1, 2, 3 go to places 2, 4 and 6. Without reading first, place 2 would already hold 1
  // when it is copied to place 4, giving 1 there instead of 2.
  host::DCOPY(3, o.data(), 1, o.data() + 1, 2);  // overlapping strided copy reads first
  EXPECT_EQ(o, (std::array<double, 6>{1, 1, 3, 2, 5, 3}));

  std::array<double, 5> r{1, 2, 3, 4, 5};
  host::LRVERS(r.data(), 5);
  EXPECT_EQ(r, (std::array<double, 5>{5, 4, 3, 2, 1}));
  // Only the first four of 5 4 3 2 1 are reversed, and the last element stays.
  host::LRVERS(r.data(), 4);
  EXPECT_EQ(r, (std::array<double, 5>{2, 3, 4, 5, 1}));
  host::LRVERS(r.data(), 1);
  EXPECT_EQ(r[0], 2);
}

}  // namespace
