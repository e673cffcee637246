// The category pre-pass: usable cases per split group, weighted category frequencies, the
// time-dependent counts, and the release of the per-group event-time matrices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases_fixture.h"
#include "coxreg/cases/categorical_table.h"
#include "coxreg/cases/categories.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/expr.h"
#include "host/pool.h"
#include "host/tempmat.h"
#include "host/workarea.h"

namespace {

using namespace coxtest;
using cox::CXBLK;
constexpr double M = host::kSysmis;

class PrepassTest : public CoxCasesTest {
 protected:
  std::vector<int32_t> groupCounts() {
    std::vector<int32_t> counts;
    for (int32_t g = 0; g < CXBLK.ngroup; ++g)
      counts.push_back(wa().i32(host::Idx4{CXBLK.grpcases + g}));
    return counts;
  }
  // The weighted frequency of a category of categorical entry e (after the coding).
  double frequency(int32_t e, double value) {
    const cox::CategoricalEntry entry(wa(), CXBLK.cattab, e);
    const host::Idx8 row = host::TMCGET(wa(), wa(), entry.table(), value);
    EXPECT_NE(row.v, 0) << value;
    return row.v == 0 ? -1 : wa().f64(host::Idx8{row.v + entry.categories() - 1});
  }
};

TEST_F(PrepassTest, CountsUsableCasesPerSplitGroup) {
  // G splits the file; unusable: a time of 0, a negative time, a missing covariate.
  makeFile({numeric("G"), numeric("TIME"), numeric("STATUS"), numeric("X")},
           {{num(1), num(3), num(1), num(1)}, {num(1), num(0), num(1), num(1)},
            {num(1), num(4), num(0), num(M)}, {num(2), num(-2), num(1), num(1)},
            {num(2), num(5), num(1), num(2)}, {num(2), num(6), num(0), num(3)}});
  host::activeFile().splitVars = {1};
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"X"}}, {}}));
  EXPECT_EQ(CXBLK.ngroup, 2);
  EXPECT_EQ(groupCounts(), (std::vector<int32_t>{1, 2}));
}

TEST_F(PrepassTest, WithoutSplitTheWholeFileIsOneGroup) {
  makeFile({numeric("TIME"), numeric("STATUS"), numeric("X")},
           {{num(3), num(1), num(1)}, {num(M), num(1), num(1)}});
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"X"}}, {}}));
  EXPECT_EQ(CXBLK.ngroup, 1);
  EXPECT_EQ(groupCounts(), std::vector<int32_t>{1});
}

TEST_F(PrepassTest, CategoryFrequenciesAreSummedWeights) {
  makeFile({numeric("TIME"), numeric("STATUS"), numeric("C"), numeric("W")},
           {{num(3), num(1), num(7), num(2)}, {num(4), num(1), num(7), num(3)},
            {num(5), num(0), num(9), num(1)}, {num(0), num(0), num(9), num(5)}});
  host::activeFile().weightVar = 4;
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"C"}},
                                {{"C", cox::tbl::kCtrIndicator, 0, {}}}}));
  EXPECT_EQ(cox::CategoricalEntry(wa(), CXBLK.cattab, 1).categories(), 2);
  EXPECT_EQ(frequency(1, 7), 5.0);
  EXPECT_EQ(frequency(1, 9), 1.0) << "the case with time 0 adds nothing";
}

TEST_F(PrepassTest, CovariatesFromTAreCountedAtEveryEventTimeAtRisk) {
  // Events at 2, 5 and 9; C = (T_ > 4) is computed by the T_ program. The case with time 10
  // is at risk at all three event times: C is 0 at 2 and 1 at 5 and 9.
  makeFile({numeric("TIME"), numeric("STATUS"), numeric("X"), numeric("T_"), numeric("C")},
           {{num(2), num(1), num(1), num(M), num(M)}, {num(5), num(1), num(1), num(M), num(M)},
            {num(9), num(1), num(2), num(M), num(M)}, {num(10), num(0), num(2), num(M), num(M)}});
  std::string error;
  int32_t column = 0;
  auto c = host::Expression::compile("T_ > 4", host::activeFile().dict, error, column);
  ASSERT_TRUE(c) << error;
  host::timeProgram().tIndex = 4;
  host::timeProgram().steps = {{5, std::move(c)}};
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"X"}, {"C"}},
                                {{"X", cox::tbl::kCtrIndicator, 0, {}},
                                 {"C", cox::tbl::kCtrIndicator, 0, {}}}}));
  // Rows: 1 (case at 2) + 2 (at 5) + 3 (at 9) + 3 (at 10) = 9.
  EXPECT_EQ(wa().i32(host::Idx4{CXBLK.grptdrows}), 9);
  // X, before T_, counts once per case; C once per row: 0 at the four rows at time 2, 1 at
  // the five rows at 5 and 9.
  EXPECT_EQ(frequency(1, 1), 2.0);
  EXPECT_EQ(frequency(1, 2), 2.0);
  EXPECT_EQ(frequency(2, 0), 4.0);
  EXPECT_EQ(frequency(2, 1), 5.0);
}

TEST_F(PrepassTest, NoRoomForTheTimeDependentCountsStopsTheCommand) {
  makeFile({numeric("TIME"), numeric("STATUS"), numeric("X"), numeric("T_"), numeric("Z")},
           {{num(2), num(1), num(1), num(M), num(M)}});
  std::string error;
  int32_t column = 0;
  auto z = host::Expression::compile("X * T_", host::activeFile().dict, error, column);
  host::timeProgram().tIndex = 4;
  host::timeProgram().steps = {{5, std::move(z)}};
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"X"}, {"Z"}}, {}}));
  host::test::failRequest(1);
  cox::CxTimeDependentCounts(wa(), 1);
  host::test::clearAllocationFaults();
  EXPECT_TRUE(messageLogged(18872));
  EXPECT_TRUE(host::CMNGLB.errflag) << "the store must not be built from missing counts";
}

TEST_F(PrepassTest, GroupMatricesCanBeFreedAfterTheAnalysisLevel) {
  makeFile({numeric("G"), numeric("TIME"), numeric("STATUS"), numeric("X"), numeric("T_"),
            numeric("Z")},
           {{num(1), num(2), num(1), num(1), num(M), num(M)},
            {num(2), num(3), num(1), num(1), num(M), num(M)}});
  host::activeFile().splitVars = {1};
  std::string error;
  int32_t column = 0;
  auto z = host::Expression::compile("X * T_", host::activeFile().dict, error, column);
  host::timeProgram().tIndex = 5;
  host::timeProgram().steps = {{6, std::move(z)}};
  ASSERT_TRUE(prepare(ModelSpec{"TIME", "STATUS", "", {1.0}, {{"X"}, {"Z"}}, {}}));
  ASSERT_EQ(CXBLK.ngroup, 2);
  const int32_t first = wa().i32(host::Idx4{CXBLK.grptm});
  EXPECT_EQ(host::TMSIZE(wa(), first), 1);
  // The driver releases the analysis level before it frees the matrices: the handles must
  // still be readable then (checked views fault on a released block).
  host::SPLFRE(wa(), 7);
  cox::CxFreeGroupMatrices(wa(), CXBLK.ngroup, CXBLK.grptm);
  EXPECT_EQ(wa().i32(host::Idx4{CXBLK.grptm}), 0);
}

}  // namespace
