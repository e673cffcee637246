// The per-split preparation: the counts, tables and messages it prints, the start model's log
// likelihood against R, the removals it makes, and the statuses that stop a group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cases_fixture.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/files.h"
#include "host/parallel.h"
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

// A group of several pieces of 65,536 cases, weighted with fractions and with a few missing
// values: the start likelihood, the total weight and the design sums are the same to the last
// bit at any thread count and whether the cases are read on the worker threads from memory or
// one by one from the scratch file.
TEST_F(PrepareTest, ManyPiecesGiveTheSameSumsWhateverTheThreadsAndTheStore) {
  struct Sums {
    double refloglik, startstat;
    std::vector<double> means, cross;
  };
  auto prepared = [&](bool external, int32_t threads) {
    SetUp();
    host::setWorkerThreads(threads);
    std::vector<std::vector<host::Cell8>> rows;
    uint64_t state = 5;
    auto next = [&] {  // a small linear congruential generator: the same rows every time
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return double(state >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 150000; ++i) {
      const double x1 = std::round(1000 * next()) / 100, x2 = 50 + std::round(100 * next()) / 10;
      rows.push_back({num(next() < 0.4 ? 1 : 0), num(i % 101 == 0 ? M : x1), num(x2),
                      num(0.25 + std::round(20 * next()) / 8)});
    }
    makeFile({numeric("y"), numeric("x1"), numeric("x2"), numeric("w")}, rows);
    weightBy("w");
    LROPT.external = external;
    define("y", {Num("x1"), Num("x2")});
    EXPECT_EQ(prepareAll(), std::vector<int32_t>{0});
    const double* means = &wa().f64(host::Idx8{LRSPL.xwork[2].handle});
    const double* cross = &wa().f64(host::Idx8{LRSPL.xwork[0].handle});
    Sums sums{LRMOD.refloglik, LRMOD.startstat, std::vector<double>(means, means + 3),
              std::vector<double>(cross, cross + 6)};
    TearDown();
    host::setWorkerThreads(0);
    return sums;
  };
  const Sums one = prepared(false, 1);
  EXPECT_LT(one.refloglik, 0.0);
  for (const auto& [external, threads] : {std::pair{false, 3}, {false, 8}, {true, 1}, {true, 8}}) {
    SCOPED_TRACE(std::string(external ? "external" : "memory") + ", threads " +
                 std::to_string(threads));
    const Sums other = prepared(external, threads);
    EXPECT_EQ(other.refloglik, one.refloglik);
    EXPECT_EQ(other.startstat, one.startstat);
    EXPECT_EQ(other.means, one.means);
    EXPECT_EQ(other.cross, one.cross);
  }
}

}  // namespace
}  // namespace lrtest
