// Layouts of the model reports: the correlation matrix against R's cov2cor, the split
// coefficient and interval tables of a narrow page, the conditional "Model if Term Removed"
// title, and the PRINT SUMMARY step table of a backward selection.
#include <cmath>
#include <sstream>

#include "coxreg/estimation.h"
#include "coxreg/report/model_report.h"
#include "coxreg/tests/fit_fixture.h"

namespace coxfit {
namespace {

class ReportTest : public FitFixture {
 protected:
  // Runs one block (method code) over every term through the block driver.
  void runBlock(const cox::FitArrays& f, int32_t code) {
    cox::CoxBlock& b = cox::CXBLK;
    methtab_[0] = code;
    methtab_[1] = host::XSTNEW(wa, 2, b.ntrm);
    for (int32_t t = 1; t <= b.ntrm; ++t) host::XSTSET(methtab_[1], t, true);
    b.nblock = 1;
    cox::CxFitBlocks(f.trm, f.stats, methtab_, f.beta, f.infotri, f.modterms, f.accset,
                     f.collist, f.score, f.momdiag, f.step, f.history, f.tmpvec, f.tmptri,
                     f.refmom, f.augtri, f.refstep, f.scrset, f.refpiv, f.blkacc, f.stepacc, wa,
                     wa);
  }
  void loadVeteranStepwise() {
    loadStore(readCases("veteran_stepwise"), Store::Memory);
    makeTerms({"KARNO", "AGE", "DIAGTIME", "PRIOR", "TRT", "CT"}, {1, 1, 1, 1, 1, 3});
  }
  // The figures after the first word of the line that starts with it.
  std::vector<double> figures(const std::string& first) const {
    for (const auto& l : listingLines()) {
      std::istringstream in(l);
      std::string word;
      in >> word;
      if (word != first) continue;
      std::vector<double> v;
      while (in >> word) v.push_back(std::stod(word));
      return v;
    }
    ADD_FAILURE() << "no line " << first;
    return {};
  }
  int32_t methtab_[2] = {};
};

TEST_F(ReportTest, CorrelationMatrixMatchesCov2cor) {
  const auto want = readKeys("veteran_strata_dev");
  loadStore(readCases("veteran_strata_dev"), Store::Memory);
  makeTerms({"KARNO", "CT"}, {1, 3});
  cox::CXBLK.prtcorr = true;
  const cox::FitArrays f = fitArrays();
  runBlock(f, 31);
  EXPECT_TRUE(listingHas("Correlation Matrix of Regression Coefficients (B)"));
  const char* labels[] = {"KARNO", "CT(1)", "CT(2)", "CT(3)"};
  for (int i = 2; i <= 4; ++i) {
    const auto v = figures(labels[i - 1]);
    // The first match is the coefficient row; the correlation row has i-1 figures.
    std::vector<double> row;
    for (const auto& l : listingLines()) {
      std::istringstream in(l);
      std::string w;
      in >> w;
      if (w != labels[i - 1]) continue;
      std::vector<double> r;
      while (in >> w) r.push_back(std::stod(w));
      if (static_cast<int>(r.size()) == i - 1) row = r;
    }
    ASSERT_EQ(static_cast<int>(row.size()), i - 1) << labels[i - 1];
    for (int j = 1; j < i; ++j)
      EXPECT_NEAR(row[j - 1], want.at("Corr." + std::to_string(i) + "." + std::to_string(j)),
                  0.5e-5)
          << i << "," << j;
  }
}

TEST_F(ReportTest, NarrowPageSplitsTheIntervalIntoItsOwnTable) {
  loadStore(readCases("lung_enter"), Store::Memory);
  makeTerms({"AGE", "SEX"}, {1, 1});
  cox::CXBLK.cilevel = 0.95;
  host::CMNGLB.pagewidth = 80;  // trmwid 8 + 80 > 80
  runBlock(fitArrays(), 31);
  EXPECT_TRUE(listingHas("Variable          B      S.E.      Wald  df     Sig       R"));
  EXPECT_TRUE(listingHas("Variable    Exp(B)     Lower     Upper"));
  for (const auto& l : listingLines())
    EXPECT_FALSE(l.find("Wald") != std::string::npos && l.find("Lower") != std::string::npos);
  EXPECT_TRUE(listingHas("SEX         -0.5126    0.1675    9.3684   1  0.0022 -0.0701"));
  EXPECT_TRUE(listingHas("SEX         0.5990    0.4314    0.8316"));
}

TEST_F(ReportTest, ConditionalRemovalTableHasItsWiderTitle) {
  loadVeteranStepwise();
  runBlock(fitArrays(), 32);
  // Label width 10: the title is 33 wide under the conditional criterion.
  EXPECT_TRUE(listingHas("------Model if Term Removed------"));
  EXPECT_TRUE(listingHas("Based on conditional coefficients"));
  EXPECT_TRUE(listingHas("Beginning Block Number 1.  Method:  Forward Stepwise (Conditional LR)"));
}

TEST_F(ReportTest, SummaryPrintsOneLinePerStepAndTheFinalModel) {
  const auto want = readKeys("veteran_bstep_wald");
  loadVeteranStepwise();
  cox::CXBLK.prtsumm = true;
  runBlock(fitArrays(), 13);
  EXPECT_TRUE(listingHas("       Step Change          Block Change"));
  EXPECT_TRUE(listingHas("Step   Chi-Sq.  df   Sig    Chi-Sq.  df   Sig       Variable"));
  EXPECT_FALSE(listingHas("Variable Removed at Step Number"));
  EXPECT_FALSE(listingHas("converged after"));
  // Step 2 removes DIAGTIME: the step change is the rise of -2 LL, on a positive df.
  const double step = want.at("StepM2LL.2") - want.at("StepM2LL.1");
  ASSERT_GT(step, 0.0);
  char text[80];
  std::snprintf(text, sizeof text, "   2 %9.3f   1", step);
  EXPECT_TRUE(listingHas(text)) << text;
  EXPECT_TRUE(listingHas("  OUT: DIAGTIME"));
  EXPECT_TRUE(listingHas("  OUT: TRT"));
  EXPECT_TRUE(listingHas("No more variables can be added or deleted."));
  // Tables only for the model the block starts from (all terms entered) and the final one.
  int32_t tables = 0;
  for (const auto& l : listingLines())
    if (l.find(" Variables in the Equation ") != std::string::npos) ++tables;
  EXPECT_EQ(tables, 2);
}

}  // namespace
}  // namespace coxfit
