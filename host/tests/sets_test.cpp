// Integer sets: the cell layout callers read, the algebra against std::set on random cases,
// capacities, refusals and misuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "host/pool.h"
#include "host/session.h"
#include "host/sets.h"
#include "host/workarea.h"

namespace {

using host::Idx4;

// The sets of these tests live at level 9 of the shared work area. SPLFRE empties that level
// before and after each test, so a test may leave its sets undisposed.
class SetTest : public ::testing::Test {
 protected:
  host::WorkArea& wa = host::theWorkArea();
  void SetUp() override {
    host::SPLFRE(wa, 9);
    host::clearInternalNotes();
  }
  void TearDown() override {
    // A fault armed by failRequest and not used up would otherwise make an allocation in a later
    // test fail.
    host::test::clearAllocationFaults();
    host::SPLFRE(wa, 9);
  }
  // Returns the index of a new set of capacity n holding the given members. The check on the index
  // does not stop the test, and members outside 1 to n would be refused with a note.
  int32_t make(int32_t n, const std::set<int32_t>& members = {}) {
    int32_t s = host::XSTNEW(wa, 9, n);
    EXPECT_NE(s, 0);
    for (int32_t v : members) host::XSTSET(s, v, true);
    return s;
  }
  // Reads a set back through XST2VL into a buffer one value too long. The last place holds -1,
  // which can't be a member, so a write past XSTSIZ values shows. The values must also come out in
  // ascending order.
  std::set<int32_t> members(int32_t s) {
    std::vector<int32_t> v(static_cast<size_t>(host::XSTSIZ(s)) + 1, -1);
    host::XST2VL(s, v.data());
    EXPECT_EQ(v.back(), -1) << "XST2VL writes exactly XSTSIZ values";
    v.pop_back();
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    return {v.begin(), v.end()};
  }
  size_t notes() { return host::internalNotes().size(); }
};

TEST_F(SetTest, CellLayoutIsCapacityThenBitWords) {
  int32_t s = make(70, {1, 32, 33, 70});
  EXPECT_EQ(wa.i32(Idx4{s}), 70);
  // Member v is bit (v - 1) mod 32 of cell 2 + (v - 1) div 32.
  EXPECT_EQ(uint32_t(wa.i32(Idx4{s + 1})), 0x80000001u);  // 1 and 32
  // The cells are compared as unsigned because a word with bit 31 set, such as the first one here,
  // is negative as an int32_t. Member 33 gives (33 - 1) div 32 = 1 and bit 0, so it opens the
  // second word.
  EXPECT_EQ(uint32_t(wa.i32(Idx4{s + 2})), 0x00000001u);  // 33
  EXPECT_EQ(uint32_t(wa.i32(Idx4{s + 3})), 0x00000020u);  // 70: bit 5 of the third word
  EXPECT_EQ(host::XSTLEN(s), 70);
  EXPECT_TRUE(host::XSTHAS(s, 33));
  EXPECT_FALSE(host::XSTHAS(s, 34));
  // 71 and 0 lie just outside the capacity of 70; asking about them is answered with false.
  EXPECT_FALSE(host::XSTHAS(s, 71));
  EXPECT_FALSE(host::XSTHAS(s, 0));
}

TEST_F(SetTest, AlgebraAgreesWithStdSet) {
  // The fixed seed makes each run draw the same cases, so a failing round number can be
  // reproduced.
  std::mt19937 rng(20260101);
  for (int round = 0; round < 300; ++round) {
    int32_t na = std::uniform_int_distribution<int32_t>(0, 100)(rng);
    // With nb at least na, union and copy into b always fit, which the check for no notes at the
    // end relies on.
    int32_t nb = std::uniform_int_distribution<int32_t>(na, 100)(rng);  // b holds a's members
    auto pick = [&](int32_t n) {
      std::set<int32_t> m;
      // An empty range 1 to 0 is not allowed for the distribution, so n = 0 draws nothing.
      // Repeated draws collapse, so the set may hold fewer than k members.
      int32_t k = n == 0 ? 0 : std::uniform_int_distribution<int32_t>(0, n)(rng);
      for (int32_t i = 0; i < k; ++i) m.insert(std::uniform_int_distribution<int32_t>(1, n)(rng));
      return m;
    };
    std::set<int32_t> ma = pick(na), mb = pick(nb);
    int32_t a = make(na, ma);
    // The operations write their result into the second set, so each one starts from a newly made
    // b with the original members.
    auto fresh = [&] {
      int32_t b = make(nb, mb);
      return b;
    };
    std::set<int32_t> expect;

    int32_t b = fresh();
    EXPECT_EQ(host::XSTSIZ(a), int32_t(ma.size()));
    EXPECT_EQ(host::XSTEMT(a), ma.empty());
    EXPECT_EQ(members(b), mb);
    EXPECT_EQ(host::XSTISS(a, b), std::includes(mb.begin(), mb.end(), ma.begin(), ma.end()));
    EXPECT_EQ(host::XSTEQL(a, b), ma == mb);

    host::XSTUNI(a, b);
    expect = mb;
    expect.insert(ma.begin(), ma.end());
    EXPECT_EQ(members(b), expect) << "union, round " << round;
    EXPECT_TRUE(host::XSTISS(a, b));
    EXPECT_EQ(host::XSTLEN(b), nb);

    b = fresh();
    host::XSTINT(a, b);
    expect.clear();
    std::set_intersection(ma.begin(), ma.end(), mb.begin(), mb.end(),
                          std::inserter(expect, expect.end()));
    EXPECT_EQ(members(b), expect) << "intersection, round " << round;

    b = fresh();
    // XSTDFF keeps what is in exactly one of the two sets: {1, 2} and {2, 3} give {1, 3}, not {1}
    // or {3}.
    host::XSTDFF(a, b);
    expect.clear();
    std::set_symmetric_difference(ma.begin(), ma.end(), mb.begin(), mb.end(),
                                  std::inserter(expect, expect.end()));
    EXPECT_EQ(members(b), expect) << "difference, round " << round;

    b = fresh();
    // Unlike the union, which leaves b at nb, a copy also gives b the capacity of a.
    host::XSTCPY(a, b);
    EXPECT_EQ(members(b), ma);
    EXPECT_EQ(host::XSTLEN(b), na);
    EXPECT_TRUE(host::XSTEQL(a, b));
    // Frees the five sets of this round; otherwise they would pile up over 300 rounds until
    // TearDown.
    host::SPLFRE(wa, 9);
  }
  EXPECT_EQ(notes(), 0u);
}

// A set has a capacity in force and the one it was made with. XSTCLR empties the set and moves the
// first anywhere up to the second, so going down to 20 does not lose the room for 64.
TEST_F(SetTest, ClearLowersAndRaisesTheCapacityUpToTheAllocatedOne) {
  int32_t s = make(64, {10, 40, 64});
  host::XSTCLR(s, 20);
  EXPECT_EQ(host::XSTLEN(s), 20);
  EXPECT_TRUE(host::XSTEMT(s));
  host::XSTSET(s, 15, true);
  host::XSTCLR(s, 64);
  EXPECT_EQ(host::XSTLEN(s), 64);
  EXPECT_TRUE(host::XSTEMT(s));
  host::XSTSET(s, 64, true);
  EXPECT_EQ(members(s), std::set<int32_t>{64});
  EXPECT_EQ(notes(), 0u);

  // 64 members fill two words and a 65th would need a third, so the call is refused and the
  // capacity stays 64.
  host::XSTCLR(s, 65);  // more than the set was made for
#ifdef VELK_DEBUG
  EXPECT_EQ(notes(), 1u);
#endif
  EXPECT_EQ(host::XSTLEN(s), 64);
}

TEST_F(SetTest, CopyCarriesTheCapacityAndDropsStaleBits) {
  int32_t small = make(5, {2, 5});
  int32_t big = make(90, {3, 60, 90});
  // Capacity 5 uses one word and 90 uses three. The members 60 and 90 stand in words that the
  // copied set does not have, so the copy has to deal with those words too.
  host::XSTCPY(small, big);
  EXPECT_EQ(host::XSTLEN(big), 5);
  EXPECT_EQ(members(big), (std::set<int32_t>{2, 5}));
  host::XSTCLR(big, 90);  // the old members above 5 must not come back
  EXPECT_TRUE(host::XSTEMT(big));
  host::XSTCLR(big, 4);
  // small holds 2 and 5 in a capacity of 5; copying the empty set of capacity 4 over it must
  // remove both and lower its capacity.
  host::XSTCPY(big, small);  // a capacity below the one small was made with
  EXPECT_EQ(host::XSTLEN(small), 4);
  EXPECT_TRUE(host::XSTEMT(small));
  EXPECT_EQ(notes(), 0u);
  host::XSTCPY(make(90, {1}), small);  // does not fit
#ifdef VELK_DEBUG
  EXPECT_EQ(notes(), 1u);
#endif
}

// Refusal is by member, not by call: the valid ones in the same list or union still go in. The
// five notes come from 11, 0 and -3, from 12 in the list, and from 35 in the union.
TEST_F(SetTest, MembersOutsideTheCapacityAreRefused) {
  int32_t s = make(10, {1});
  int32_t wide = make(40, {5, 35});
  host::XSTSET(s, 11, true);
  host::XSTSET(s, 0, true);
  host::XSTSET(s, -3, true);
  const int32_t list[] = {4, 12, 7};
  host::XSTSV2(s, list, 3);
  EXPECT_EQ(members(s), (std::set<int32_t>{1, 4, 7}));
  host::XSTUNI(wide, s);  // 35 cannot be held
  EXPECT_EQ(members(s), (std::set<int32_t>{1, 4, 5, 7}));
  // 35 is in wide but not in s, so wide is no subset although its other member, 5, is now in both.
  EXPECT_FALSE(host::XSTISS(wide, s));
#ifdef VELK_DEBUG
  EXPECT_EQ(notes(), 5u);
#endif
}

TEST_F(SetTest, EmptyCapacityAndRemoval) {
  int32_t none = make(0);
  EXPECT_TRUE(host::XSTEMT(none));
  EXPECT_EQ(host::XSTLEN(none), 0);
  EXPECT_EQ(members(none), std::set<int32_t>{});
  // 33 is the first member of the second word, so its removal must reach past the word that holds
  // 1.
  int32_t s = make(33, {33, 1});
  host::XSTSET(s, 33, false);
  host::XSTSET(s, 2, false);  // not a member: nothing changes
  EXPECT_EQ(members(s), std::set<int32_t>{1});
  EXPECT_TRUE(host::XSTISS(none, s));
  EXPECT_FALSE(host::XSTEQL(none, s));
}

TEST_F(SetTest, RefusalAndRelease) {
  // Makes the next allocation fail. XSTNEW then answers 0 and leaves no block behind at the level.
  host::test::failRequest(1);
  EXPECT_EQ(host::XSTNEW(wa, 9, 10), 0);
  EXPECT_EQ(wa.liveBlocks(9), 0);
  EXPECT_EQ(host::XSTNEW(wa, 12, 10), 0) << "sets live at pool levels only";
  int32_t s = make(10);
  EXPECT_EQ(wa.liveBlocks(9), 1);
  host::XSTDSP(s);
  EXPECT_EQ(wa.liveBlocks(9), 0);
  // Disposing of 0, the answer of a refused XSTNEW, must do no harm.
  host::XSTDSP(0);
}

}  // namespace
