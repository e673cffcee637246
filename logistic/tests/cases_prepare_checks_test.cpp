// What the preparation of a split group does with models the group cannot estimate as given:
// removed variables, reduced interactions, skipped groups and the statuses that stop a group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases_fixture.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/files.h"
#include "logistic/cases/split_group.h"
#include "logistic/cases/split_prepare.h"
#include "logistic/command/lr_blocks.h"

namespace lrtest {
namespace {

using lgr::LROPT;
using lgr::LRSPL;
// The column gone holds only this value, so a model that uses gone loses every case.
constexpr double M = host::kSysmis;

// One model and what its preparation must bring. The fields are filled by position, so each row of
// the table states constant, selectNone, status and estvars in that order before the two text
// lists, which are searched as parts of the whole listing.
struct CheckCase {
  const char* what;
  std::string dependent;
  std::vector<Entry> entries;
  bool constant = true;
  bool selectNone = false;
  int32_t status = 0;
  int32_t estvars = -1;  // -1: not checked
  std::vector<std::string> printed;
  std::vector<std::string> notPrinted;
};

class PrepareChecksTest : public LrCasesTest {
 protected:
  // The split is released before the base class takes the bench down. A test that has already
  // released its group comes here as well, so LrReleaseSplit has to accept a second call.
  void TearDown() override {
    lgr::LrReleaseSplit(wa());
    host::OBPEND(wa());
    LrCasesTest::TearDown();
  }
  // Eight cases: y alternates 0 and 1, a runs from 1 to 8, c cycles through 1, 2, 3 and y3 through
  // 0, 1, 2. The columns b, d, s and one are constant, each there to set off a removal, a skip or
  // a refusal.
  void makeSample() {
    std::vector<std::vector<host::Cell8>> rows;
    for (int32_t i = 0; i < 8; ++i)
      rows.push_back({num(i % 2), num(i + 1), num(5), num(i % 3 + 1), num(1), num(1),
                      num(i % 3), num(1), num(M)});
    makeFile({numeric("y"), numeric("a"), numeric("b"), numeric("c"), numeric("d"),
              numeric("s"), numeric("y3"), numeric("one"), numeric("gone")},
             rows);
  }
};

// Runs all models in one test, with its own SetUp and TearDown around each. The framework adds one
// more SetUp before the first and one more TearDown after the last, so both must bear being called
// twice in a row.
TEST_F(PrepareChecksTest, RemovalsSkipsAndStatuses) {
  // estvars counts terms, not design columns: with B constant, A * B * C shrinks to A * C, which
  // leaves A, C and A * C, so 3. The three categories of c give that interaction two parameters,
  // hence INT_1 and INT_2 but no INT_3.
  const std::vector<CheckCase> cases = {
      {"constant covariate with a constant", "y", {Num("a"), Num("b")}, true, false, 0, 1,
       {"The variable B is constant for all selected cases.",
        "Since a constant was requested in the model,", "it will be removed from the analysis."},
       {}},
      {"constant covariate without a constant stays", "y", {Num("a"), Num("b")}, false, false, 0,
       2, {}, {"is constant"}},
      {"categorical with one category", "y", {Num("a"), Cat("d")}, true, false, 0, 1,
       {"The category variable D is constant for all selected cases."}, {}},
      {"interaction losing a factor", "y",
       {Num("a"), Num("b"), Cat("c"), Inter({1, 2, 3})}, true, false, 0, 3,
       {"The interaction A * B * C", "has been reduced to A * C.", "      Interactions:",
        "INT_1", "INT_2"},
       {"INT_3"}},
      {"interaction reduced to a main effect is dropped", "y",
       {Num("a"), Num("b"), Inter({1, 2})}, true, false, 0, 1,
       {"The interaction A * B", "has been reduced to A.",
        "The interaction A is redundant and will be dropped."},
       {}},
      {"no selected cases", "y", {Num("a")}, true, true, -1, -1,
       {"Since there are no selected cases,", "this split file will be skipped."},
       {"Dependent Variable Encoding:"}},
      {"every case missing", "y", {Num("a"), Num("gone")}, true, false, 0, -1,
       {"Number of cases included in the analysis: 0", "Since there are no cases,",
        "estimation cannot be performed."},
       {"Dependent Variable Encoding:"}},
      {"every variable constant without a constant", "y", {Cat("d")}, false, false, 0, 0, {"Since there are no variables remaining,", "estimation cannot be performed."}, {}},
      {"three dependent values", "y3", {Num("a")}, true, false, 5, -1,
       {"The dependent variable has more than 2 values."}, {}},
      {"one dependent value", "one", {Num("a")}, true, false, 6, -1,
       {"The dependent variable has less than 2 values."}, {}},
      {"indicator reference beyond the categories", "y", {Cat("c", lgr::kCtrIndicator, 4)},
       true, false, 20, -1, {}, {"Parameter"}},
      {"polynomial metric of another length", "y",
       {Cat("c", lgr::kCtrPolynomial, 0, {1, 2, 4, 8})}, true, false, 11, -1, {}, {}},
      {"special matrix for another number of categories", "y",
       {Cat("c", lgr::kCtrSpecial, 0, {1, -1})}, true, false, 12, -1, {}, {}},
  };
  // HasFailure stays true for the rest of the test once anything has failed, so this flag keeps
  // the listing to one copy, that of the first failing model.
  bool failed = false;
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    makeSample();
    LROPT.constant = c.constant;
    // s is 1 in every row, so the condition s > 1 selects no case.
    if (c.selectNone) {
      LROPT.select = true;
      LROPT.selvar = var("s");
      LROPT.selrel = lgr::kRelGt;
      LROPT.selvalue = 1;
    }
    define(c.dependent, c.entries);
    openSplitPass();
    nextGroup();
    int32_t status = 0;
    lgr::LrPrepareSplit(1, wa(), status);
    // The checks below read estvars and the listing after this call, so the release must leave
    // both as the preparation set them.
    lgr::LrReleaseSplit(wa());
    EXPECT_EQ(status, c.status);
    if (c.estvars >= 0) {
      EXPECT_EQ(LRSPL.estvars, c.estvars);
    }
    const std::string text = listingText();
    for (const auto& line : c.printed) EXPECT_NE(text.find(line), std::string::npos) << line;
    for (const auto& line : c.notPrinted) EXPECT_EQ(text.find(line), std::string::npos) << line;
    if (::testing::Test::HasFailure() && !failed) {
      failed = true;
      ADD_FAILURE() << text;
    }
    TearDown();
  }
}

}  // namespace
}  // namespace lrtest

namespace lrtest {
namespace {

// k(k - 1) cells of a coding matrix pass 32 bits long before the pool refuses them: 65537
// categories would wrap to a block of 65536 cells, far too small for the matrix written into
// it. The group is refused as the work area exhausted.
TEST_F(PrepareChecksTest, ACodingMatrixBeyond32BitsIsRefused) {
  makeSample();
  define("y", {Num("a"), Cat("c")});
  openSplitPass();
  nextGroup();
  // The second count wraps too: 200000 x 199999 = 39,999,800,000 cells, which would be
  // 1,345,094,336 in 32 bits, a positive and plausible size.
  for (const int32_t categories : {65537, 200000}) {
    SCOPED_TRACE(categories);
    // Only the category count of entry 2, c, is overwritten; its value list still has three
    // values. The contrast step is therefore called alone, without the rest of the preparation.
    valueWord(2, lgr::tbl::kVtNcats) = categories;
    int32_t status = 0;
    lgr::LrSplitContrasts(valueTables(), wa(), status);
    EXPECT_EQ(status, lgr::kLrExhausted);
    // The word stays 0, so no later step can take it for the handle of a matrix.
    EXPECT_EQ(valueWord(2, lgr::tbl::kVtCodMatrix), 0);
  }
}

}  // namespace
}  // namespace lrtest
