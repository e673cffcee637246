// Residual plots: the plotted points against R (tests/r/hiloglinear_plots.R), the character
// plots' layout and names, and the plots that are not drawn (no room, constant residuals, a
// page too short).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "chart_record.h"
#include "hl_support.h"
#include "host/blocks.h"
#include "host/charts.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/session.h"
#include "host/tokens.h"
#include "host/workarea.h"
#include "hiloglinear/command/hl_block.h"
#include "hiloglinear/command/hl_command.h"
#include "hiloglinear/report/hl_report.h"
#include "processor/processor.h"

namespace hiloglinear {
namespace {

using Lines = std::vector<std::string>;

// Function-local static, so the stream outlives every test: the listing is handed its address and
// goes on using it from one command to the next.
std::ostringstream& sink() {
  static std::ostringstream s;
  return s;
}

// The lines a command text prints.
Lines run(const std::string& text) {
  host::listing().setTextStream(&sink());
  host::listing().clearRecord();
  // Both records are emptied before the command runs, so the lines returned and the charts found
  // afterwards come from this text alone.
  host::clearChartRecord();
  velk::runCommandText(text);
  // The tests read the listing's record, not the stream; emptying it just keeps it from growing
  // over the runs.
  sink().str("");
  return host::listing().record();
}

// 14 is HILOGLINEAR's number in Chart::procedure. The callers check the result for null before
// they read the chart.
const host::Chart* chartTitled(const std::string& title) {
  return velktest::chartTitled(14, title);
}

// Both fragments must stand on the same line, in either order; an empty b leaves a alone to
// decide. This is how the tests tell plots printed side by side from plots printed one below the
// other.
bool printedLine(const Lines& lines, const std::string& a, const std::string& b = "") {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(a) != std::string::npos && (b.empty() || l.find(b) != std::string::npos);
  });
}

// Put in front of a command, this replaces the active file and weights each row by freq, so a test
// does not depend on the data an earlier one left.
const std::string kUcb = "LOAD CSV FILE = '" + std::string(VELK_TEST_DATA) +
                         "/loglinear/ucb_counts.csv'.\nCASEWEIGHT freq.\n";

TEST(HlPlots, PointsMatchR) {
  struct Case {
    const char* name;
    std::string command;
  };
  const std::string housing = "LOAD CSV FILE = '" + std::string(VELK_TEST_DATA) +
                              "/loglinear/housing.csv'.\nCASEWEIGHT freq.\n";
  const Case cases[] = {
      // UCBAdmissions, admission and gender independent given the department; then with
      // department F a structural zero, whose cells are left out of every plot.
      {"ucb", kUcb + "HILOGLINEAR admit(1,2) gender(1,2) dept(1,6) /PRINT=NONE"
                     " /PLOT=RESID NORMPROB /DESIGN=admit*dept gender*dept.\n"},
      {"ucb_zero", kUcb + "HILOGLINEAR admit(1,2) gender(1,2) dept(1,6) /PRINT=NONE"
                          " /CWEIGHT=(5*1 0 5*1 0 5*1 0 5*1 0) /PLOT=RESID NORMPROB"
                          " /DESIGN=admit*dept gender*dept.\n"},
      // A model without closed form, fitted to a tight criterion.
      {"housing", housing + "HILOGLINEAR sat(1,3) infl(1,3) type(1,4) cont(1,2)"
                            " /CRITERIA=CONVERGE(1E-7) ITERATE(1000) /PRINT=NONE /PLOT=ALL"
                            " /DESIGN=infl*type*cont sat*infl sat*type sat*cont.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c.command);
    // The case name picks the reference tables: "ucb" reads plots_ucb_cells.csv and
    // plots_ucb_normal.csv.
    const auto cells = hltest::readTable(std::string("plots_") + c.name + "_cells.csv");
    const auto normal = hltest::readTable(std::string("plots_") + c.name + "_normal.csv");

    const host::Chart* res = chartTitled("Observed, Expected and Standardized Residuals");
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->kind, host::kChartThreeVariable);
    // Points and table rows are paired by position, so the table must list the cells in plotting
    // order and leave out the same structural zeros. A different size ends the test before
    // anything is indexed.
    ASSERT_EQ(res->points.size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      const auto& v = res->points[i].values;
      ASSERT_EQ(v.size(), 3u);
      // Observed counts must agree exactly; the fitted values and residuals, which come out of a
      // fit, get a tolerance.
      EXPECT_EQ(v[0], hltest::num(cells[i], "obs"));
      // The tolerance is relative: a fitted count of 200 may be off by 0.0002.
      EXPECT_NEAR(v[1], hltest::num(cells[i], "fitted"), 1e-6 * hltest::num(cells[i], "fitted"));
      EXPECT_NEAR(v[2], hltest::num(cells[i], "resid"), 1e-6);
    }

    const host::Chart* qq = chartTitled("Normal Plot of Standardized Residuals");
    const host::Chart* dt = chartTitled("Detrended Normal Plot of Standardized Residuals");
    ASSERT_NE(qq, nullptr);
    ASSERT_NE(dt, nullptr);
    // Series 1 holds the residual points in both charts; series 2 of the Q-Q chart, read below,
    // holds the normal line.
    const auto qqPoints = velktest::chartSeries(*qq, 1), dtPoints = velktest::chartSeries(*dt, 1);
    ASSERT_EQ(qqPoints.size(), normal.size());
    ASSERT_EQ(dtPoints.size(), normal.size());
    for (size_t i = 0; i < normal.size(); ++i) {
      EXPECT_NEAR(qqPoints[i]->values[0], hltest::num(normal[i], "resid"), 1e-6);
      EXPECT_NEAR(qqPoints[i]->values[1], hltest::num(normal[i], "score"), 1e-6);  // single
      EXPECT_NEAR(dtPoints[i]->values[0], hltest::num(normal[i], "resid"), 1e-6);
      EXPECT_NEAR(dtPoints[i]->values[1], hltest::num(normal[i], "detrended"), 1e-5);
    }
    // The normal line runs through (mean + sd * z, z) at both ends of the score range.
    const auto line = velktest::chartSeries(*qq, 2);
    ASSERT_EQ(line.size(), 2u);
    // The mean and sd are read from the first row. With mean 0.1 and sd 1.2, a line end at score
    // -1.5 must lie at residual 0.1 - 1.8 = -1.7.
    const double mean = hltest::num(normal[0], "mean"), sd = hltest::num(normal[0], "sd");
    for (const auto* p : line) EXPECT_NEAR(p->values[0], mean + sd * p->values[1], 1e-5);
    // Taking the first and last rows as the two ends relies on the table being in score order.
    EXPECT_NEAR(line[0]->values[1], hltest::num(normal.front(), "score"), 1e-6);
    EXPECT_NEAR(line[1]->values[1], hltest::num(normal.back(), "score"), 1e-6);
    // Three charts for four character plots: the two scatterplots share one three-variable chart.
    EXPECT_EQ(host::chartRecord().size(), 3u);
  }
}

TEST(HlPlots, CharacterPlotsTwoAtATimeWithTheirNames) {
  struct Case {
    int32_t width, length;
    bool sideBySide;
    const char* yTitle;  // of the two scatterplots, read downward
  };
  // Width 132 has room for two plots abreast, width 80 for one. A length of 34 lines shortens the
  // plots, so the y title is cut after "Resid": 17 letters are left of 20.
  for (const Case c : {Case{132, 59, true, "StandardizedResidual"},
                       Case{80, 59, false, "StandardizedResidual"},
                       Case{132, 34, true, "StandardizedResid"}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length));
    // The closing SETTING puts width and length back, because they outlast the command and would
    // change how later tests print.
    const Lines lines =
        run("SETTING WIDTH=" + std::to_string(c.width) + " / LENGTH=" + std::to_string(c.length) +
            ".\n" + kUcb +
            "HILOGLINEAR admit(1,2) gender(1,2) dept(1,6) /PRINT=NONE /PLOT=RESID NORMPROB"
            " /DESIGN=admit*dept gender*dept.\nSETTING WIDTH=80 / LENGTH=OFF.\n");
    const char* observed = "Observed counts VS Standardized residuals";
    const char* expected = "Expected counts VS Standardized residuals";
    EXPECT_TRUE(printedLine(lines, observed));
    EXPECT_TRUE(printedLine(lines, expected));
    EXPECT_EQ(printedLine(lines, observed, expected), c.sideBySide);
    // The detrended title contains the shorter one, so without the trailing blanks a line holding
    // the detrended title alone would match both fragments.
    EXPECT_EQ(printedLine(lines, "Normal Q-Q Plot        ", "Detrended Normal Q-Q Plot"),
              c.sideBySide);
    EXPECT_TRUE(printedLine(lines, "Detrended Normal Q-Q Plot"));
    EXPECT_FALSE(printedLine(lines, "Q-Q Plot of"));
    // The y title of the first scatterplot, read down column 2 (after the margin).
    auto top = std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(observed) != l.npos; });
    // The walk below starts at top + 1, which is not valid when the title was not found.
    ASSERT_NE(top, lines.end());
    std::string down;
    // The search is case-sensitive: the plot title says "Observed counts", so the walk ends at the
    // x title "Observed Count". Blanks are skipped, which is why the expected titles have no space
    // between the words.
    for (auto it = top + 1; it != lines.end() && it->find("Observed Count") == it->npos; ++it)
      if (it->size() > 1 && (*it)[1] != ' ') down += (*it)[1];
    EXPECT_EQ(down, c.yTitle);
  }
}

// HILOGLINEAR's block set for one call of the plot routine, inside a command.
class HlPlotCall : public ::testing::Test {
 protected:
  // The command needs an active file, but these two cases are not what is plotted: call passes the
  // counts itself.
  void SetUp() override {
    host::listing().setTextStream(&sink());
    velk::runCommandText("INLINE.\na\n1\n2\nEND INLINE.\n");
  }
  // Runs even when a test ends early, so neither an armed fault nor a short page reaches the next
  // test.
  void TearDown() override {
    host::test::clearAllocationFaults();
    host::CMNGLB.pagelength = 59;
  }
  struct Result {
    std::vector<std::pair<int32_t, int32_t>> messages;  // numbers and severities
    size_t charts = 0;
    Lines printed;
  };
  // Calls the plot routine without parsing a command: it opens a command context, sets the plot
  // switches by hand and collects what was reported, charted and printed. failRequest names the
  // allocation to fail, counted from 1; 0 fails none.
  Result call(std::vector<double> observed, std::vector<double> fitted, bool resid, bool norm,
              int32_t failRequest = 0, int32_t pageLength = 59) {
    host::CommandContext ctx;
    ctx.name = "HILOGLINEAR";
    ctx.file = "test";
    ctx.lines.push_back({"HILOGLINEAR a(1,2)", 1});
    host::clearMessageLog();
    host::clearChartRecord();
    host::listing().clearRecord();
    host::beginCommand(std::move(ctx));
    host::WorkArea& wa = host::theWorkArea();
    HlInitialise(wa);
    HlBlock& b = hlBlock();
    b.plresid = resid;
    b.plnorm = norm;
    b.plany = resid || norm;
    host::CMNGLB.pagelength = pageLength;
    // Armed after HlInitialise, so the count starts with the plot routine's own requests, and
    // cleared right after the routine so the clean-up runs without faults.
    host::test::failRequest(failRequest);
    HlResidualPlots(wa, observed, fitted);
    host::test::clearAllocationFaults();
    host::SSDELS(wa, b.stream);
    host::endCommand();
    // The results are copied out, since the next call clears all three records.
    Result r;
    for (const auto& m : host::messageLog()) r.messages.push_back({m.number, m.severity});
    r.charts = host::chartRecord().size();
    r.printed = host::listing().record();
    sink().str("");
    return r;
  }
};

TEST_F(HlPlotCall, PlotsThatAreNotDrawn) {
  using Messages = std::vector<std::pair<int32_t, int32_t>>;
  // The differences are -3, 1, 3, 4 and -5, of both signs, so the residuals are not constant and
  // the plots can be drawn.
  const std::vector<double> obs = {7, 13, 11, 13, 4}, fit = {10, 12, 8, 9, 9};
  struct Case {
    const char* what;
    std::vector<double> observed, fitted;
    bool resid, norm;
    int32_t failRequest, pageLength;
    Messages messages;
    size_t charts;
    bool printed;  // character plots in the listing
  };
  // Requests 1, 2 and 3 are the plot records, the residuals and the normal scores. A failure at
  // any of them must leave no chart at all, while a page of 30 lines loses just the character
  // plots and keeps the three charts.
  const Case cases[] = {
      {"all four plots", obs, fit, true, true, 0, 59, {}, 3, true},
      {"no room for the plot records", obs, fit, true, true, 1, 59, {{13858, 2}}, 0, false},
      {"no room for the residuals", obs, fit, true, true, 2, 59, {{13858, 2}}, 0, false},
      {"no room for the normal scores", obs, fit, false, true, 3, 59, {{13858, 2}}, 0, false},
      {"page too short for character plots", obs, fit, true, true, 0, 30, {{13869, 2}}, 3,
       false},
      {"constant residuals: the notes, no plot, no message", {5, 8, 11}, {5, 8, 11}, true,
       true, 0, 59, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = call(c.observed, c.fitted, c.resid, c.norm, c.failRequest, c.pageLength);
    EXPECT_EQ(r.messages, c.messages);
    EXPECT_EQ(r.charts, c.charts);
    EXPECT_EQ(printedLine(r.printed, "Normal Q-Q Plot"), c.printed && c.norm);
    // Equal vectors mark the constant case: {5, 8, 11} against itself gives residuals 0, 0, 0.
    // Elsewhere the note must be absent, also where an allocation failed.
    EXPECT_EQ(printedLine(r.printed, "Therefore all residual plots are skipped."),
              c.observed == c.fitted);
  }
}

}  // namespace
}  // namespace hiloglinear
