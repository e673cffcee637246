// The per-split preparation: the counts, tables and messages it prints, the start model's log
// likelihood against R, the removals it makes, and the statuses that stop a group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cases_fixture.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/files.h"
#include "logistic/cases/split_prepare.h"
#include "logistic/command/lr_blocks.h"

namespace lrtest {
namespace {

using lgr::LRMOD;
using lgr::LROPT;
using lgr::LRSPL;
namespace tbl = lgr::tbl;
constexpr double M = host::kSysmis;

double startValue(const std::string& key) {
  for (const auto& r : readReference("logistic/start_birthwt.csv"))
    if (r[0] == key) return field(r[1]);
  ADD_FAILURE() << "no key " << key;
  return 0;
}

class PrepareTest : public LrCasesTest {
 protected:
  void TearDown() override {
    lgr::LrReleaseSplit(wa());
    if (LRSPL.onscratch) host::WCLOS2(host::CMNGLB.seqfcb);
    host::OBPEND(wa());
    LrCasesTest::TearDown();
  }
  // Prepares every group in turn; the statuses, and the listing text of each.
  std::vector<int32_t> prepareAll() {
    std::vector<int32_t> statuses;
    openSplitPass();
    for (int32_t g = 1; g <= LRSPL.nsplits; ++g) {
      nextGroup();
      int32_t status = 0;
      lgr::LrPrepareSplit(g, wa(), status);
      statuses.push_back(status);
      if (g < LRSPL.nsplits) lgr::LrReleaseSplit(wa());
    }
    return statuses;
  }
  bool printed(const std::string& text) const {
    return listingText().find(text) != std::string::npos;
  }
};

TEST_F(PrepareTest, BirthweightTablesAndStartLikelihood) {
  for (bool external : {false, true}) {
    SCOPED_TRACE(external ? "external" : "memory");
    SetUp();
    loadCsv(dataPath("logistic/birthwt.csv"));
    LROPT.external = external;
    define("low", {Num("age"), Num("lwt"), Cat("race"), Num("smoke")});
    EXPECT_EQ(prepareAll(), std::vector<int32_t>{0});
    EXPECT_NEAR(LRMOD.refloglik, startValue("all"), 1e-10);
    EXPECT_EQ(LRMOD.startstat, 189.0);
    EXPECT_EQ(LRMOD.refnparm, 1);
    EXPECT_EQ(LRSPL.estcases, 189);
    EXPECT_EQ(LRSPL.estvars, 4);
    for (const char* line :
         {"Total number of cases:      189 (Unweighted)", "Number of unselected cases: 0",
          "Number rejected because of missing data:  0",
          "Number of cases included in the analysis: 189", "Dependent Variable Encoding:",
          "Note:  This coding results in deviation coefficients."})
      EXPECT_TRUE(printed(line)) << line;
    // The coding table: race 1, 2, 3 with 96, 26, 67 cases, deviation against category 3.
    const auto lines = listingLines();
    std::vector<std::string> rows;
    for (const auto& l : lines)
      if (l.find("   96 ") != std::string::npos || l.find("   26 ") != std::string::npos ||
          l.find("   67 ") != std::string::npos)
        rows.push_back(l);
    ASSERT_EQ(rows.size(), 3u) << listingText();
    EXPECT_NE(rows[0].find("1.000"), std::string::npos);
    EXPECT_NE(rows[2].find("-1.000"), std::string::npos);
    // The design: constant, age, lwt, race (2), smoke.
    EXPECT_EQ(valueWord(1, tbl::kVtFirstCol), 2);
    EXPECT_EQ(valueWord(3, tbl::kVtFirstCol), 4);
    EXPECT_EQ(valueWord(4, tbl::kVtFirstCol), 6);
    EXPECT_EQ(LRSPL.xwork[2].size, 6);
    TearDown();
  }
}

TEST_F(PrepareTest, SelectionWeightsAndNoConstant) {
  struct Case {
    const char* what;
    bool select, weight, constant;
    const char* key;
    const char* total;
  };
  const std::vector<Case> cases = {
      {"ftv < 2 selected", true, false, true, "selected", "selectedtotal"},
      {"weighted by ftv + 1", false, true, true, "weighted", "weighttotal"},
      {"no constant", false, false, false, "noconstant", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    loadCsv(dataPath("logistic/birthwt.csv"));
    if (c.weight) {
      // W = ftv + 1.
      host::ActiveFile& file = host::activeFile();
      const int32_t ftv = var("ftv");
      file.dict.add(numeric("W"));
      file.widenRows();
      for (int64_t r = 0; r < file.caseCount(); ++r)
        file.row(r)[file.rowWidth() - 1].d = file.row(r)[ftv - 1].d + 1;
      weightBy("W");
    }
    LROPT.constant = c.constant;
    if (c.select) {
      LROPT.select = true;
      LROPT.selvar = var("ftv");
      LROPT.selrel = lgr::kRelLt;
      LROPT.selvalue = 2;
    }
    define("low", {Num("age"), Num("smoke")});
    EXPECT_EQ(prepareAll(), std::vector<int32_t>{0});
    EXPECT_NEAR(LRMOD.refloglik, startValue(c.key), 1e-10);
    EXPECT_EQ(LRMOD.startstat, *c.total ? startValue(c.total) : 189.0);
    EXPECT_EQ(LRMOD.refnparm, c.constant ? 1 : 0);
    TearDown();
  }
}

}  // namespace
}  // namespace lrtest
