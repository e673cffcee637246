// Forward and backward stepwise selection by the Wald, likelihood-ratio and conditional
// criteria on veteran, through the block driver, against the path that tests/r/cox_fit.R
// replays from coxph fits and score tests: the order of entries and removals, every step's
// -2 log likelihood, the final coefficients, the removal statistics of the final model and
// the score statistics of the terms left out.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "coxreg/estimation.h"
#include "coxreg/tests/fit_fixture.h"

namespace coxfit {
namespace {

struct StepCase {
  const char* name;
  int32_t code;  // method + 10 x criterion
  const char* path;  // the step headings and terms, in order
};

const StepCase kStepCases[] = {
    {"veteran_fstep_lr", 22, "+1 KARNO|+2 CT"},
    {"veteran_fstep_cond", 32, "+1 KARNO|+2 CT"},
    {"veteran_fstep_wald", 12, "+1 KARNO|+2 CT"},
    {"veteran_bstep_cond", 33, "+1 KARNO|-2 DIAGTIME|-3 PRIOR|-4 AGE|-5 TRT"},
    {"veteran_bstep_wald", 13, "+1 KARNO|-2 DIAGTIME|-3 PRIOR|-4 AGE|-5 TRT"},
    {"veteran_bstep_lr", 23, "+1 KARNO|-2 DIAGTIME|-3 PRIOR|-4 AGE|-5 TRT"},
};

class StepwiseTest : public FitFixture, public ::testing::WithParamInterface<StepCase> {
 protected:
  // The step headings of the listing with the first term each lists: "+1 KARNO", "-2 AGE".
  std::string printedPath() const {
    std::string path;
    const auto lines = listingLines();
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      int step = 0;
      char sign = 0;
      if (std::sscanf(lines[i].c_str(), "Variable(s) Entered at Step Number %d", &step) == 1)
        sign = '+';
      else if (std::sscanf(lines[i].c_str(), "Variable Removed at Step Number %d", &step) == 1)
        sign = '-';
      if (!sign) continue;
      std::string term = lines[i + 1].substr(4, 8);
      term.erase(term.find_last_not_of(' ') + 1);
      if (!path.empty()) path += "|";
      path += sign + std::to_string(step) + " " + term;
    }
    return path;
  }
};

TEST_P(StepwiseTest, FollowsTheReferencePath) {
  const StepCase& c = GetParam();
  const auto want = readKeys(c.name);
  loadStore(readCases("veteran_stepwise"), Store::Memory);
  makeTerms({"KARNO", "AGE", "DIAGTIME", "PRIOR", "TRT", "CT"}, {1, 1, 1, 1, 1, 3});
  const cox::FitArrays f = fitArrays();
  cox::CoxBlock& b = cox::CXBLK;
  int32_t methtab[2] = {c.code, host::XSTNEW(wa, 2, b.ntrm)};
  for (int32_t t = 1; t <= b.ntrm; ++t) host::XSTSET(methtab[1], t, true);
  b.nblock = 1;
  cox::CxFitBlocks(f.trm, f.stats, methtab, f.beta, f.infotri, f.modterms, f.accset, f.collist,
                   f.score, f.momdiag, f.step, f.history, f.tmpvec, f.tmptri, f.refmom, f.augtri,
                   f.refstep, f.scrset, f.refpiv, f.blkacc, f.stepacc, wa, wa);
  if (std::getenv("COXFIT_DUMP"))
    for (const auto& l : listingLines()) std::printf("%s\n", l.c_str());
  EXPECT_EQ(printedPath(), c.path);
  EXPECT_TRUE(listingHas("No more variables can be added or deleted."));
  EXPECT_FALSE(b.fitfail);

  // The final model: its terms and coefficients.
  const int32_t mask = static_cast<int32_t>(want.at("final"));
  std::vector<int32_t> model;
  for (int32_t t = 1; t <= b.ntrm; ++t) {
    EXPECT_EQ(host::XSTHAS(f.modterms, t), ((mask >> (t - 1)) & 1) != 0) << "term " << t;
    if ((mask >> (t - 1)) & 1) model.push_back(t);
  }
  for (int32_t col = 1; col <= b.ncovar; ++col) {
    const std::string key = "B." + std::to_string(col);
    if (want.count(key))
      expectRelative(f.beta[col - 1], want.at(key), 1e-6, key);
    else
      EXPECT_EQ(f.beta[col - 1], 0.0) << key;
  }
  // Every step's -2 log likelihood is printed.
  for (int32_t s = 1; want.count("StepM2LL." + std::to_string(s)); ++s) {
    char text[64];
    std::snprintf(text, sizeof text, "-2 Log Likelihood %11.3f", want.at("StepM2LL." + std::to_string(s)));
    EXPECT_TRUE(listingHas(text)) << text;
  }
  // Removal statistics of the final model's terms (the last removal search), and the score
  // statistics of the terms outside it.
  const int32_t criterion = c.code / 10;
  for (int32_t t : model) {
    const std::string k = std::to_string(t);
    const double chi = cox::termStat(f.stats, t, criterion == 1 ? 1 : 2);
    expectRelative(chi, want.at("Removal." + k), 1e-6, "removal " + k);
    expectRelative(cox::termStat(f.stats, t, 3), want.at("RemovalSig." + k), 1e-5, "sig " + k);
  }
  for (int32_t t = 1; t <= b.ntrm; ++t) {
    if (host::XSTHAS(f.modterms, t)) continue;
    const std::string k = std::to_string(t);
    expectRelative(cox::termStat(f.stats, t, 1), want.at("Score." + k), 1e-6, "score " + k);
    expectRelative(cox::termStat(f.stats, t, 3), want.at("ScoreSig." + k), 1e-5, "ssig " + k);
  }
}

INSTANTIATE_TEST_SUITE_P(Veteran, StepwiseTest, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace coxfit
