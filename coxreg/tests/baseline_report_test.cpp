// Term labels and the abbreviation key; the baseline table's derived values and layout.
#include <string>
#include <vector>

#include "baseline_fixture.h"
#include "coxreg/report/baseline_table.h"
#include "coxreg/report/term_labels.h"
#include "coxreg/shared/output_line.h"
#include "host/dict.h"

namespace coxbase {
namespace {

// A term of the table: its variables (dictionary indexes) and their design-column counts.
struct TermSpec {
  std::vector<int32_t> variables;
  std::vector<int32_t> columns;
  bool hidden = false;
};

class LabelFixture : public coxfit::FitFixture {
 protected:
  void variables(const std::vector<std::string>& names) {
    for (const auto& nm : names) {
      host::Variable v;
      v.name = nm;
      v.prtfmt = host::DIFENC(5, 8, 2);
      host::activeFile().dict.add(v);
    }
  }
  void terms(const std::vector<TermSpec>& specs) {
    cox::CoxBlock& b = cox::CXBLK;
    b.ntrm = static_cast<int32_t>(specs.size());
    trm_ = take<int32_t>(2, int64_t(b.ntrm) * 5, b.trmtab);
    int32_t last = 0;
    for (size_t t = 0; t < specs.size(); ++t) {
      const TermSpec& s = specs[t];
      const int32_t n = static_cast<int32_t>(s.variables.size());
      int32_t run = 0;
      int32_t* cells = take<int32_t>(2, 2 * n, run);
      int32_t product = 1;
      for (int32_t i = 0; i < n; ++i) {
        cells[i] = s.variables[i];
        cells[n + i] = s.columns[i];
        product *= s.columns[i];
      }
      last += product;
      trm_[t * 5] = run;
      trm_[t * 5 + 1] = n;
      trm_[t * 5 + 2] = last;
      trm_[t * 5 + 4] = s.hidden ? 1 : 0;
    }
    b.ncovar = last;
  }
  std::string column(int32_t term, int32_t position, int32_t width, bool abbreviate) {
    std::array<char, 256> line{};
    cox::CxCategoryTermLabel(wa, term, trm_, width, position, line, abbreviate);
    return std::string(velkreg::LineText(line));
  }
  std::string term(int32_t t, int32_t width, bool abbreviate) {
    std::array<char, 256> line{};
    cox::CxTermLabel(wa, t, trm_, width, line, abbreviate);
    return std::string(velkreg::LineText(line));
  }
};

TEST_F(LabelFixture, ColumnLabelsFollowTheMixedRadixFirstVariableFastest) {
  variables({"AGE", "RACE", "A", "B", "SEX"});
  terms({{{1}, {1}}, {{2}, {2}}, {{3, 4}, {2, 3}}, {{5}, {1}}});
  EXPECT_EQ(column(1, 0, 253, true), "AGE");
  EXPECT_EQ(column(2, 0, 253, true), "RACE(1)");
  EXPECT_EQ(column(2, 1, 253, true), "RACE(2)");
  const char* const product[] = {"A(1)*B(1)", "A(2)*B(1)", "A(1)*B(2)",
                                 "A(2)*B(2)", "A(1)*B(3)", "A(2)*B(3)"};
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(column(3, k, 253, true), product[k]) << k;
  EXPECT_EQ(term(3, 253, true), "A*B");
  // A categorical covariate of two categories has one column and no suffix.
  EXPECT_EQ(column(4, 0, 253, true), "SEX");
}

TEST_F(LabelFixture, LabelsThatDoNotFitAreCutOrShortened) {
  variables({"AGE", "SEX", "LONGNAME"});
  terms({{{1}, {1}, true}, {{1, 2}, {1, 1}}, {{3}, {3}}});
  struct Row {
    int32_t term, position, width;
    bool abbreviate, whole;
    std::string want;
  };
  const std::vector<Row> rows = {
      {2, -1, 7, true, true, "AGE*SEX"},   // fits exactly
      {2, -1, 6, true, true, "Trm2"},      // one short: the short form counts the hidden term
      {2, -1, 6, false, true, "AGE..."},   // cut after the pieces that fit
      {2, 0, 6, true, false, "Trm2(1)"},   // a column of a one-column term still gets (1)
      {3, 1, 11, true, false, "LONGNAME(2)"},
      {3, 1, 10, true, false, "Trm3(2)"},
      {3, 1, 5, false, false, "..."},      // the first name does not fit
  };
  for (const Row& r : rows) {
    const std::string got = r.whole ? term(r.term, r.width, r.abbreviate)
                                    : column(r.term, r.position, r.width, r.abbreviate);
    EXPECT_EQ(got, r.want) << r.term << " " << r.width;
  }
}

TEST_F(LabelFixture, AbbreviationKeyListsVisibleLongLabelsOnly) {
  variables({"LONGNAME", "TREATGRP", "TREATMNT"});
  // Term 1 is hidden (its variable appears only in the interaction of term 3).
  terms({{{1}, {1}, true}, {{2}, {2}}, {{1, 3}, {1, 1}}});
  host::CMNGLB.pagewidth = 80;
  cox::CxAbbreviationTable(wa, trm_);
  std::vector<std::string> got;
  for (const auto& l : listingLines())
    if (!l.empty() && l != "\f") got.push_back(l);
  // TREATGRP itself fits in 8 characters, so only its columns are listed; the one-column
  // interaction has a term row only.
  const std::vector<std::string> want = {"Abbreviations for Terms in the Regression Model",
                                         "Abbrev.   Full Name", "Trm2(1)   TREATGRP(1)",
                                         "Trm2(2)   TREATGRP(2)", "Trm3      LONGNAME*TREATMNT"};
  EXPECT_EQ(got, want);
}

// The derived values of one row of the baseline table.
TEST(BaselineRow, GuardsOfTheDerivedValues) {
  double undefined = 0.0;
  host::PCINMS(undefined);
  const double big = host::CMNMCH.mchbig;
  struct Row {
    double H, variance, meanXb;
    cox::BaselineRow want;
  };
  const double h = 0.5, v = 0.04;
  const std::vector<Row> rows = {
      {0.0, 0.1, 0.0, {0.0, 1.0, undefined, 0.0}},
      {big, 0.1, 0.0, {undefined, 0.0, undefined, undefined}},
      {h, 0.0, 0.0, {h, std::exp(-h), 0.0, h}},  // no positive variance: SE 0
      {h, v, 2.0, {h * std::exp(-2.0), std::exp(-h), std::exp(-h) * 0.2, h}},
      {h, v, -800.0, {undefined, std::exp(-h), std::exp(-h) * 0.2, h}},  // beyond e^709
      {h, v, 800.0, {0.0, std::exp(-h), std::exp(-h) * 0.2, h}},         // below e^-708
  };
  for (const Row& r : rows) {
    const cox::BaselineRow got = cox::baselineRowValues(r.H, r.variance, r.meanXb);
    EXPECT_DOUBLE_EQ(got.baselineHazard, r.want.baselineHazard) << r.H << " " << r.meanXb;
    EXPECT_DOUBLE_EQ(got.survival, r.want.survival) << r.H;
    EXPECT_DOUBLE_EQ(got.se, r.want.se) << r.H;
    EXPECT_DOUBLE_EQ(got.meanHazard, r.want.meanHazard) << r.H;
  }
}

// Layout: a stratum heading from the value label, the two headings, and rows whose columns
// line up under them (time format F8.2: tw = 8, indent 4).
TEST_F(LabelFixture, BaselineTableLayout) {
  variables({"TIME", "GROUP"});
  host::Variable& group = host::activeFile().dict.at(2);
  host::LabelKey key;
  key.cell.d = 1.0;
  group.valueLabels[key] = "Treated";
  const int32_t batlast[] = {2, 2};
  const double batime[] = {5.0, 11.0}, basurv[] = {0.25, host::CMNMCH.mchbig},
               basse[] = {0.01, 0.02}, beta[] = {0.0}, xmean[] = {0.0};
  host::Cell8 strval[2];
  strval[0].d = 1.0;
  strval[1].d = 2.0;
  cox::CxBaselineTable(wa, 1, beta, xmean, 1, 2, 2, strval, batlast, batime, basurv, basse);
  std::vector<std::string> got;
  for (const auto& l : listingLines())
    if (!l.empty() && l != "\f") got.push_back(l);
  const std::vector<std::string> want = {
      "     GROUP = Treated",
      "              Baseline   ---- At mean of covariates ---",
      "    Time    Cum Hazard   Survival       SE   Cum Hazard",
      "    5.00        0.2500     0.7788   0.0779       0.2500",
      "   11.00             .     0.0000        .            .",
      "     GROUP =     2.00",  // no label: the value in its print format
      "              Baseline   ---- At mean of covariates ---",
      "    Time    Cum Hazard   Survival       SE   Cum Hazard",
  };
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace coxbase
