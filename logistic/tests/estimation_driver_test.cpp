// The per-split driver over expanded METHOD blocks: block headings, the start model's report
// before a stepwise first block, the reference model of a second block, the final model kept
// for the casewise pass and the statuses that stop a group.
#include <cmath>
#include <string>
#include <vector>

#include "estimation_fixture.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/lists.h"
#include "host/pool.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/lr_models.h"

namespace lrtest {
namespace {

class DriverTest : public LrEstimationTest {
 protected:
  // Appends an expanded block (method code, terms) to LROPT.xblocks.
  void addBlock(int32_t code, const std::vector<int32_t>& terms) {
    if (lgr::LROPT.xblocks == 0) lgr::LROPT.xblocks = host::LSTNEW(wa(), lgr::kLevelCommand);
    const int32_t n = static_cast<int32_t>(terms.size());
    int32_t b = 0;
    host::SPLGTB(wa(), lgr::kLevelCommand, b, 4, n + 3, 4);
    wa().i32(host::Idx4{b}) = code;
    wa().i32(host::Idx4{b + 1}) = n;
    for (int32_t i = 0; i < n; ++i) wa().i32(host::Idx4{b + 2 + i}) = terms[i];
    host::LSTADD(lgr::LROPT.xblocks, b);
  }
  int32_t finalModel() { return wa().i32(host::Idx4{lgr::LRMOD.finals}); }
  bool reported(int32_t number) {
    for (const auto& m : host::messageLog())
      if (m.number == number) return true;
    return false;
  }
  size_t count(const std::string& text) {
    const std::string l = listing();
    size_t n = 0;
    for (size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + 1)) ++n;
    return n;
  }
};

// ENTER then FSTEP(LR): the second block's model chi-square is measured against the first
// block's final model (glm of low on age and lwt), the final model is the second block's.
TEST_F(DriverTest, SecondBlockIsMeasuredAgainstTheFirst) {
  const auto k = readKeys("fit_birthwt.csv");
  loadGroup("birthwt", kBirthwt, true, k.at("ll0"));
  lgr::LROPT.bcon = 1E-10;
  lgr::LROPT.lcon = 0;
  addBlock(lgr::kMethodEnter, {1, 2});
  addBlock(lgr::kMethodForward + 10 * lgr::kStatLr, {3, 4, 5, 6, 7, 8});
  int32_t status = -1;
  lgr::LrEstimateSplit(wa(), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count("Beginning Block Number  1.  Method: Enter"), 1u);
  EXPECT_EQ(count("Beginning Block Number  2.  Method: Forward Stepwise (LR)"), 1u);
  const lgr::LrModelRecord* fin = lgr::LrModelInUse(wa(), finalModel());
  ASSERT_NE(fin, nullptr);
  // tests/data/logistic/stepwise_block2_fstep_lr.csv: ht, then ptl enter; the model
  // chi-square of the last step is measured against low ~ age + lwt.
  EXPECT_EQ(fin->nmodelterms, 4);
  const double* st = lgr::est::Doubles(wa(), fin->stats);
  EXPECT_NEAR(st[lgr::kStLL - 1], -107.005350200152, 1E-7);
  EXPECT_NEAR(st[lgr::kStModelChi - 1], 13.1126880368081, 1E-7);
  EXPECT_EQ(st[lgr::kStModelDf - 1], 2);
  EXPECT_EQ(count("2..       HT"), 0u);
  EXPECT_EQ(count("1..       HT"), 1u);
  EXPECT_EQ(count("2..       PTL"), 1u);
}

// A stepwise first block reports the fitted start model before its heading; under PRINT
// SUMMARY it does not, and the block ends with its end lines and final report.
TEST_F(DriverTest, StepwiseFirstBlockReportsTheStartModel) {
  loadGroup("birthwt", kBirthwt, true, readKeys("fit_birthwt.csv").at("ll0"));
  addBlock(lgr::kMethodForward + 10 * lgr::kStatWald, {1, 2, 3, 4, 5, 6, 7, 8});
  int32_t status = -1;
  lgr::LrEstimateSplit(wa(), status);
  EXPECT_EQ(status, 0);
  const size_t heading = listing().find("Beginning Block Number  1.");
  ASSERT_NE(heading, std::string::npos);
  EXPECT_LT(listing().find("Variables in the Equation"), heading);
  EXPECT_EQ(count("End Block Number"), 0u);
  EXPECT_NE(finalModel(), 0);
}

TEST_F(DriverTest, UnderSummaryTheBlockEndsWithItsEndLinesAndFinalReport) {
  loadGroup("birthwt", kBirthwt, true, readKeys("fit_birthwt.csv").at("ll0"));
  lgr::LROPT.summary = true;
  addBlock(lgr::kMethodForward + 10 * lgr::kStatWald, {1, 2, 3, 4, 5, 6, 7, 8});
  int32_t status = -1;
  lgr::LrEstimateSplit(wa(), status);
  EXPECT_EQ(status, 0);
  const size_t heading = listing().find("Beginning Block Number  1.");
  ASSERT_NE(heading, std::string::npos);
  EXPECT_GT(listing().find("Variables in the Equation"), heading);
  EXPECT_EQ(count("End Block Number 1   PIN =    0.0500  Limits reached."), 1u);
  EXPECT_EQ(count("Final Equation for Block 1"), 1u);
  EXPECT_EQ(count("  IN: "), 3u);
  EXPECT_NE(finalModel(), 0);
}

// A perfect fit under PRINT CORR stops the group with message 18582 and no final model; the
// correlations are never formed from the undefined covariance, so no estimation warning.
TEST_F(DriverTest, PerfectFitStopsTheGroupWithoutAFinalModel) {
  loadGroup("separated", {{1, "X", 1}}, true, 10 * std::log(0.5));
  lgr::LROPT.iterate = 500;
  lgr::LROPT.corr = true;
  addBlock(lgr::kMethodEnter, {1});
  int32_t status = -1;
  lgr::LrEstimateSplit(wa(), status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(reported(lgr::kMsgPerfectFit));
  EXPECT_EQ(finalModel(), 0);
  EXPECT_EQ(count("a perfect fit is detected.  This solution is not unique."), 1u);
  EXPECT_EQ(count("**WARNING"), 0u);
}

// The iteration limit ends the group quietly after the report, keeping that model as final.
TEST_F(DriverTest, IterationLimitKeepsTheUnconvergedModel) {
  loadGroup("separated", {{1, "X", 1}}, true, 10 * std::log(0.5));
  lgr::LROPT.iterate = 5;
  addBlock(lgr::kMethodEnter, {1});
  addBlock(lgr::kMethodEnter, {1});
  int32_t status = -1;
  lgr::LrEstimateSplit(wa(), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count("maximum iterations were exceeded.  Final solution not found."), 1u);
  EXPECT_EQ(count("Beginning Block Number  2."), 0u);
  const lgr::LrModelRecord* fin = lgr::LrModelInUse(wa(), finalModel());
  ASSERT_NE(fin, nullptr);
  EXPECT_EQ(fin->nmodelterms, 1);
  EXPECT_EQ(fin->state, lgr::kStateFitFailed);
}

}  // namespace
}  // namespace lrtest
