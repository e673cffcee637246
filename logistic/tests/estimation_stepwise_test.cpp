// Stepwise selection on birthwt against the reference loop of tests/r/logistic_acceptance.R
// (add1 with Rao scores, drop1 with LRT, Wald by hand and the conditional statistic), and the
// choice rules of the removal and entry tests on hand-set statistics.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "estimation_fixture.h"
#include "host/blocks.h"
#include "host/listing.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/lr_models.h"
#include "logistic/estimation/lr_reports.h"

namespace lrtest {
namespace {

using lgr::LrModelRecord;

struct StepRow {
  int32_t step;
  std::string action, term;
  double ll;
};

std::vector<StepRow> readPath(const std::string& name) {
  std::ifstream in(std::string(VELK_TEST_DATA) + "/logistic/stepwise_" + name + ".csv");
  std::string line;
  std::getline(in, line);
  std::vector<StepRow> rows;
  while (std::getline(in, line)) {
    line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
    std::stringstream ss(line);
    std::string f[6];
    for (auto& x : f) std::getline(ss, x, ',');
    std::string term = f[2];
    for (char& c : term) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    rows.push_back({std::stoi(f[0]), f[1], term, std::stod(f[3])});
  }
  return rows;
}

class StepwiseTest : public LrEstimationTest {
 protected:
  void SetUp() override {
    LrEstimationTest::SetUp();
    loadGroup("birthwt", kBirthwt, true, readKeys("fit_birthwt.csv").at("ll0"));
    lgr::LROPT.bcon = 1E-10;
    lgr::LROPT.lcon = 0;
    lgr::LROPT.iterate = 50;
  }
  // The block start model over `set` (every term a candidate), ready for the block.
  int32_t blockStart(std::vector<int32_t>& set) {
    int32_t status = 0;
    const int32_t start = lgr::LrInitialModel(wa(), status);
    const int32_t m = lgr::LrBlockStartModel(wa(), start, set.data(),
                                             static_cast<int32_t>(set.size()), status);
    EXPECT_EQ(status, 0);
    lgr::LrFreeModel(start, wa());
    lgr::LrCheckCandidateRedundancy(wa(), m, false, status);
    EXPECT_EQ(status, 0);
    return m;
  }
  // The (step, action, term) lines the block printed.
  std::vector<StepRow> printedSteps() {
    std::vector<StepRow> out;
    const auto& rec = host::listing().record();
    static const std::regex kTerm(R"(^(\d+)\.\.\s+(\S+))");
    for (size_t i = 0; i + 1 < rec.size(); ++i) {
      const bool in = rec[i] == "Variable(s) Entered on Step Number";
      if (!in && rec[i] != "Variable(s) Removed on Step Number") continue;
      std::smatch m;
      if (std::regex_search(rec[i + 1], m, kTerm))
        out.push_back({std::stoi(m[1]), in ? "IN" : "OUT", m[2], 0});
    }
    return out;
  }
  double stat(int32_t m, int32_t k) {
    return lgr::est::Doubles(wa(), lgr::LrModelInUse(wa(), m)->stats)[k - 1];
  }
};

struct PathCase {
  const char* name;
  int32_t statistic, method;
};

// Every path: the terms entered and removed step by step, and the final model's ln L and
// model chi-square. Backward blocks list every term at step 1, so only later steps compare.
TEST_F(StepwiseTest, PathsFollowTheReferenceLoop) {
  const PathCase cases[] = {{"fstep_wald", lgr::kStatWald, lgr::kMethodForward},
                            {"fstep_lr", lgr::kStatLr, lgr::kMethodForward},
                            {"bstep_cond", lgr::kStatCond, lgr::kMethodBackward},
                            {"bstep_lr", lgr::kStatLr, lgr::kMethodBackward}};
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    host::listing().clearRecord();
    std::vector<int32_t> set = {1, 2, 3, 4, 5, 6, 7, 8};
    int32_t n = 8, status = -1;
    int32_t m = blockStart(set);
    lgr::LrStepwiseBlock(wa(), m, set.data(), n, c.statistic, c.method, status);
    ASSERT_EQ(status, 0);
    const std::vector<StepRow> want = readPath(c.name);
    std::vector<StepRow> got = printedSteps();
    if (c.method == lgr::kMethodBackward && !got.empty()) got.erase(got.begin());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].step, want[i].step);
      EXPECT_EQ(got[i].action, want[i].action);
      EXPECT_EQ(got[i].term, want[i].term);
    }
    EXPECT_NEAR(stat(m, lgr::kStLL), want.back().ll, 1E-6 * std::fabs(want.back().ll));
    const auto& rec = host::listing().record();
    EXPECT_EQ(std::count(rec.begin(), rec.end(), "No more variables can be deleted or added."), 1);
    lgr::LrFreeModel(m, wa());
  }
}

// Under PRINT SUMMARY the same path is taken and one summary row is printed per step.
TEST_F(StepwiseTest, SummaryTakesTheSamePath) {
  lgr::LROPT.summary = true;
  std::vector<int32_t> set = {1, 2, 3, 4, 5, 6, 7, 8};
  int32_t n = 8, status = -1;
  int32_t m = blockStart(set);
  lgr::LrStepwiseBlock(wa(), m, set.data(), n, lgr::kStatLr, lgr::kMethodBackward, status);
  ASSERT_EQ(status, 0);
  const std::vector<StepRow> want = readPath("bstep_lr");
  EXPECT_NEAR(stat(m, lgr::kStLL), want.back().ll, 1E-6 * std::fabs(want.back().ll));
  const std::string text = listing();
  for (const StepRow& r : want)
    EXPECT_NE(text.find("OUT: " + r.term), std::string::npos) << r.term;
  EXPECT_EQ(text.find("Model if Term Removed"), std::string::npos);
  lgr::LrFreeModel(m, wa());
}

// A step model that does not converge stops the block whether or not PRINT SUMMARY is set,
// with the not-converged status and that model as the block's model.
TEST_F(StepwiseTest, NonConvergedStepStopsTheBlockWithOrWithoutSummary) {
  for (bool summary : {false, true}) {
    SCOPED_TRACE(summary ? "summary" : "full reports");
    lgr::LROPT.summary = summary;
    lgr::LROPT.iterate = 1;
    lgr::LROPT.bcon = 0;
    std::vector<int32_t> set = {1, 2, 3, 4, 5, 6, 7, 8};
    int32_t n = 8, status = -1;
    int32_t m = blockStart(set);
    lgr::LrStepwiseBlock(wa(), m, set.data(), n, lgr::kStatWald, lgr::kMethodBackward, status);
    EXPECT_EQ(status, lgr::kLrNotConverged);
    const LrModelRecord* rec = lgr::LrModelInUse(wa(), m);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->nmodelterms, 8);
    EXPECT_EQ(rec->state, lgr::kStateFitFailed);
    lgr::LrFreeModel(m, wa());
  }
}

// The choice rules on hand-set significances and R values of a fitted model with four model
// terms (removal) and four candidates (entry).
TEST_F(StepwiseTest, ChoiceRulesBreakTiesAndRespectTheLimits) {
  const int32_t m = modelWith({1, 2, 4, 5}, {6, 7, 8, 3});
  int32_t status = -1;
  lgr::LrFitModel(wa(), m, status);
  ASSERT_EQ(status, 0);
  LrModelRecord* rec = lgr::LrModelInUse(wa(), m);
  ASSERT_EQ(rec->nmodelterms, 4);
  ASSERT_EQ(rec->ncands, 4);
  const double miss = host::CMNGLB.sysmis;
  struct Case {
    const char* what;
    std::vector<double> sig, r;    // model terms 1 2 4 5
    std::vector<double> esig, er;  // candidates 3 6 7 8 (the split's order)
    std::vector<int32_t> set;
    int32_t removed, entered;
  };
  const std::vector<int32_t> all = {1, 2, 3, 4, 5, 6, 7, 8};
  // Removal: the largest significance above POUT (0.10), ties to the smaller R then the
  // earlier term. Entry: the smallest below PIN (0.05), ties to the larger R then the earlier.
  const Case cases[] = {
      {"largest and smallest win", {0.5, 0.2, 0.01, 0.3}, {0, 0, 0, 0},
       {0.04, 0.01, 0.03, 0.2}, {0, 0, 0, 0}, all, 1, 6},
      {"equal significance by R", {0.5, 0.5, 0.01, 0.01}, {0.3, 0.1, 0.2, 0.4},
       {0.01, 0.01, 0.3, 0.3}, {0.1, 0.3, 0, 0}, all, 2, 6},
      {"equal significance and R", {0.5, 0.5, 0.01, 0.01}, {0.2, 0.2, 0.2, 0.2},
       {0.01, 0.01, 0.3, 0.3}, {0.2, 0.2, 0.2, 0.2}, all, 1, 3},
      {"at the limits nothing moves", {0.10, 0.10, 0.05, 0.05}, {0, 0, 0, 0},
       {0.05, 0.05, 0.5, 0.5}, {0, 0, 0, 0}, all, 0, 0},
      {"terms outside the block stay", {0.9, 0.5, 0.001, 0.01}, {0, 0, 0, 0},
       {0.001, 0.03, 0.002, 0.04}, {0, 0, 0, 0}, {2, 4, 5, 6, 8}, 2, 6},
      {"missing significances are passed over", {miss, 0.3, miss, 0.04}, {0, 0, 0, 0},
       {miss, 0.04, miss, 0.03}, {0, 0, 0, 0}, all, 2, 8},
      {"a significance of 1 never enters", {1.0, 0.2, 0.01, 0.01}, {0, 0, 0, 0},
       {1.0, 1.0, 1.0, 1.0}, {0, 0.5, 0, 0}, all, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rec = lgr::LrModelInUse(wa(), m);
    double* tw = lgr::est::Doubles(wa(), rec->termwald);
    double* ct = lgr::est::Doubles(wa(), rec->candterms);
    for (int32_t k = 0; k < 4; ++k) {
      tw[4 + k] = c.sig[k];
      tw[8 + k] = c.r[k];
      ct[4 + k] = c.esig[k];
      ct[8 + k] = c.er[k];
    }
    const int32_t n = static_cast<int32_t>(c.set.size());
    EXPECT_EQ(lgr::LrWaldRemoval(wa(), m, c.set.data(), n, status), c.removed);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lgr::LrEntryCandidate(wa(), m, c.set.data(), n, status), c.entered);
    EXPECT_EQ(status, 0);
  }
  // A model that is not fitted is refused by both.
  const int32_t unfitted = modelWith({1});
  EXPECT_EQ(lgr::LrWaldRemoval(wa(), unfitted, all.data(), 2, status), 0);
  EXPECT_EQ(status, lgr::kLrModelNotFitted);
  EXPECT_EQ(lgr::LrEntryCandidate(wa(), unfitted, all.data(), 2, status), 0);
  EXPECT_EQ(status, lgr::kLrFitPassFailed);
  EXPECT_EQ(lgr::LrEntryCandidate(wa(), 99, all.data(), 2, status), 0);
  EXPECT_EQ(status, lgr::kLrModelNotInUse);
}

}  // namespace
}  // namespace lrtest
