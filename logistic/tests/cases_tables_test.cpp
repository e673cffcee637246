// The tables the preparation of a split group prints: the dependent variable's encoding and
// group labels, the categorical coding table with its order and notes, and the names of the
// interaction parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases_fixture.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "logistic/cases/split_prepare.h"
#include "logistic/command/lr_blocks.h"

namespace lrtest {
namespace {

using host::Idx4;
using lgr::LROPT;
using lgr::LRSPL;
namespace tbl = lgr::tbl;

class TablesTest : public LrCasesTest {
 protected:
  void TearDown() override {
    lgr::LrReleaseSplit(wa());
    host::OBPEND(wa());
    LrCasesTest::TearDown();
  }
  int32_t prepare() {
    openSplitPass();
    nextGroup();
    int32_t status = 0;
    lgr::LrPrepareSplit(1, wa(), status);
    return status;
  }
  std::string groupLabel(int32_t k) const {
    host::WorkArea& w = host::theWorkArea();
    return std::string(w.bytes(Idx4{LRSPL.grouplabels[k]}), size_t(LRSPL.grouplabellen[k]));
  }
  // The index of the first listing line that is text, -1 when none.
  int32_t lineIs(const std::string& text) const {
    const auto lines = listingLines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == text) return int32_t(i);
    return -1;
  }
  // The index of the first listing line holding text, -1 when none.
  int32_t lineWith(const std::string& text) const {
    const auto lines = listingLines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return int32_t(i);
    return -1;
  }
};

TEST_F(TablesTest, StringDependentKeepsTheOrderOfFirstAppearance) {
  auto y = string8("y", 8);
  y.valueLabels[{str("A"), true}] = "Accepted";
  makeFile({y, numeric("x")},
           {{str("B"), num(1)}, {str("A"), num(2)}, {str("B"), num(3)}, {str("A"), num(5)}});
  define("y", {Num("x")});
  ASSERT_EQ(prepare(), 0);
  // B met first: coded 0.
  const int32_t at = lineWith("Dependent Variable Encoding:");
  ASSERT_GE(at, 0);
  const auto lines = listingLines();
  EXPECT_EQ(lines[size_t(at + 4)].substr(0, 1), "B");
  EXPECT_EQ(lines[size_t(at + 4)].substr(15, 1), "0");
  EXPECT_EQ(lines[size_t(at + 5)].substr(0, 1), "A");
  EXPECT_EQ(groupLabel(0), "B");
  EXPECT_EQ(groupLabel(1), "Accepted");
}

TEST_F(TablesTest, NumericDependentCodesTheSmallerValueZero) {
  auto y = numeric("y");
  y.valueLabels[{num(2), false}] = "Two";
  makeFile({y, numeric("x")}, {{num(5), num(1)}, {num(2), num(2)}, {num(5), num(3)}});
  define("y", {Num("x")});
  ASSERT_EQ(prepare(), 0);
  EXPECT_EQ(groupLabel(0), "Two");
  EXPECT_EQ(groupLabel(1), "5.00");
}

TEST_F(TablesTest, CodingTableBlocksLargestFirstWithTheNotes) {
  // c has 3 categories, e has 5; z is a 0/1 variable coded by the default deviation.
  std::vector<std::vector<host::Cell8>> rows;
  for (int32_t i = 0; i < 15; ++i)
    rows.push_back({num(i % 2), num(i % 3 + 1), num(i % 5 + 1), num(i % 2 == 0 ? 0 : 1)});
  makeFile({numeric("y"), numeric("c"), numeric("e"), numeric("z")}, rows);
  define("y", {Cat("c"), Cat("e"), Cat("z")});
  ASSERT_EQ(prepare(), 0);
  const int32_t e = lineIs("E");
  const int32_t c = lineIs("C");
  const int32_t z = lineIs("Z");
  ASSERT_GE(e, 0);
  EXPECT_LT(e, c);  // five categories before three
  EXPECT_LT(c, z);  // three before two
  EXPECT_GE(lineWith("Note:  Category variable(s) with 0,1-values have been recoded"), 0);
  EXPECT_GE(lineWith("Note:  This coding results in deviation coefficients."), 0);
  // One heading over all three blocks: they fit on the page.
  int32_t headings = 0;
  for (const auto& line : listingLines())
    headings += line.find_first_not_of(' ') != std::string::npos &&
                line.substr(line.find_first_not_of(' ')) == "Parameter";
  EXPECT_EQ(headings, 1) << listingText();
}

TEST_F(TablesTest, IndicatorCodingDrawsNoNotes) {
  std::vector<std::vector<host::Cell8>> rows;
  for (int32_t i = 0; i < 6; ++i) rows.push_back({num(i % 2), num(i % 2 == 0 ? 0 : 1)});
  makeFile({numeric("y"), numeric("z")}, rows);
  LROPT.ncontrasts = 1;
  define("y", {Cat("z", lgr::kCtrIndicator)});
  ASSERT_EQ(prepare(), 0);
  EXPECT_LT(lineWith("Note:"), 0);
}

TEST_F(TablesTest, InteractionParametersAreNamedInOrder) {
  std::vector<std::vector<host::Cell8>> rows;
  for (int32_t i = 0; i < 12; ++i) rows.push_back({num(i % 2), num(i + 1), num(i % 3 + 1)});
  makeFile({numeric("y"), numeric("a"), numeric("c")}, rows);
  define("y", {Num("a"), Cat("c"), Inter({1, 2})});
  ASSERT_EQ(prepare(), 0);
  const int32_t at = lineWith("      Interactions:");
  ASSERT_GE(at, 0);
  const auto lines = listingLines();
  EXPECT_EQ(lines[size_t(at + 2)], "INT_1    A by C(1)");
  EXPECT_EQ(lines[size_t(at + 3)], "INT_2    A by C(2)");
}

}  // namespace
}  // namespace lrtest
