// The split case store: what a load keeps per case, in memory and in the scratch file alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cases_fixture.h"
#include "host/blocks.h"
#include "host/files.h"
#include "host/workarea.h"
#include "logistic/cases/case_store.h"
#include "logistic/command/lr_blocks.h"

namespace lrtest {
namespace {

using lgr::LROPT;
using lgr::LRSPL;
constexpr double M = host::kSysmis;

// One case copied out of the store. The defaulted comparison is exact, also for the doubles; a NaN
// never equals itself, so the expected lists rely on M being an ordinary number.
struct StoredCase {
  int32_t code;
  double weight, dep;
  std::vector<double> numerics;
  std::vector<int32_t> categories;
  bool operator==(const StoredCase&) const = default;
};

// What one group's load reported, with its cases in the order the store gave them back. When
// status is not 0, cases stays empty.
struct GroupLoad {
  int32_t status = 0, ncases = 0, nselected = 0;
  std::vector<StoredCase> cases;
};

// Loads the groups through the case store and copies them out, so that the tests can compare whole
// groups whichever store held them.
class CaseStoreTest : public LrCasesTest {
 protected:
  // y, x (covariate), c (categorical), s (SELECT), g (split groups 1 and 2); x of case 3 is
  // user-missing (99), y of case 4 too (9).
  void makeSample() {
    auto y = numeric("y");
    y.missing.kind = 1;
    y.missing.v[0] = 9;
    auto x = numeric("x");
    x.missing.kind = 1;
    x.missing.v[0] = 99;
    makeFile({y, x, numeric("c"), numeric("s"), numeric("g")},
             {{num(1), num(2.5), num(3), num(1), num(1)},
              {num(0), num(1.5), num(1), num(2), num(1)},
              {num(1), num(99), num(3), num(M), num(1)},
              {num(9), num(4.0), num(2), num(3), num(1)},
              {num(0), num(M), num(2), num(1), num(2)},
              {num(1), num(7.0), num(1), num(2), num(2)}});
    // The rows already stand in the order of g, four for group 1 and then two for group 2.
    splitBy("g");
  }
  // Kept apart from makeSample because define builds from the options: a test sets its LROPT
  // fields between the two calls.
  void defineSample() {
    define("y", {Num("x"), Cat("c")});
  }
  // Takes each group through load, rewind, reading and release before the next one is started. The
  // store holds one group at a time, so the cases have to be copied out before the release.
  std::vector<GroupLoad> loadAll() {
    std::vector<GroupLoad> groups;
    openSplitPass();
    for (int32_t g = 1; g <= LRSPL.nsplits; ++g) {
      nextGroup();
      // Each group starts again at the beginning of the scratch file instead of behind the records
      // of the group before.
      if (LRSPL.onscratch) host::FRWIND(host::CMNGLB.seqfcb);
      GroupLoad load;
      lgr::LrLoadSplitCases(g, load.ncases, load.nselected, wa(), load.status);
      if (load.status == 0) {
        // The rewind puts the store before its first case, so LrAdvanceStore must come before each
        // LrCurrentCase, the first included.
        lgr::LrRewindStore(wa());
        for (int32_t k = 1; k <= load.ncases; ++k) {
          int32_t status = 0;
          lgr::LrAdvanceStore(wa(), status);
          EXPECT_EQ(status, 0);
          const lgr::LrStoredCase c = lgr::LrCurrentCase(wa());
          // The numeric values and categories come as bare pointers without lengths;
          // LROPT.nnumeric and LROPT.ncateg say how many of each belong to a case.
          load.cases.push_back({*c.code, c.weight, c.dependent,
                                {c.numerics, c.numerics + LROPT.nnumeric},
                                {c.categories, c.categories + LROPT.ncateg}});
        }
        int32_t status = 0;
        if (LRSPL.onscratch) {
          // One record too many: the file has ended, and that is reported.
          lgr::LrAdvanceStore(wa(), status);
          // For group 2 this also shows that nothing of group 1 is left to read: its third read
          // must fail, although group 1 had four records.
          EXPECT_EQ(status, lgr::kLrScratchFailed);
          EXPECT_TRUE(messageLogged(755));
          // The error was provoked on purpose, so the flag is cleared before the next group runs.
          host::CMNGLB.errflag = false;
        }
      }
      // Released after a failed load too, so the next group starts with an empty store.
      lgr::LrReleaseStore(wa());
      groups.push_back(load);
    }
    closeSplitPass();
    return groups;
  }
};

TEST_F(CaseStoreTest, MemoryAndScratchFileHoldTheSameCases) {
  for (bool external : {false, true}) {
    SCOPED_TRACE(external ? "external" : "memory");
    SetUp();
    makeSample();
    LROPT.external = external;
    defineSample();
    const auto groups = loadAll();
    ASSERT_EQ(groups.size(), 2u);
    // Group 1: c takes 1, 2, 3 (sorted); the user-missing x and y are stored as sysmis.
    EXPECT_EQ(groups[0].ncases, 4);
    EXPECT_EQ(groups[0].nselected, 4);
    // Each row is code, weight, dependent, numeric values, categories. Without SELECT each case
    // has code 1, and without a weight variable the weight is 1.
    const std::vector<StoredCase> first = {{1, 1, 1, {2.5}, {3}},
                                           {1, 1, 0, {1.5}, {1}},
                                           {1, 1, 1, {M}, {3}},
                                           {1, 1, M, {4.0}, {2}}};
    EXPECT_EQ(groups[0].cases, first);
    // Group 2 has its own value list: c takes 1 and 2 there.
    const std::vector<StoredCase> second = {{1, 1, 0, {M}, {2}}, {1, 1, 1, {7.0}, {1}}};
    EXPECT_EQ(groups[1].cases, second);
    TearDown();
  }
}

// Unselected cases are stored as well, with code -1, so each relation yields six codes. For s >= 2
// the values 1, 2, missing, 3, 1, 2 give -1, 1, -1, 1, -1, 1. The missing s stays at -1 even for
// "not equal", so it needs a test of its own besides the relation.
TEST_F(CaseStoreTest, SelectRelationsAndMissingSelectValues) {
  // s is 1, 2, missing, 3 in group 1 and 1, 2 in group 2; a missing s is never selected.
  struct Case {
    int32_t relation;
    double value;
    std::vector<int32_t> codes;
  };
  const std::vector<Case> cases = {
      {lgr::kRelLt, 2, {1, -1, -1, -1, 1, -1}}, {lgr::kRelGt, 2, {-1, -1, -1, 1, -1, -1}},
      {lgr::kRelEq, 2, {-1, 1, -1, -1, -1, 1}}, {lgr::kRelLe, 2, {1, 1, -1, -1, 1, 1}},
      {lgr::kRelGe, 2, {-1, 1, -1, 1, -1, 1}},  {lgr::kRelNe, 2, {1, -1, -1, 1, 1, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relation);
    SetUp();
    makeSample();
    LROPT.select = true;
    LROPT.selvar = var("s");
    LROPT.selrel = c.relation;
    LROPT.selvalue = c.value;
    defineSample();
    std::vector<int32_t> codes;
    int32_t selected = 0;
    for (const GroupLoad& g : loadAll()) {
      selected += g.nselected;
      for (const StoredCase& s : g.cases) codes.push_back(s.code);
    }
    EXPECT_EQ(codes, c.codes);
    // The counts of both groups together must equal the number of codes 1, for example 2 for s =
    // 2.
    EXPECT_EQ(selected, int32_t(std::count(c.codes.begin(), c.codes.end(), 1)));
    TearDown();
  }
}

// With INCLUDE the values 99 of x and 9 of y, declared user-missing, must come through unchanged
// instead of as sysmis.
TEST_F(CaseStoreTest, IncludeKeepsUserMissingValues) {
  makeSample();
  LROPT.include = true;
  defineSample();
  const auto groups = loadAll();
  EXPECT_EQ(groups[0].cases[2].numerics[0], 99.0);
  EXPECT_EQ(groups[0].cases[3].dep, 9.0);
}

TEST_F(CaseStoreTest, WeightsAreStoredAsTheHostDeliversThem) {
  makeFile({numeric("y"), numeric("x"), numeric("w")},
           {{num(1), num(1), num(2.5)}, {num(0), num(2), num(0.5)}});
  weightBy("w");
  define("y", {Num("x")});
  const auto groups = loadAll();
  ASSERT_EQ(groups[0].cases.size(), 2u);
  EXPECT_EQ(groups[0].cases[0].weight, 2.5);
  EXPECT_EQ(groups[0].cases[1].weight, 0.5);
}

// Group 1 fails halfway through its load, and group 2 must then load as if nothing had happened.
TEST_F(CaseStoreTest, AFailedLoadLeavesTheNextGroupItsOwnCases) {
  makeSample();
  defineSample();
  openSplitPass();
  nextGroup();
  int32_t ncases = 0, nselected = 0, status = 0;
  host::test::failRequest(3);  // the dependent values' block
  lgr::LrLoadSplitCases(1, ncases, nselected, wa(), status);
  // Cleared at once, so that the load of group 2 gets its blocks.
  host::test::clearAllocationFaults();
  EXPECT_EQ(status, lgr::kLrExhausted);
  // The two blocks obtained before the failure must not leave their handles behind, or the next
  // load could take them for its own.
  EXPECT_EQ(LRSPL.codes, 0);
  EXPECT_EQ(LRSPL.weights, 0);
  nextGroup();
  lgr::LrLoadSplitCases(2, ncases, nselected, wa(), status);
  ASSERT_EQ(status, 0);
  // Group 1 has four cases, so a count of 2 shows that the pass has moved beyond all of them
  // despite the failed load.
  EXPECT_EQ(ncases, 2);
  lgr::LrRewindStore(wa());
  lgr::LrAdvanceStore(wa(), status);
  // The first case of group 1 has c = 3, so a 2 here cannot come from a leftover of that group.
  EXPECT_EQ(lgr::LrCurrentCase(wa()).categories[0], 2);  // group 2's first case: c = 2
  lgr::LrReleaseStore(wa());
  closeSplitPass();
}

}  // namespace
}  // namespace lrtest
