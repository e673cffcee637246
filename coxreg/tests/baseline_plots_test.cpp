// Covariate patterns and the means table, the survival, hazard and log-minus-log plots, and
// the series symbols of the charts.
#include <cmath>
#include <string>
#include <vector>

#include "baseline_fixture.h"
#include "coxreg/report/plot_charts.h"
#include "host/charplot.h"
#include "host/charts.h"
#include "host/dict.h"
#include "host/lists.h"

namespace coxbase {
namespace {

// Adds to the baseline fixture a two-term model and hand-built PATTERN elements. lungModel() has
// to run first: it loads the coefficients that meanXb() reads and the baseline arrays that the
// plot test passes on.
class PatternFixture : public BaselineFixture {
 protected:
  void SetUp() override {
    BaselineFixture::SetUp();
    // The record is kept by the host, not by the fixture, and the tests below compare its exact
    // size, so charts left by an earlier test would break them.
    host::clearChartRecord();
  }
  // lung with terms AGE and SEX and the baseline functions at R's coefficients.
  void lungModel() {
    load("lung", coxfit::Store::Memory);
    makeTerms({"AGE", "SEX"}, {1, 1});
    cox::CXBLK.trmwid = 3;
    baselineFunctions();
  }
  // A PATTERN element naming term 1 (AGE) with one value.
  void pattern(double age) {
    cox::CoxBlock& b = cox::CXBLK;
    // The list is created on the first call only, so a further call appends another pattern
    // instead of replacing the first.
    if (b.ptllst == 0) b.ptllst = host::LSTNEW(wa, 2);
    int32_t element = 0, values = 0;
    int32_t* cells = take<int32_t>(2, 4, element);
    double* v = take<double>(2, 1, values);
    v[0] = age;
    cells[0] = 1;
    cells[1] = 0;
    // The element refers to its values by their index in the work area, as returned by take(), not
    // by a pointer.
    cells[2] = values;
    cells[3] = 1;
    host::LSTADD(b.ptllst, element);
  }
  // x'b at the covariate means, written out for exactly the two one-column terms of lungModel().
  double meanXb() const { return beta_[0] * means_[0] + beta_[1] * means_[1]; }
};

TEST_F(PatternFixture, PatternTakesGivenValuesAndMeansElsewhere) {
  lungModel();
  pattern(60.0);
  // Passing 709 takes an AGE coefficient above about 0.0071, since the age lies 1e5 - 62.4 above
  // the mean.
  pattern(1e5);  // x'b far beyond 709 above the mean's
  int32_t npat = 0, xbIndex = 0, patternIndex = 0;
  bool inRange = false;
  cox::CXPVAL(wa, nullptr, trm_, nullptr, beta_, npat, xbIndex, patternIndex, meanXb(), inRange);
  ASSERT_EQ(npat, 2);
  const double* patterns = &wa.f64(host::Idx8{patternIndex});
  const double* xb = &wa.f64(host::Idx8{xbIndex});
  EXPECT_EQ(patterns[0], 60.0);
  // The pattern names AGE only, so SEX falls back to its mean. That it stands at index 1 also
  // shows that a pattern's columns lie next to each other.
  EXPECT_EQ(patterns[1], means_[1]);
  EXPECT_NEAR(xb[0], beta_[0] * 60.0 + beta_[1] * means_[1], 1e-12);
  // One flag covers all patterns: age 60 is within 2.5 years of the mean, so it is the second
  // pattern that clears it.
  EXPECT_FALSE(inRange);
  // Only the first of the two patterns is printed. A covariate the pattern left at its mean shows
  // the word "mean" instead of a number.
  cox::CxMeansTable(wa, trm_, 2, 1, patterns, &wa.f64(host::Idx8{cox::CXBLK.xmean}));
  std::vector<std::string> got;
  for (const auto& l : listingLines())
    if (!l.empty()) got.push_back(l);
  const std::vector<std::string> want = {"Covariate Means and Pattern Values",
                                         "Variable         Mean   Pattern 1",
                                         "AGE           62.4474     60.0000",
                                         "SEX            1.3947        mean"};
  EXPECT_EQ(got, want);
}

TEST_F(PatternFixture, OneChartPerKindAtTheMean) {
  lungModel();
  cox::CoxBlock& b = cox::CXBLK;
  b.plotflag[0] = b.plotflag[1] = b.plotflag[2] = true;
  host::CMNGLB.pagelength = host::kPagingOff;
  // With no patterns passed, the curves are drawn at the covariate means, which is what the titles
  // checked below say.
  cox::CXPLOT(wa, nullptr, trm_, 0, nullptr, &wa.i32(host::Idx4{b.batlast}),
              &wa.f64(host::Idx8{b.batime}), &wa.f64(host::Idx8{b.basurv}), 0.0, true, nullptr);
  ASSERT_FALSE(host::CMNGLB.errflag);
  const auto& charts = host::chartRecord();
  ASSERT_EQ(charts.size(), 3u);
  for (const host::Chart& c : charts) {
    EXPECT_TRUE(c.emitted || c.ended);
    EXPECT_EQ(c.procedure, 31);
    for (const host::ChartConstant& k : c.constants) EXPECT_TRUE(std::isfinite(k.value));
  }
  // The survival curve starts at 1 at the time axis' low end; one point per event time.
  EXPECT_EQ(charts[0].points.front().values, (std::vector<double>{0.0, 1.0}));
  EXPECT_EQ(static_cast<int32_t>(charts[0].points.size()), b.ntime + 1);
  EXPECT_EQ(static_cast<int32_t>(charts[1].points.size()), b.ntime);
  EXPECT_EQ(charts[0].text(host::kChartYTitle), "Cum Survival");
  // The character charts are printed with their titles.
  bool survival = false, lml = false;
  for (const auto& l : listingLines()) {
    survival = survival || l.find("Survival Function at mean of covariates") != std::string::npos;
    lml = lml || l.find("LML Function at mean of covariates") != std::string::npos;
  }
  EXPECT_TRUE(survival);
  EXPECT_TRUE(lml);
  // Every chart's plot was deleted again.
  EXPECT_EQ(host::test::livePlots(), 0);
}

TEST_F(PatternFixture, OneDistinctHazardDrawsNothing) {
  lungModel();
  cox::CoxBlock& b = cox::CXBLK;
  b.plotflag[0] = true;
  // These arrays replace the fitted ones: batlast gives the position of each stratum's last time,
  // so 1 leaves a single point and no range of hazards to draw.
  const int32_t batlast[] = {1};
  const double batime[] = {5.0}, basurv[] = {0.1};
  cox::CXPLOT(wa, nullptr, trm_, 0, nullptr, batlast, batime, basurv, 0.0, true, nullptr);
  ASSERT_FALSE(host::messageLog().empty());
  EXPECT_EQ(host::messageLog().back().number, 18929);
  EXPECT_TRUE(host::chartRecord().empty());
}

// A cumulative hazard of 0 has no logarithm: the log-minus-log axis starts at the smallest
// positive one, so its limits stay finite.
TEST_F(PatternFixture, LogMinusLogAxisIgnoresZeroHazards) {
  lungModel();
  cox::CoxBlock& b = cox::CXBLK;
  b.plotflag[2] = true;
  // batlast below has a single entry, so the stratum count must be 1 to match it.
  b.nstrat = 1;
  const int32_t batlast[] = {3};
  // ln(-ln S) equals ln H, so the drawn values are ln 0.2 = -1.61 and ln 0.9 = -0.11, while ln 0
  // would be minus infinity.
  const double batime[] = {5.0, 8.0, 12.0}, basurv[] = {0.0, 0.2, 0.9};
  cox::CXPLOT(wa, nullptr, trm_, 0, nullptr, batlast, batime, basurv, 0.0, true, nullptr);
  ASSERT_EQ(host::chartRecord().size(), 1u);
  const host::Chart& c = host::chartRecord().front();
  EXPECT_EQ(c.points.size(), 2u);  // no point for H = 0
  for (const host::ChartConstant& k : c.constants) EXPECT_TRUE(std::isfinite(k.value));
}

// The check takes one character per series and fails on a repeated symbol, on a blank one, and
// when there are no series.
TEST(SeriesSymbols, DistinctSymbols) {
  EXPECT_TRUE(cox::CxSymbolsDistinct(3, "ABC"));
  EXPECT_FALSE(cox::CxSymbolsDistinct(2, "AA"));
  EXPECT_FALSE(cox::CxSymbolsDistinct(2, "A "));
  EXPECT_FALSE(cox::CxSymbolsDistinct(0, ""));
}

class SymbolFixture : public coxfit::FitFixture {
 protected:
  int32_t numeric(const std::string& name, std::vector<std::pair<double, std::string>> labels) {
    host::Variable v;
    v.name = name;
    // F8.1: width 8 with one decimal, so the value 1 is edited as five blanks and "1.0".
    v.prtfmt = host::DIFENC(5, 8, 1);
    for (const auto& [value, text] : labels) {
      host::LabelKey key;
      key.cell.d = value;
      v.valueLabels[key] = text;
    }
    return host::activeFile().dict.add(v);
  }
  // Returns one symbol per value. Labels are appended to the caller's vector, which must be
  // cleared between calls.
  std::string symbols(int32_t variable, const std::vector<double>& values,
                      std::vector<std::string>* labels = nullptr) {
    std::vector<host::Cell8> cells(values.size());
    for (size_t i = 0; i < values.size(); ++i) cells[i].d = values[i];
    // All labels share one flat buffer, with a slot of fixed size for each series.
    std::vector<char> slots(values.size() * cox::kSeriesLabelSlot, '\0');
    std::string s;
    cox::CxSeriesSymbols(wa, variable, static_cast<int32_t>(values.size()), cells.data(), s,
                         slots.data());
    if (labels)
      for (size_t i = 0; i < values.size(); ++i) {
        std::string l(slots.data() + i * cox::kSeriesLabelSlot, cox::kSeriesLabelUsed);
        // For an all-blank label find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // result is an empty string.
        labels->push_back(l.substr(0, l.find_last_not_of(' ') + 1));
      }
    return s;
  }
};

TEST_F(SymbolFixture, LabelsThenValuesThenLettersAndDigits) {
  const int32_t sex = numeric("SEX", {{1, "Male"}, {2, "Female"}});
  std::vector<std::string> labels;
  EXPECT_EQ(symbols(sex, {1, 2}, &labels), "MF");
  EXPECT_EQ(labels, (std::vector<std::string>{"Male", "Female"}));
  const int32_t group = numeric("GROUP", {{1, "Group 1"}, {2, "Group 2"}});
  labels.clear();
  // Both labels begin with G, so the first characters of the edited values are used, and the
  // labels switch to those values too.
  EXPECT_EQ(symbols(group, {1, 2}, &labels), "12");
  EXPECT_EQ(labels, (std::vector<std::string>{"     1.0", "     2.0"}));  // edited by F8.1
  const int32_t dose = numeric("DOSE", {});
  // Without labels, both values begin with 1, so neither source tells the series apart and letters
  // are assigned in order.
  EXPECT_EQ(symbols(dose, {1.5, 1.7}), "AB");
  std::vector<double> many;
  for (int32_t i = 1; i <= 40; ++i) many.push_back(10.0 + i * 0.1);
  // 26 capitals and 10 digits cover 36 series; the remaining four get a to d.
  EXPECT_EQ(symbols(dose, many), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890abcd");
  // More series than the 62 a fixed symbol field would hold.
  std::vector<double> more;
  for (int32_t i = 1; i <= 75; ++i) more.push_back(100.0 + i);
  const std::string s = symbols(dose, more);
  ASSERT_EQ(s.size(), 75u);
  // Index 72 is twice 36: the lower-case run that began at index 36 starts again here, so with
  // this many series symbols repeat.
  EXPECT_EQ(s.substr(72), "abc");
}

}  // namespace
}  // namespace coxbase
