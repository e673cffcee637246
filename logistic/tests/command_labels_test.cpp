// Parameter labels of an interaction: categories from the parameter's position, parentheses,
// and the "..." shortening where the label may be shortened.
#include <gtest/gtest.h>

#include <cstring>

#include "command_fixture.h"
#include "host/pool.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"
#include "logistic/command/lr_terms.h"

namespace lrcmd {
namespace {

namespace tbl = lgr::tbl;

// Y WITH AAAAAAAA BY BBBBBBBB, both categorical with three categories in the group.
class LabelTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    useVariables({numeric("Y"), numeric("AAAAAAAA"), numeric("BBBBBBBB")});
    run("Y WITH AAAAAAAA BY BBBBBBBB /CATEGORICAL AAAAAAAA BBBBBBBB", Stage::Terms);
    ASSERT_EQ(lgr::LROPT.nvars, 3);
    host::SPLGTB(wa(), lgr::kLevelCommand, tables_, 4, 3 * tbl::kVtCells, 4);
    int32_t cols = 0;
    host::SPLGTB(wa(), lgr::kLevelCommand, cols, 4, 4, 4);
    for (int32_t k = 0; k < 4; ++k) wa().i32(host::Idx4{cols + k}) = k + 1;
    for (int32_t e : {1, 2}) lgr::LrValueCell(wa(), tables_, e, tbl::kVtNcats) = 3;
    lgr::LrValueCell(wa(), tables_, 3, tbl::kVtFactors) =
        lgr::LrEntryCell(wa(), 3, tbl::kVeFactorList);
    lgr::LrValueCell(wa(), tables_, 3, tbl::kVtColList) = cols;
  }
  int32_t tables_ = 0;
};

struct LabelCase {
  const char* name;
  int32_t width, position, parameter;
  bool parenthesise;
  bool done;
  std::string text;  // columns 1..width, trailing blanks dropped
  int32_t after;     // the position afterwards
};

class TermLabels : public LabelTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(TermLabels, WriteOrShorten) {
  const LabelCase& c = GetParam();
  std::string text(size_t(c.width), ' ');
  int32_t position = c.position;
  bool done = !c.done;
  lgr::LrTermLabel(3, c.parameter, tables_, text.data(), c.width, position, c.parenthesise, done,
                   wa());
  EXPECT_EQ(done, c.done);
  EXPECT_EQ(position, c.after);
  if (c.done) {
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(text, c.text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TermLabels,
    ::testing::Values(
        LabelCase{"Parenthesised", 80, 5, 4, true, true, "    (AAAAAAAA(2) by BBBBBBBB(2))", 33},
        LabelCase{"Plain", 80, 1, 2, false, true, "AAAAAAAA(1) by BBBBBBBB(2)", 27},
        LabelCase{"ShortenedWithParenthesis", 20, 1, 4, true, true, "(AAAAAAAA(2) by ...)", 21},
        LabelCase{"ShortenedPlain", 20, 1, 4, false, true, "AAAAAAAA(2) by ...", 19},
        // Starting at column 12 of a page other than 80 wide: no shortening, nothing done.
        LabelCase{"NotShortened", 20, 12, 4, true, false, "", 12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelTest, CategoryLabelOfAVariable) {
  std::string text(20, ' ');
  int32_t position = 3;
  bool done = false;
  lgr::LrCategoryLabel(1, 2, tables_, text.data(), 20, position, true, done, wa());
  EXPECT_TRUE(done);
  EXPECT_EQ(position, 14);
  EXPECT_EQ(text.substr(2, 11), "AAAAAAAA(2)");
  lgr::LrCategoryLabel(0, 2, tables_, text.data(), 20, position, true, done, wa());
  EXPECT_TRUE(done);  // entry 0 appends nothing
  EXPECT_EQ(position, 14);
}

}  // namespace
}  // namespace lrcmd
