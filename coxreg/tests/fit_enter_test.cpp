// ENTER fits against survival::coxph(ties = "breslow") (tests/r/cox_fit.R): coefficients,
// standard errors, log likelihoods, the overall score test and term Wald statistics, in each
// of the three case stores, and the printed "Variables in the Equation" figures.
#include <cmath>
#include <sstream>

#include "coxreg/report/model_report.h"
#include "coxreg/tests/fit_fixture.h"
#include "host/kernels.h"

namespace coxfit {
namespace {

// Runs one fit for each pairing of a reference data set with a case store and checks the numbers
// left in the fit's arrays. A run keeps a fixed order: load the cases, lay out the terms, take the
// arrays, fit the empty model, then the full one; the array sizes depend on the first two steps. A
// second test carries one such fit on to the printed report and reads its rows back as numbers.
struct EnterCase {
  const char* name;
  std::vector<int32_t> columnsPerTerm;
};

// The counts follow the order of the design columns in the data file: {1, 3} puts column 1 in the
// first term and columns 2 to 4 in the second.
const EnterCase kEnterCases[] = {
    {"lung_enter", {1, 1}},
    {"veteran_strata_dev", {1, 3}},
    {"veteran_ind_inter", {1, 1, 3, 1}},
    {"lung_weighted", {1, 1, 1}},
};

std::vector<std::string> upperNames(const CaseTable& t, const std::vector<int32_t>& cpt) {
  std::vector<std::string> names;
  int32_t col = 0;
  for (size_t k = 0; k < cpt.size(); ++k) {
    // A term is named after its first design column: with counts {1, 3} the second term takes
    // names[1], and col then moves from 1 to 4.
    std::string nm = t.names[col];
    for (char& c : nm) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (nm.size() > 8) nm.resize(8);
    for (char& c : nm)
      if (c == '.') c = '_';
    // The cut to eight characters comes first, so for a term of several columns CATEGORY1 turns
    // into CATEGORY and then CATEGOR.
    names.push_back(cpt[k] > 1 ? nm.substr(0, nm.size() - 1) : nm);
    col += cpt[k];
  }
  return names;
}

class EnterFitTest : public FitFixture,
                     public ::testing::WithParamInterface<std::tuple<EnterCase, Store>> {};

TEST_P(EnterFitTest, MatchesCoxph) {
  const auto& [c, store] = GetParam();
  const CaseTable table = readCases(c.name);
  const auto want = readKeys(c.name);
  loadStore(table, store, 1);
  makeTerms(upperNames(table, c.columnsPerTerm), c.columnsPerTerm);
  const cox::FitArrays f = fitArrays();
  const int32_t p = table.p();

  double score0 = 0.0;
  const double ll0 = fitTerms(f, {}, score0);
  expectRelative(-2.0 * ll0, want.at("m2ll0"), 1e-9, "-2LL0");

  std::vector<int32_t> all;
  for (int32_t t = 1; t <= cox::CXBLK.ntrm; ++t) all.push_back(t);
  const double ll = fitTerms(f, all, score0);
  EXPECT_FALSE(cox::CXBLK.fitfail);
  expectRelative(-2.0 * ll, want.at("m2ll"), 1e-9, "-2LL");
  expectRelative(score0, want.at("score"), 1e-8, "score");
  for (int32_t j = 1; j <= p; ++j) {
    const std::string k = std::to_string(j);
    expectRelative(f.beta[j - 1], want.at("B." + k), 1e-6, "B." + k);
    // The root is taken of the diagonal as it stands, so after the fit infotri has to hold
    // variances, not the information.
    expectRelative(std::sqrt(f.infotri[host::packedIndex(j, j)]), want.at("SE." + k), 1e-6,
                   "SE." + k);
  }
  for (int32_t t = 1; t <= cox::CXBLK.ntrm; ++t) {
    const std::string k = std::to_string(t);
    expectRelative(cox::termStat(f.stats, t, 1), want.at("TermWald." + k), 1e-6, "Wald " + k);
    // Looser than for the statistic: far in the tail a relative error e in W shifts the
    // probability by about e * W / 2, so at W = 20 an error of 1e-6 becomes 1e-5.
    expectRelative(cox::termStat(f.stats, t, 3), want.at("TermSig." + k), 1e-5, "Sig " + k);
    EXPECT_EQ(cox::termDf(f.trm, t), c.columnsPerTerm[t - 1]);
  }
}

std::string enterCaseName(const ::testing::TestParamInfo<std::tuple<EnterCase, Store>>& info) {
  // Indexed by the numeric value of Store, so the order must follow that enum; a test name ends up
  // as lung_enter_memory.
  static const char* const kStores[] = {"memory", "scratch", "timedep"};
  return std::string(std::get<0>(info.param).name) + "_" +
         kStores[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(AllStores, EnterFitTest,
                         ::testing::Combine(::testing::ValuesIn(kEnterCases),
                                            ::testing::Values(Store::Memory, Store::Scratch,
                                                              Store::TimeDependent)),
                         enterCaseName);

// The printed row of a design column: its figures after the label.
std::vector<double> rowFigures(const std::vector<std::string>& lines, const std::string& label) {
  for (const auto& l : lines) {
    std::istringstream in(l);
    std::string first;
    in >> first;
    if (first != label) continue;
    std::vector<double> v;
    std::string cell;
    while (in >> cell) v.push_back(std::stod(cell));
    return v;
  }
  ADD_FAILURE() << "no row " << label;
  return {};
}

class EnterReportTest : public FitFixture {};

TEST_F(EnterReportTest, VariablesInTheEquationShowsCoxphFiguresWithInterval) {
  const CaseTable table = readCases("lung_enter");
  const auto want = readKeys("lung_enter");
  loadStore(table, Store::Memory);
  makeTerms({"AGE", "SEX"}, {1, 1});
  cox::CXBLK.cilevel = 0.95;
  host::CMNGLB.pagewidth = 100;
  const cox::FitArrays f = fitArrays();
  double score0 = 0.0;
  const double ll0 = fitTerms(f, {}, score0);
  const double ll = fitTerms(f, {1, 2}, score0);
  // Drops the lines the fits printed, so the checks below see the report alone.
  host::listing().clearRecord();
  cox::CxModelReport(wa, f.trm, f.stats, f.score, score0, f.beta, f.infotri, f.momdiag, ll0, ll0,
                     ll, 0, 0, 2, f.modterms, f.accset, true, true, f.tmpvec, f.tmptri, f.scrset,
                     f.refpiv);
  const auto lines = listingLines();
  if (std::getenv("COXFIT_DUMP")) for (const auto& l : lines) std::printf("%s\n", l.c_str());
  const char* fields[] = {"B", "SE", "Wald", "df", "Sig", "R", "ExpB", "Lower", "Upper"};
  const char* labels[] = {"AGE", "SEX"};
  for (int j = 1; j <= 2; ++j) {
    const auto v = rowFigures(lines, labels[j - 1]);
    ASSERT_EQ(v.size(), 9u);
    for (int i = 0; i < 9; ++i) {
      // Both terms have a single column, so df is known without a reference value.
      if (i == 3) {
        EXPECT_EQ(v[i], 1.0);
        continue;
      }
      const double r = want.at(std::string(fields[i]) + "." + std::to_string(j));
      // Half a unit in the fourth decimal covers the rounding of the printed figure, the relative
      // part the error of the fit: 0.01704 printed as 0.0170 is off by 0.00004 and passes.
      EXPECT_NEAR(v[i], r, 0.5e-4 + 1e-6 * std::fabs(r)) << fields[i] << j;
    }
  }
  EXPECT_TRUE(listingHas("-2 Log Likelihood    1486.159"));
  EXPECT_TRUE(listingHas("Overall (score)"));
  EXPECT_TRUE(listingHas("95% CI for Exp(B)"));
  EXPECT_FALSE(listingHas("Variables not in the Equation"));
}

}  // namespace
}  // namespace coxfit
