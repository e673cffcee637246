// The time-dependent case store: risk-set counts, rows of time-dependent values per case and
// event time, the sort, the centring over all risk sets and the pre-pass counts that size it,
// on small cases worked by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases_fixture.h"
#include "coxreg/cases/timedep_store.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/expr.h"
#include "host/session.h"

namespace {

using namespace coxtest;
using cox::CXBLK;
constexpr double M = host::kSysmis;

class TimeDependentStoreTest : public CoxCasesTest {
 protected:
  // TIME STATUS S X T_ Z, with the T_ program Z = `expression`.
  void makeTimeFile(const std::vector<std::vector<double>>& rows, const std::string& expression) {
    std::vector<std::vector<host::Cell8>> cells;
    for (const auto& r : rows) cells.push_back({num(r[0]), num(r[1]), num(r[2]), num(r[3]), num(M), num(M)});
    makeFile({numeric("TIME"), numeric("STATUS"), numeric("S"), numeric("X"), numeric("T_"),
              numeric("Z")},
             cells);
    std::string error;
    int32_t column = 0;
    auto z = host::Expression::compile(expression, host::activeFile().dict, error, column);
    ASSERT_TRUE(z) << error;
    host::timeProgram().tIndex = 5;
    host::timeProgram().steps = {{6, std::move(z)}};
  }
};

TEST_F(TimeDependentStoreTest, RowsCountsOrderAndCentringOfAHandWorkedGroup) {
  // Cases (time, status, X): 1 (10, event, 1), 2 (5, event, 2), 3 (8, censored, 3),
  // 4 (3, censored, 4), 5 (5, censored, 5); Z = X * T_. Event times 5 and 10.
  //  - case 4 is censored before the first event: dropped, early-censored;
  //  - risk-set counts m: case 1 +2, case 2 +1, case 3 -1, case 5 -1;
  //  - rows in read order: case 1 rows 1-2 (Z 5, 10), case 2 row 3 (10), case 3 row 4 (15),
  //    case 5 row 5 (25);
  //  - store order by |m|, events first, then read order: 2, 3, 5, 1;
  //  - risk set 1 = all four at their first row (X 2 3 5 1, Z 10 15 25 5), risk set 2 = case 1
  //    at its second row (X 1, Z 10): means X 12/5 = 2.4, Z 65/5 = 13.
  makeTimeFile({{10, 1, 1, 1}, {5, 1, 1, 2}, {8, 0, 1, 3}, {3, 0, 1, 4}, {5, 0, 1, 5}}, "X * T_");
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"X"}, {"Z"}}, {}}));
  EXPECT_EQ(CXBLK.ntdc, 1);
  EXPECT_EQ(wa().i32(host::Idx4{CXBLK.tdclist}), 2);
  EXPECT_EQ(wa().i32(host::Idx4{CXBLK.grptdrows}), 5);
  EXPECT_EQ(wa().i32(host::Idx4{CXBLK.grpcases}), 4) << "the early case is not counted";
  const auto groups = loadGroups();
  ASSERT_EQ(groups.size(), 1u);
  const StoreSnapshot& s = groups[0];
  EXPECT_EQ(s.ncases, 4);
  EXPECT_EQ(s.seq, (std::vector<int32_t>{2, 3, 5, 1}));
  EXPECT_EQ(s.status, (std::vector<int32_t>{1, -1, -1, 2}));
  EXPECT_EQ(s.rowStart, (std::vector<int32_t>{3, 4, 5, 1}));
  EXPECT_EQ(s.time, (std::vector<double>{5, 8, 5, 10}));
  EXPECT_EQ(s.counts.earlyCensored, 1);
  EXPECT_EQ(s.strlast, std::vector<int32_t>{4});
  EXPECT_EQ(s.ntime, 2);
  EXPECT_EQ(s.ntime2, 1);
  ASSERT_EQ(s.xmean.size(), 2u);
  EXPECT_DOUBLE_EQ(s.xmean[0], 2.4);
  EXPECT_DOUBLE_EQ(s.xmean[1], 13.0);
  // Each case's Z column holds its value at its last rank, centred.
  const std::vector<std::vector<double>> design = {{-0.4, -3}, {0.6, 2}, {2.6, 12}, {-1.4, -3}};
  for (size_t k = 0; k < design.size(); ++k)
    for (size_t j = 0; j < 2; ++j) EXPECT_NEAR(s.design[k][j], design[k][j], 1e-12);
  EXPECT_EQ(s.rows, (std::vector<std::vector<double>>{{-8}, {-3}, {-3}, {2}, {12}}));
}

TEST_F(TimeDependentStoreTest, CategoricalCovariateFromTIsCodedAtEveryEventTime) {
  // Events at 2, 5 and 9, a case censored at 10; C = (T_ > 4), indicator-coded against its
  // first category 0, so C's column is 1 exactly at the event times 5 and 9.
  //  - store order 1, 2, 3, 4 with counts +1, +2, +3, -3; rows: case 1 row 1, case 2 rows 2-3,
  //    case 3 rows 4-6, case 4 rows 7-9, C = 0 | 0 1 | 0 1 1 | 0 1 1;
  //  - risk sets: at 2 all four (C 0 0 0 0, X 1 1 2 2), at 5 cases 2-4 (C 1 1 1, X 1 2 2), at 9
  //    cases 3-4 (C 1 1, X 2 2): nine pairs, X sums to 15 and C to 5.
  makeTimeFile({{2, 1, 1, 1}, {5, 1, 1, 1}, {9, 1, 1, 2}, {10, 0, 1, 2}}, "T_ > 4");
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"X"}, {"Z"}},
                                {{"Z", cox::tbl::kCtrIndicator, 1, {}}}}));
  EXPECT_EQ(CXBLK.ncovar, 2);
  const auto groups = loadGroups();
  ASSERT_EQ(groups.size(), 1u);
  const StoreSnapshot& s = groups[0];
  EXPECT_EQ(s.seq, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(s.status, (std::vector<int32_t>{1, 2, 3, -3}));
  EXPECT_EQ(s.rowStart, (std::vector<int32_t>{1, 2, 4, 7}));
  EXPECT_DOUBLE_EQ(s.xmean[0], 15.0 / 9);
  EXPECT_DOUBLE_EQ(s.xmean[1], 5.0 / 9);
  const std::vector<double> c = {0, 0, 1, 0, 1, 1, 0, 1, 1};
  ASSERT_EQ(s.rows.size(), c.size());
  for (size_t q = 0; q < c.size(); ++q) EXPECT_NEAR(s.rows[q][0], c[q] - 5.0 / 9, 1e-15) << q;
  EXPECT_EQ(s.ntime, 3);
}

// The category limit is checked as the categories are counted: a covariate read from the file
// before the second pass (which runs through a row per case and event time), one computed
// from T_ after it; either stops the command before anything is coded.
struct TimeLimitCase {
  const char* covariate;
  bool secondPassRan;
};

class TimeDependentLimitTest : public TimeDependentStoreTest,
                               public ::testing::WithParamInterface<TimeLimitCase> {
 protected:
  void TearDown() override {
    host::settings().maxCategories = host::Settings{}.maxCategories;
    TimeDependentStoreTest::TearDown();
  }
};

TEST_P(TimeDependentLimitTest, StopsTheCommandAfterTheCountThatExceedsIt) {
  const TimeLimitCase& c = GetParam();
  host::settings().maxCategories = 2;
  // X takes 1, 2, 3; Z = T_ takes the event times 2, 5, 9.
  makeTimeFile({{2, 1, 1, 1}, {5, 1, 1, 2}, {9, 1, 1, 3}, {10, 0, 1, 3}}, "T_");
  EXPECT_FALSE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"X"}, {"Z"}},
                                 {{c.covariate, cox::tbl::kCtrIndicator, 1, {}}}}));
  ASSERT_TRUE(messageLogged(18944));
  EXPECT_NE(host::messageLog().back().text.find(std::string(c.covariate) +
                                                " has 3, the limit is 2"),
            std::string::npos);
  EXPECT_EQ(CXBLK.grptdrows != 0, c.secondPassRan);
}

INSTANTIATE_TEST_SUITE_P(Covariates, TimeDependentLimitTest,
                         ::testing::Values(TimeLimitCase{"X", false}, TimeLimitCase{"Z", true}));

TEST_F(TimeDependentStoreTest, CasesOfAStratumWithoutEventsAreDropped) {
  // Stratum 1 has its event at 4; stratum 2 has none, so its two cases can be in no risk set.
  // Case 3 is censored exactly at the first event time and stays with m = -1.
  makeTimeFile({{4, 1, 1, 1}, {6, 0, 2, 2}, {4, 0, 1, 3}, {9, 0, 2, 4}}, "X * T_");
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "S", {1.0}, {{"X"}, {"Z"}}, {}}));
  EXPECT_EQ(wa().i32(host::Idx4{CXBLK.grpcases}), 2);
  EXPECT_EQ(wa().i32(host::Idx4{CXBLK.grptdrows}), 2);
  const auto groups = loadGroups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].seq, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(groups[0].status, (std::vector<int32_t>{1, -1}));
  EXPECT_EQ(groups[0].counts.earlyCensored, 2);
  EXPECT_EQ(groups[0].strval.size(), 1u);
}

TEST_F(TimeDependentStoreTest, GroupWithoutEventsKeepsNoCase) {
  makeTimeFile({{4, 0, 1, 1}, {6, 0, 1, 2}}, "X * T_");
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"X"}, {"Z"}}, {}}));
  EXPECT_EQ(wa().i32(host::Idx4{CXBLK.grptdrows}), 0);
  const auto groups = loadGroups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].ncases, 0);
  EXPECT_EQ(groups[0].counts.earlyCensored, 2);
  EXPECT_EQ(groups[0].xmean, (std::vector<double>{0, 0}));
}

TEST_F(TimeDependentStoreTest, CovariateMissingAtAnEarlierEventTimeIsAnError) {
  // Z = LN(T_ - X). Case 2 (time 8, X 6) has Z at its own time but not at the event time 5,
  // where it is at risk. Case 3 (time 5, X 5) has no Z at its own time: it counts as missing.
  makeTimeFile({{5, 1, 1, 1}, {8, 1, 1, 6}, {5, 0, 1, 5}}, "LN(T_ - X)");
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"X"}, {"Z"}}, {}}));
  EXPECT_EQ(wa().i32(host::Idx4{CXBLK.grpcases}), 2);
  loadGroups();
  EXPECT_TRUE(messageLogged(cox::kMsgMissingAtEventTime));
  EXPECT_TRUE(host::CMNGLB.errflag);
}

TEST_F(TimeDependentStoreTest, OnlyTermsWithVariablesFromTOnAreTimeDependent) {
  makeTimeFile({{4, 1, 1, 1}, {6, 1, 1, 2}}, "X * T_");
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"X"}, {"Z"}, {"X", "Z"}}, {}}));
  ASSERT_EQ(CXBLK.ntdc, 2);
  EXPECT_EQ(wa().i32(host::Idx4{CXBLK.tdclist}), 2);
  EXPECT_EQ(wa().i32(host::Idx4{CXBLK.tdclist + 1}), 3);
}

TEST_F(TimeDependentStoreTest, RowsHoldOnlyTheTimeDependentColumns) {
  // Three design columns, one of them (Z) time-dependent: the five risk-set rows of the
  // hand-worked group take five values, not fifteen.
  makeTimeFile({{10, 1, 1, 1}, {5, 1, 1, 2}, {8, 0, 1, 3}, {3, 0, 1, 4}, {5, 0, 1, 5}}, "X * T_");
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"X"}, {"Z"}, {"S"}}, {}}));
  ASSERT_EQ(CXBLK.ncovar, 3);
  ASSERT_EQ(CXBLK.ntdc, 1);
  const auto groups = loadGroups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].rows, (std::vector<std::vector<double>>{{-8}, {-3}, {-3}, {2}, {12}}));
  EXPECT_EQ(groups[0].rowSlots, 5);
}

TEST_F(TimeDependentStoreTest, AStoreThatDoesNotFitSaysWhatItAskedAndWhatIsFree) {
  makeTimeFile({{10, 1, 1, 1}, {5, 1, 1, 2}, {8, 0, 1, 3}, {3, 0, 1, 4}, {5, 0, 1, 5}}, "X * T_");
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"X"}, {"Z"}}, {}}));
  host::test::setCapacityLimit(wa().usedSlots() + 8);
  loadGroups();
  host::test::clearAllocationFaults();
  EXPECT_TRUE(messageLogged(cox::kMsgStoreNoRoom));
  EXPECT_TRUE(host::CMNGLB.errflag);
  // 5 rows of one double, 4 cases of 2 design values, time and weight (doubles) and 3
  // integers: 8 * (5 + 4 * 4) + 12 * 4 = 216 bytes.
  bool asked = false, holds = false;
  for (const auto& m : host::messageLog()) {
    asked = asked || m.text == "The cases of this split group ask for 216 bytes.";
    holds = holds || (m.text.find("The workspace holds ") == 0 &&
                      m.text.find(" were free.") != std::string::npos);
  }
  EXPECT_TRUE(asked) << "the message says how much the store asked for";
  EXPECT_TRUE(holds) << "and how much the workspace holds and had free";
}

}  // namespace
