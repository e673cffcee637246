// Design rows of a split group against the design matrix R builds, and the reader's choice of
// cases, marks and dependent forms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cases_fixture.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/contrasts.h"
#include "host/files.h"
#include "host/pool.h"
#include "logistic/cases/case_marks.h"
#include "logistic/cases/case_store.h"
#include "logistic/cases/design_rows.h"
#include "logistic/cases/split_group.h"
#include "logistic/command/lr_blocks.h"

namespace lrtest {
namespace {

using host::Idx4;
using host::Idx8;
using lgr::LROPT;
using lgr::LRSPL;
namespace tbl = lgr::tbl;
constexpr double M = host::kSysmis;

// A row as the reader delivers it.
struct Row {
  double y, weight;
  bool selected, valuemissing, depmissing;
  int32_t sign;
  std::vector<double> x;
};

class DesignRowsTest : public LrCasesTest {
 protected:
  void TearDown() override {
    for (auto* b : {&LRSPL.flimits, &LRSPL.fcounters, &LRSPL.frows})
      host::FREMEM(b->handle, 4, 4, b->size, wa());
    host::FREMEM(LRSPL.fproducts.handle, 8, 8, LRSPL.fproducts.size, wa());
    LRSPL.flimits = LRSPL.fcounters = LRSPL.frows = LRSPL.fproducts = {};
    host::FREMEM(termrole_, 4, 4, rolesize_, wa());
    host::FREMEM(ninter_, 4, 4, nintersize_, wa());
    termrole_ = rolesize_ = ninter_ = nintersize_ = 0;
    lgr::LrReleaseStore(wa());
    if (LRSPL.onscratch) host::WCLOS2(host::CMNGLB.seqfcb);
    host::OBPEND(wa());
    LrCasesTest::TearDown();
  }

  // Loads group g and runs the group's marks, category scan, column layout, deviation coding
  // and dependent encoding; ncol := the design columns.
  void prepareGroup(int32_t g) {
    nextGroup();
    if (LRSPL.onscratch) host::FRWIND(host::CMNGLB.seqfcb);
    int32_t nselected = 0, nincluded = 0, status = 0;
    lgr::LrReleaseStore(wa());
    lgr::LrLoadSplitCases(g, ncases_, nselected, wa(), status);
    ASSERT_EQ(status, 0);
    host::FREMEM(termrole_, 4, 4, rolesize_, wa());
    host::FREMEM(ninter_, 4, 4, nintersize_, wa());
    termrole_ = ninter_ = 0;
    lgr::LrMarkTermRoles(termrole_, rolesize_, ninter_, nintersize_, valueTables(), wa(), status);
    ASSERT_EQ(status, 0);
    const int32_t* role = &wa().i32(Idx4{termrole_});
    lgr::LrCountIncludedCases(role, valueTables(), ncases_, nselected, nincluded, wa(), status);
    ASSERT_EQ(status, 0);
    lgr::LrScanSplitValues(role, valueTables(), ncases_, wa(), status);
    ASSERT_EQ(status, 0);
    lgr::LrSplitColumnCounts(role, valueTables(), wa(), status);
    ASSERT_EQ(status, 0);
    lgr::LrLayOutSplitDesign(ncol_, role, valueTables(), wa());
    for (int32_t e = 1; e <= LROPT.nvars; ++e) {
      const int32_t k = valueWord(e, tbl::kVtNcats);
      if (entryWord(e, tbl::kVeType) != lgr::kEntryCategorical || k < 2) continue;
      int32_t m = 0;
      host::SPLGTB(wa(), lgr::kLevelCommand, m, 8, k * (k - 1), 8);
      host::CTRDEV(k, &wa().f64(Idx8{m}), k, k);
      valueWord(e, tbl::kVtCodMatrix) = m;
    }
    lgr::LrEncodeDependent(ncases_, wa(), status);
    ASSERT_EQ(status, 0);
    lgr::LrMarkCases(role, valueTables(), ncases_, wa(), status);
    ASSERT_EQ(status, 0);
    if (LRSPL.flimits.handle == 0) {
      for (auto* b : {&LRSPL.flimits, &LRSPL.fcounters, &LRSPL.frows})
        host::GETMEM(b->handle, 4, 4, 4, b->size, wa());
      host::GETMEM(LRSPL.fproducts.handle, 8, 4, 8, LRSPL.fproducts.size, wa());
    }
  }

  std::vector<Row> readPass(int32_t mode, int32_t cases) {
    lgr::LrRewindDesignRows(mode, 0, cases, wa());
    std::vector<Row> rows;
    for (;;) {
      Row r;
      r.x.assign(size_t(ncol_), 0.0);
      bool eof = true;
      int32_t status = 0;
      lgr::LrNextDesignRow(r.y, r.x.data(), ncol_, r.weight, r.selected, r.sign,
                           r.valuemissing, r.depmissing, eof, wa(), status);
      EXPECT_EQ(status, 0);
      if (eof) {
        EXPECT_EQ(r.y, M);
        EXPECT_EQ(r.weight, M);
        break;
      }
      rows.push_back(r);
    }
    return rows;
  }

  int32_t ncases_ = 0, ncol_ = 0;
  int32_t termrole_ = 0, rolesize_ = 0, ninter_ = 0, nintersize_ = 0;
};

TEST_F(DesignRowsTest, BirthweightDesignMatchesR) {
  for (bool external : {false, true}) {
    SCOPED_TRACE(external ? "external" : "memory");
    SetUp();
    loadCsv(dataPath("logistic/birthwt.csv"));
    LROPT.external = external;
    define("low", {Num("lwt"), Num("age"), Cat("race"), Num("smoke"), Inter({2, 4}),
                   Inter({3, 4})});
    openSplitPass();
    prepareGroup(1);
    ASSERT_EQ(ncol_, 9);
    const auto rows = readPass(lgr::kRowsDesignTerms, lgr::kRowsUsable);
    const auto reference = readReference("logistic/design_birthwt.csv");
    ASSERT_EQ(rows.size(), reference.size());
    const auto data = readReference("logistic/birthwt.csv");
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].y, field(data[i][0])) << i;  // stored, not coded, with model 0
      for (int32_t j = 0; j < ncol_; ++j)
        EXPECT_NEAR(rows[i].x[size_t(j)], field(reference[i][size_t(j)]), 1e-12)
            << "case " << i + 1 << " column " << j + 1;
    }
    TearDown();
  }
}

// y in 5/2 coding, x numeric, c categorical with a category (3) only among unselected cases.
class SmallDesignTest : public DesignRowsTest {
 protected:
  void build() {
    makeFile({numeric("y"), numeric("x"), numeric("c"), numeric("s")},
             {{num(5), num(1.0), num(1), num(1)},
              {num(2), num(2.0), num(2), num(1)},
              {num(5), num(M), num(2), num(1)},
              {num(7), num(3.0), num(3), num(0)},
              {num(2), num(4.0), num(3), num(1)},
              {num(M), num(5.0), num(1), num(1)},
              {num(5), num(6.0), num(2), num(0)}});
    LROPT.select = true;
    LROPT.selvar = var("s");
    LROPT.selrel = lgr::kRelEq;
    LROPT.selvalue = 1;
    define("y", {Num("x"), Cat("c"), Inter({1, 2})});
    openSplitPass();
    prepareGroup(1);
  }
};

TEST_F(SmallDesignTest, MarksCodesAndMissingColumns) {
  build();
  // Case 5's category 3 occurs among usable selected cases, so c has 3 categories.
  EXPECT_EQ(valueWord(2, tbl::kVtNcats), 3);
  ASSERT_EQ(ncol_, 1 + 1 + 2 + 2);
  const auto rows = readPass(lgr::kRowsModelTerms, lgr::kRowsAllCases);
  ASSERT_EQ(rows.size(), 7u);
  // The codes the marks left: missing x (3), missing y (2), unselected (negative); the 7 of
  // case 4 is no encoded value and counts as a missing dependent.
  const std::vector<std::pair<bool, bool>> marks = {{false, false}, {false, false}, {true, false},
                                                    {false, true}, {false, false}, {false, true},
                                                    {false, false}};
  const std::vector<int32_t> signs = {1, 1, 1, -1, 1, 1, -1};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].valuemissing, marks[i].first) << i;
    EXPECT_EQ(rows[i].depmissing, marks[i].second) << i;
    EXPECT_EQ(rows[i].sign, signs[i]) << i;
  }
  // Case 1: x = 1, c = 1 under deviation coding (1, 0): row 1, 1, 1, 0, 1*1, 1*0.
  EXPECT_EQ(rows[0].x, (std::vector<double>{1, 1, 1, 0, 1, 0}));
  // Case 5: c = 3 is the reference: (-1, -1), and x = 4.
  EXPECT_EQ(rows[4].x, (std::vector<double>{1, 4, -1, -1, -4, -4}));
  // Case 3: x missing leaves x and the interaction missing, c is still coded.
  EXPECT_EQ(rows[2].x, (std::vector<double>{1, M, 0, 1, M, M}));
}

TEST_F(SmallDesignTest, DependentFormsAndCaseChoices) {
  build();
  // With a model of 0 and mode 3 the dependent is coded: 2 -> 0, 5 -> 1; 7 was met only in an
  // unselected case and counts as missing, not as the group coded 1.
  std::vector<double> ys;
  for (const Row& r : readPass(lgr::kRowsDependentOnly, lgr::kRowsAllCases)) ys.push_back(r.y);
  EXPECT_EQ(ys, (std::vector<double>{1, 0, 1, M, 0, M, 1}));
  EXPECT_EQ(readPass(lgr::kRowsMarksOnly, lgr::kRowsUsable).size(), 3u);
  EXPECT_EQ(readPass(lgr::kRowsMarksOnly, lgr::kRowsSelected).size(), 5u);
  EXPECT_EQ(readPass(lgr::kRowsMarksOnly, lgr::kRowsUnselected).size(), 2u);
}

TEST_F(SmallDesignTest, UnselectedCaseWithAThirdDependentValueIsMarkedMissing) {
  build();
  lgr::LrRewindStore(wa());
  std::vector<int32_t> codes;
  for (int32_t k = 1; k <= ncases_; ++k) {
    int32_t status = 0;
    lgr::LrAdvanceStore(wa(), status);
    codes.push_back(*lgr::LrCurrentCase(wa()).code);
  }
  EXPECT_EQ(codes, (std::vector<int32_t>{1, 1, 3, -2, 1, 2, -1}));
}

TEST_F(SmallDesignTest, MapValuePositionWalksTheInteractionColumns) {
  build();
  int32_t position = 0, entry = 3, index = 2;
  lgr::LrMapValuePosition(position, entry, index, 1, valueTables(), wa());
  EXPECT_EQ(position, 2);
  lgr::LrMapValuePosition(position, entry, index, 0, valueTables(), wa());
  EXPECT_EQ(entry, 3);
  EXPECT_EQ(index, 2);
  position = 3;
  lgr::LrMapValuePosition(position, entry, index, 0, valueTables(), wa());
  EXPECT_EQ(entry, 0);
  EXPECT_EQ(index, 0);
}

}  // namespace
}  // namespace lrtest
