// The first data pass: per split group its case count, the dependent's distinct values in
// order of first appearance, each categorical variable's values (sorted when numeric) with
// their category maps, and the group's copy of the term list.
#include <gtest/gtest.h>

#include <cstring>

#include "command_fixture.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/pool.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_data_pass.h"
#include "logistic/command/lr_support.h"

namespace lrcmd {
namespace {

using lgr::LROPT;
using lgr::LRSPL;
namespace tbl = lgr::tbl;
using velktest::num;
using velktest::str;

// Each test fills the active file with makeFile, then pass takes a command through its terms and
// on into LrFirstDataPass. The readers below follow the cell numbers left in LRSPL into the work
// area, so they have something to read only after a pass that found at least one group. Groups and
// variable-table entries both count from 1.
class DataPassTest : public CommandTest {
 protected:
  // Y, CAT (numeric, categorical), S(A8, categorical), X, G (split).
  void makeFile(const std::vector<std::vector<host::Cell8>>& rows, bool split = false) {
    host::Variable y = numeric("Y");
    // Declares 9 as the one user-missing value of Y, so a row can have a dependent that is missing
    // either by this value or as system-missing.
    y.missing.kind = 1;
    y.missing.v[0] = 9;  // user-missing
    useVariables({y, numeric("CAT"), string8("S", 8), numeric("X"), numeric("G")});
    for (const auto& r : rows) host::activeFile().appendRow(r.data());
    // Dictionary numbers count from 1 in the order the variables were added, so 5 is G.
    if (split) host::activeFile().splitVars = {5};
  }
  // The options are appended straight after "/CATEGORICAL CAT", so they need their own leading
  // blank. A failed assertion leaves only this helper, not the calling test; status_ then keeps
  // its -1, which is why tests check it for 0 before reading tables.
  void pass(const std::string& options = "") {
    run("Y WITH X CAT S /CATEGORICAL CAT" + options, Stage::Terms);
    ASSERT_FALSE(errorFlag());
    host::OBINIT(wa());
    // Starts at a value other than success, so a 0 afterwards must have been set by the pass.
    int32_t status = -1;
    lgr::LrFirstDataPass(wa(), status);
    status_ = status;
  }
  // LRSPL.valuetables is the first of a run of cells, one per group, each holding the cell number
  // of that group's value table.
  int32_t groupTables(int32_t g) const { return wa().i32(host::Idx4{LRSPL.valuetables + g - 1}); }
  // The table's own fields are 4-byte cells, but kVtValues holds an index in 8-byte cells, hence
  // Idx8 for the values themselves.
  std::vector<double> numbers(int32_t g, int32_t entry) const {
    std::vector<double> out;
    const int32_t vt = groupTables(g);
    for (int32_t k = 0; k < lgr::LrValueCell(wa(), vt, entry, tbl::kVtNvalues); ++k)
      out.push_back(wa().f64(host::Idx8{lgr::LrValueCell(wa(), vt, entry, tbl::kVtValues) + k}));
    return out;
  }
  // Reads the same value cells as eight characters and drops the blank padding. For an all-blank
  // value find_last_not_of gives npos, which plus 1 wraps to 0, so the whole string is erased and
  // "" is returned.
  std::vector<std::string> strings(int32_t g, int32_t entry) const {
    std::vector<std::string> out;
    const int32_t vt = groupTables(g);
    for (int32_t k = 0; k < lgr::LrValueCell(wa(), vt, entry, tbl::kVtNvalues); ++k) {
      const host::Cell8& c = wa().cell(host::Idx8{lgr::LrValueCell(wa(), vt, entry, tbl::kVtValues) + k});
      std::string s(c.c, 8);
      s.erase(s.find_last_not_of(' ') + 1);
      out.push_back(s);
    }
    return out;
  }
  // The map has its own length, kVtCatMapSize, which is read separately from the number of values.
  std::vector<int32_t> catmap(int32_t g, int32_t entry) const {
    const int32_t vt = groupTables(g);
    std::vector<int32_t> out;
    for (int32_t k = 0; k < lgr::LrValueCell(wa(), vt, entry, tbl::kVtCatMapSize); ++k)
      out.push_back(wa().i32(host::Idx4{lgr::LrValueCell(wa(), vt, entry, tbl::kVtCatMap) + k}));
    return out;
  }
  // The dependent's record starts with the number of values, followed by the 8-byte index of the
  // first one.
  std::vector<double> dependent(int32_t g) const {
    const int32_t rec = lgr::RecordCell(LRSPL.deprecords, g, tbl::kDrCells, 1);
    std::vector<double> out;
    for (int32_t k = 0; k < wa().i32(host::Idx4{rec}); ++k)
      out.push_back(wa().f64(host::Idx8{wa().i32(host::Idx4{rec + 1}) + k}));
    return out;
  }
  int32_t cases(int32_t g) const { return wa().i32(host::Idx4{LRSPL.splitcounts + g - 1}); }
  int32_t status_ = -1;
};

const double kMiss = host::kSysmis;

// Rows 2 and 4 have a missing Y (system-missing and 9) but still count as cases and still supply
// values: the blank string in the expected list for S comes from row 4 alone. CAT arrives as 3, 1,
// 2, 1 and is expected as 1, 2, 3.
TEST_F(DataPassTest, OneGroupWithoutSplitting) {
  // Entries: X (1), CAT (2), S (3).
  makeFile({{num(1), num(3), str("b"), num(0), num(1)},
            {num(kMiss), num(1), str("a"), num(1), num(1)},
            {num(0), num(2), str("b"), num(2), num(1)},
            {num(9), num(1), str(" "), num(3), num(1)}});
  pass();
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(LRSPL.nsplits, 1);
  EXPECT_EQ(cases(1), 4);
  EXPECT_EQ(dependent(1), (std::vector<double>{1, 0}));  // missing values are not noted
  EXPECT_EQ(numbers(1, 2), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(catmap(1, 2), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(strings(1, 3), (std::vector<std::string>{"b", "a", ""}));  // first appearance
  EXPECT_EQ(numbers(1, 1), (std::vector<double>{0, 0}));  // room for a numeric's range
  const int32_t terms = wa().i32(host::Idx4{LRSPL.splitterms});
  // The first cell of the group's term list copy holds the number of terms.
  EXPECT_EQ(wa().i32(host::Idx4{terms}), LROPT.nterms);
  EXPECT_EQ(wa().i32(host::Idx4{lgr::LRMOD.finals}), 0);
  EXPECT_EQ(lgr::LRMOD.finalpos, 1);
}

TEST_F(DataPassTest, UserMissingNotedWithInclude) {
  makeFile({{num(1), num(1), str("a"), num(0), num(1)}, {num(9), num(1), str("a"), num(0), num(1)}});
  pass(" /MISSING INCLUDE");
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(dependent(1), (std::vector<double>{1, 9}));
}

// CAT is 5, 4 in group 1 and 7 in group 2, so a value carried over from one group to the other
// would show up in these lists.
TEST_F(DataPassTest, GroupsKeepTheirOwnValues) {
  makeFile({{num(1), num(5), str("x"), num(0), num(1)},
            {num(0), num(4), str("y"), num(0), num(1)},
            {num(0), num(7), str("z"), num(0), num(2)}},
           /*split=*/true);
  pass();
  ASSERT_EQ(status_, 0);
  ASSERT_EQ(LRSPL.nsplits, 2);
  EXPECT_EQ(cases(1), 2);
  EXPECT_EQ(cases(2), 1);
  EXPECT_EQ(numbers(1, 2), (std::vector<double>{4, 5}));
  EXPECT_EQ(numbers(2, 2), (std::vector<double>{7}));
  EXPECT_EQ(dependent(2), (std::vector<double>{0}));
  EXPECT_EQ(strings(2, 3), (std::vector<std::string>{"z"}));
}

TEST_F(DataPassTest, ThirtyGroupsGrowTheDependentRecords) {
  std::vector<std::vector<host::Cell8>> rows;
  // Y is g % 2, so neighbouring groups differ: group 30 must hold 0 and group 29 must hold 1,
  // which would reveal a record read from the wrong place.
  for (int32_t g = 1; g <= 30; ++g) rows.push_back({num(g % 2), num(1), str("a"), num(0), num(g)});
  makeFile(rows, /*split=*/true);
  pass();
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(LRSPL.nsplits, 30);
  EXPECT_EQ(LRSPL.depcount, 30);
  EXPECT_EQ(LRSPL.depcap, 30);
  EXPECT_EQ(dependent(30), (std::vector<double>{0}));
  EXPECT_EQ(dependent(29), (std::vector<double>{1}));
}

// Columns from the first pass's values: the constant, X, CAT (3 values: 2), S (2 values: 1)
// and CAT by S (2 x 1); the widest interaction has two factors.
TEST_F(DataPassTest, DesignColumnsFromTheFirstPassValues) {
  makeFile({{num(1), num(3), str("b"), num(0), num(1)},
            {num(0), num(1), str("a"), num(1), num(1)},
            {num(0), num(2), str("b"), num(2), num(1)}});
  // Calls run directly because pass has a fixed variable list without the interaction.
  run("Y WITH X CAT S CAT BY S /CATEGORICAL CAT", Stage::Terms);
  host::OBINIT(wa());
  int32_t status = -1;
  lgr::LrFirstDataPass(wa(), status);
  ASSERT_EQ(status, 0);
  int32_t ncols = 0, maxfactors = 0;
  lgr::LrCountDesignColumns(ncols, maxfactors, groupTables(1), wa());
  EXPECT_EQ(ncols, 1 + 1 + 2 + 1 + 2);
  EXPECT_EQ(maxfactors, 2);
  // ncols still holds 7 here, so the expected 6 also shows that the count starts afresh on each
  // call.
  lgr::LROPT.constant = false;
  lgr::LrCountDesignColumns(ncols, maxfactors, groupTables(1), wa());
  EXPECT_EQ(ncols, 6);
}

// A file without cases holds nothing to analyse: no group, and no failure.
TEST_F(DataPassTest, EmptyFileIsNoFailure) {
  makeFile({});
  pass();
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(LRSPL.nsplits, 0);
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace lrcmd
