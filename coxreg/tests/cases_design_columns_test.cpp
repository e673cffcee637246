// Design columns: column counts of plain, categorical and interaction terms, the order of an
// interaction's columns, the cap on their number, and the walk that forms a case's values.
#include <gtest/gtest.h>

#include <vector>

#include "cases_fixture.h"
#include "coxreg/cases/design_columns.h"
#include "coxreg/cases/store_support.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "coxreg/fit/term_table.h"
#include "host/blocks.h"

namespace {

using namespace coxtest;
using cox::CXBLK;

class DesignColumnsTest : public CoxCasesTest {
 protected:
  // TIME STATUS X G3 G4 ONE: G3 takes 1..3, G4 1..4, ONE is always 5; 12 cases.
  void makeGrid() {
    std::vector<std::vector<host::Cell8>> rows;
    for (int i = 0; i < 12; ++i)
      rows.push_back({num(10 + i), num(i % 2), num(0.5 * i), num(1 + i % 3), num(1 + i % 4),
                      num(5)});
    makeFile({numeric("TIME"), numeric("STATUS"), numeric("X"), numeric("G3"), numeric("G4"),
              numeric("ONE")},
             rows);
  }
  std::vector<int32_t> lastColumns() {
    const int32_t* trm = &wa().i32(host::Idx4{CXBLK.trmtab});
    std::vector<int32_t> last;
    for (int32_t t = 1; t <= CXBLK.ntrm; ++t) last.push_back(cox::termLastColumn(trm, t));
    return last;
  }
  // Puts values into the case buffer and forms the design values.
  std::vector<double> designValues(const std::vector<double>& caseValues) {
    double* slots = &wa().f64(host::Idx8{host::CMNGLB.casepos});
    for (size_t i = 0; i < caseValues.size(); ++i) slots[i] = caseValues[i];
    EXPECT_TRUE(cox::lookUpCategories(wa(), slots, "test"));
    std::vector<double> out(static_cast<size_t>(CXBLK.ncovar), -1.0);
    cox::CxInteractionValues(wa(), &wa().i32(host::Idx4{designTable()}), out.data());
    return out;
  }
};

constexpr int32_t kIndicator = cox::tbl::kCtrIndicator;

TEST_F(DesignColumnsTest, CountsColumnsOfEveryKindOfTerm) {
  makeGrid();
  ModelSpec spec{"TIME", "STATUS", "", {1.0},
                 {{"X"}, {"G3"}, {"G4"}, {"ONE"}, {"G3", "G4"}, {"G3", "G4", "X"}, {"ONE", "X"}},
                 {{"G3", kIndicator, 1, {}}, {"G4", kIndicator, 1, {}}, {"ONE", kIndicator, 1, {}}}};
  ASSERT_TRUE(prepare(spec));
  // X 1; G3 2; G4 3; ONE none; G3*G4 6; G3*G4*X still 6; ONE*X none.
  EXPECT_EQ(lastColumns(), (std::vector<int32_t>{1, 3, 6, 6, 12, 18, 18}));
  EXPECT_EQ(CXBLK.ncovar, 18);
  EXPECT_EQ(CXBLK.nhidcol, 0);
  // The variable lists carry each variable's column count.
  const int32_t* trm = &wa().i32(host::Idx4{CXBLK.trmtab});
  const int32_t run = cox::termVariableIndex(trm, 6);
  EXPECT_EQ(wa().i32(host::Idx4{run + 3}), 2);
  EXPECT_EQ(wa().i32(host::Idx4{run + 4}), 3);
  EXPECT_EQ(wa().i32(host::Idx4{run + 5}), 1);
}

TEST_F(DesignColumnsTest, SizingPassCountsEveryTermsCells) {
  makeGrid();
  ModelSpec spec{"TIME", "STATUS", "", {1.0}, {{"X"}, {"G3", "G4"}, {"ONE"}},
                 {{"G3", kIndicator, 1, {}}, {"G4", kIndicator, 1, {}}, {"ONE", kIndicator, 1, {}}}};
  ASSERT_TRUE(prepare(spec));
  int32_t cells = 0;
  cox::cxedrp(wa(), CXBLK.cattab, CXBLK.trmtab, CXBLK.varset, 0, 0, cells);
  EXPECT_EQ(cells, 1 + (1 + 4) + (1 + 8) + (1 + 4));
  // The filled table keeps no entry for ONE: X's entry, G3*G4's entry, the end mark.
  const int32_t* table = &wa().i32(host::Idx4{designTable()});
  EXPECT_EQ(table[0], 1);
  EXPECT_EQ(table[5], 2);
  EXPECT_EQ(table[14], 0);
}

TEST_F(DesignColumnsTest, InteractionColumnsRunFirstMemberFastest) {
  makeGrid();
  ModelSpec spec{"TIME", "STATUS", "", {1.0}, {{"X"}, {"G3"}, {"G4"}, {"G3", "G4", "X"}},
                 {{"G3", kIndicator, 1, {}}, {"G4", kIndicator, 1, {}}}};
  ASSERT_TRUE(prepare(spec));
  // TIME STATUS X G3 G4 ONE = 7, 1, 2.5, G3 = 2, G4 = 3, 5. Indicator coding against the first
  // category: G3 = 2 gives (1, 0); G4 = 3 gives (0, 1, 0). The interaction's six columns are
  // (G3a G4a, G3b G4a, G3a G4b, G3b G4b, G3a G4c, G3b G4c) times X: only G3a G4b is 1 * 1 * 2.5.
  const std::vector<double> expected{2.5, 1, 0, 0, 1, 0, 0, 0, 2.5, 0, 0, 0};
  EXPECT_EQ(designValues({7, 1, 2.5, 2, 3, 5}), expected);
  // The walk leaves every running position at 0, so the next case starts afresh.
  EXPECT_EQ(designValues({7, 1, 2.5, 2, 3, 5}), expected);
  EXPECT_EQ(designValues({7, 1, -1.0, 3, 4, 5}),
            (std::vector<double>{-1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, -1}));
}

TEST_F(DesignColumnsTest, ColumnCountsAreCappedAboveTenThousand) {
  struct Case {
    int32_t categories;
    int32_t ncovar;
  };
  for (const Case& c : {Case{101, 10000}, Case{102, 10001}}) {
    SCOPED_TRACE(c.categories);
    TearDown();
    SetUp();
    std::vector<std::vector<host::Cell8>> rows;
    for (int i = 0; i < c.categories; ++i) rows.push_back({num(1 + i), num(1), num(i), num(i)});
    makeFile({numeric("TIME"), numeric("STATUS"), numeric("A"), numeric("B")}, rows);
    ModelSpec spec{"TIME", "STATUS", "", {1.0}, {{"A", "B"}},
                   {{"A", kIndicator, 1, {}}, {"B", kIndicator, 1, {}}}};
    ASSERT_TRUE(prepare(spec));
    EXPECT_EQ(CXBLK.ncovar, c.ncovar);
  }
}

}  // namespace
