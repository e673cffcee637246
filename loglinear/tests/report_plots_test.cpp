// Residual and normal plots: the plotted points against R (tests/r/loglinear_plots.R), the
// character-plot record (symbols, scales, the frame, degenerate limits), the page layout, and
// the degenerate residuals the plots meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chart_record.h"
#include "command_support.h"
#include "fit_csv.h"
#include "host/blocks.h"
#include "host/charts.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/report/ll_plots.h"
#include "loglinear/shared/ll_charplot.h"
#include "loglinear/shared/ll_residualplots.h"

namespace loglinear {
namespace {

using Lines = std::vector<std::string>;

// Searches what the runs have recorded so far, so a test empties the chart record before the run
// it wants to look at. The callers assert that the pointer is not null before they read the chart.
const host::Chart* chartTitled(const std::string& title) {
  return velktest::chartTitled(16, title);
}

// ---- The plotted points against R ----

struct RCase {
  const char* name;
  const char* setup;    // host commands loading the cells
  const char* command;  // the LOGLINEAR command
};

// The CWEIGHT list of the second case holds 8 zeros and 7 runs of 8 ones, 64 values for the 8 x 8
// table. The zeros stand 9 cells apart, which puts them on the diagonal.
const RCase kRCases[] = {
    {"haireye", "CASEWEIGHT Freq.",
     "LOGLINEAR hair(1,4) eye(1,4) /PRINT=NONE /PLOT=RESID NORMPROB /DESIGN=hair eye."},
    // Structural zeros on the diagonal: residual 0 in the residual chart, out of the normal
    // plots.
    {"occ_quasi", "CASEWEIGHT Freq.",
     "LOGLINEAR origin(1,8) dest(1,8) /CWEIGHT=(0 8*1 0 8*1 0 8*1 0 8*1 0 8*1 0 8*1 0 8*1 0)"
     " /PRINT=NONE /PLOT=RESID NORMPROB /DESIGN=origin dest."},
};

// Both cases run in one process and give their charts the same titles. Each case therefore loads
// its cells, clears the chart record, runs the command and only then looks the charts up by title.
TEST(ResidualPlots, PointsMatchR) {
  for (const auto& c : kRCases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(VELK_TEST_DATA) +
                             (std::string(c.name) == "haireye" ? "/loglinear/haireye.csv" : "/loglinear/occstatus.csv");
    lltest::runHost("LOAD CSV FILE = '" + file + "'.\n" + c.setup + "\n");
    // Without this the second case could find the first one's charts, since the titles are equal.
    host::clearChartRecord();
    lltest::runCommand(c.command);
    const auto cells =
        lltest::readCsv(std::string(VELK_TEST_DATA) + "/loglinear/plots_" + c.name + "_cells.csv");
    // This reference has rows only for the cells in the normal plots, so for occ_quasi it leaves
    // out the diagonal that the cells file keeps. Its rows run in order of the score.
    const auto normal = lltest::readCsv(std::string(VELK_TEST_DATA) + "/loglinear/plots_" +
                                        c.name + "_normal.csv");

    const host::Chart* res = chartTitled("Observed, Expected and Adjusted Residuals");
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->kind, host::kChartThreeVariable);
    ASSERT_EQ(res->points.size(), cells.rows.size());
    for (size_t i = 0; i < cells.rows.size(); ++i) {
      const auto& v = res->points[i].values;
      ASSERT_EQ(v.size(), 3u);
      // Observed counts are data and must come through unchanged. The fitted counts and residuals
      // come from an iterative fit and get a tolerance, relative for fitted counts above 1: a
      // count of 200 may differ by 0.002.
      EXPECT_EQ(v[0], cells.num(i, "obs"));
      EXPECT_NEAR(v[1], cells.num(i, "fitted"), 1e-5 * std::max(1.0, cells.num(i, "fitted")));
      EXPECT_NEAR(v[2], cells.num(i, "adjres"), 1e-4);
    }

    const host::Chart* qq = chartTitled("Normal Plot of Adjusted Residuals");
    const host::Chart* dt = chartTitled("Detrended Normal Plot of Adjusted Residuals");
    ASSERT_NE(qq, nullptr);
    ASSERT_NE(dt, nullptr);
    // Series 1 holds the plotted residuals; series 2 of the normal plot, read further down, holds
    // the two ends of the line.
    const auto qqPoints = velktest::chartSeries(*qq, 1), dtPoints = velktest::chartSeries(*dt, 1);
    ASSERT_EQ(qqPoints.size(), normal.rows.size());
    ASSERT_EQ(dtPoints.size(), normal.rows.size());
    for (size_t i = 0; i < normal.rows.size(); ++i) {
      // The residual is on the x axis and the normal score on the y axis, which is why the line
      // below gives x as a function of z.
      EXPECT_NEAR(qqPoints[i]->values[0], normal.num(i, "resid"), 1e-4);
      EXPECT_NEAR(qqPoints[i]->values[1], normal.num(i, "score"), 1e-6);  // CNPER: single
      EXPECT_NEAR(dtPoints[i]->values[1], normal.num(i, "detrended"), 1e-4);
    }
    // The normal line runs through (mean + sd * z, z) at both ends of the score range.
    const auto line = velktest::chartSeries(*qq, 2);
    ASSERT_EQ(line.size(), 2u);
    const double mean = normal.num(0, "mean"), sd = normal.num(0, "sd");
    for (const auto* p : line) {
      EXPECT_TRUE(p->noMarker);
      EXPECT_NEAR(p->values[0], mean + sd * p->values[1], 1e-4);
    }
    // The first and last reference rows carry the smallest and largest score in the order the line
    // is drawn, so the line spans exactly the plotted points.
    EXPECT_NEAR(line[0]->values[1], normal.num(0, "score"), 1e-6);
    EXPECT_NEAR(line[1]->values[1], normal.num(normal.rows.size() - 1, "score"), 1e-6);
  }
}

// ---- The character-plot record ----

struct Record {
  // Room for a picture of 20 rows at 4 bytes a cell. A set-up on a Record must not ask for more
  // rows, and the span is a view that lives no longer than the Record.
  std::vector<char> bytes = std::vector<char>(4 * size_t(llshared::LlCharPlotCells(20)));
  std::span<char> span() { return bytes; }
};

// Counts over the whole picture, titles and tick labels included. For a digit, compare the count
// before and after adding points, because a label such as 10 also contains a 1.
int32_t countChar(const Lines& rows, char ch) {
  int32_t n = 0;
  for (const auto& r : rows) n += int32_t(std::count(r.begin(), r.end(), ch));
  return n;
}

// The cases sit at the edges of the symbol ranges: digits up to 8, then letters from A for 9 to K
// for 19 (9 + 10 letters further), and "*" from 20 points on.
TEST(CharPlot, SymbolsCountThePointsOnAPosition) {
  struct Case {
    int32_t points;
    char symbol;
  };
  // `points` points on one position.
  for (const Case c : {Case{1, '1'}, Case{8, '8'}, Case{9, 'A'}, Case{19, 'K'}, Case{20, '*'},
                       Case{25, '*'}}) {
    SCOPED_TRACE(c.points);
    Record r;
    ASSERT_GE(llshared::LlCharPlotSetUp(r.span(), 0, 40, 0, 20, 40, 20, "x", "y", "t"), 0);
    std::vector<double> x(size_t(c.points), 13.0), y(size_t(c.points), 7.0);
    llshared::LlCharPlotPoints(r.span(), x, y);
    const Lines rows = llshared::LlCharPlotRows(r.span());
    ASSERT_EQ(rows.size(), 29u);  // h + 9
    // Steps of 1 from 0 on both axes: x 13 is column 24, y 7 row h + 4 - 7.
    ASSERT_GT(rows[16].size(), 23u);
    // Row 20 + 4 - 7 = 17 and column 24 count from 1, hence the indexes 16 and 23.
    EXPECT_EQ(rows[16][23], c.symbol);
  }
}

TEST(CharPlot, FrameTicksAndLabels) {
  Record r;
  ASSERT_GE(llshared::LlCharPlotSetUp(r.span(), 0, 40, 0, 20, 40, 20, "Observed Count", "Resid",
                                      "A Title"),
            0);
  const Lines rows = llshared::LlCharPlotRows(r.span());
  EXPECT_NE(rows[0].find("A Title"), std::string::npos);
  // Top frame: corners at columns 10 and 52, ticks at every fifth grid position from 0.
  EXPECT_EQ(rows[2].substr(9), "++----+----+----+----+----+----+----+----++");
  // Labels of multiples of 10 sit one row below the other multiples of 5.
  EXPECT_NE(rows[26].find("10"), std::string::npos);
  // Row 25 carries 5, 15, 25 and 35, and none of these contains the text 10, so finding it here
  // would mean a label on the wrong row.
  EXPECT_EQ(rows[25].find("10"), std::string::npos);
  EXPECT_NE(rows[25].find("5"), std::string::npos);
  EXPECT_NE(rows[28].find("Observed Count"), std::string::npos);
  // The y title is read downward in column 1 of the side rows.
  std::string down;
  // With 20 steps the side rows are the 21 positions from y = 20 (row 20 + 4 - 20 = 4, index 3) to
  // y = 0 (row 24, index 23). Blanks are skipped, so the check does not depend on where the title
  // starts.
  for (size_t k = 3; k <= 23; ++k)
    if (rows[k].size() > 0 && rows[k][0] != ' ') down += rows[k][0];
  EXPECT_EQ(down, "Resid");
}

TEST(CharPlot, TickLabelsAreTheShortestSpelling) {
  // Steps of .02 (40 rows over -.32 .. .5): the tick 5 x .02 is .099999994 in single
  // precision and must read ".1", clear of the y title in column 1.
  std::vector<char> bytes(4 * size_t(llshared::LlCharPlotCells(40)));
  ASSERT_GE(llshared::LlCharPlotSetUp(bytes, -1, 1, -0.32, 0.5, 40, 40, "x",
                                      "Deviation from Normal", "t"),
            0);
  std::vector<std::string> labels;
  for (const auto& row : llshared::LlCharPlotRows(bytes)) {
    // Column 10 is the left frame, and a "+" there marks a tick. The length is tested first
    // because rows can be shorter than that.
    if (row.size() < 10 || row[9] != '+') continue;
    // Columns 2 to 8 only: column 1 may hold a letter of the y title, which would otherwise become
    // part of the label.
    const std::string field = row.substr(1, 7);
    if (field.find_first_not_of(' ') == std::string::npos) continue;  // a frame line
    labels.push_back(field.substr(field.find_first_not_of(' ')));
  }
  for (const char* want : {".1", ".2", ".3", ".4", "0", "-.1", "-.2", "-.3"})
    EXPECT_TRUE(std::find(labels.begin(), labels.end(), want) != labels.end()) << want;
  // Catches padded spellings such as .100000. A label printed as .09999999 has no "00" but fails
  // the search for .1 above.
  for (const auto& l : labels) EXPECT_EQ(l.find("00"), std::string::npos) << l;
}

TEST(CharPlot, PointsBeyondTheLimitsGoOnTheFrame) {
  Record r;
  ASSERT_GE(llshared::LlCharPlotSetUp(r.span(), 0, 40, 0, 20, 40, 20, "x", "y", "t"), 0);
  // In order: left of the frame, right of it, below it, then a NaN in x and an infinity in y. The
  // last two have an ordinary partner value, so one bad coordinate is enough to drop a point.
  const std::vector<double> x = {-5.0, 1e30, 10.0, std::nan(""), 10.0};
  const std::vector<double> y = {10.0, 10.0, -1e30, 10.0, std::numeric_limits<double>::infinity()};
  // Taken before the points go in, as the baseline for the count of 1s.
  const Lines before = llshared::LlCharPlotRows(r.span());
  llshared::LlCharPlotPoints(r.span(), x, y);
  const Lines rows = llshared::LlCharPlotRows(r.span());
  // Left frame and bottom frame each get a "*"; the right one lies inside the last column;
  // values that are not finite are left out.
  EXPECT_EQ(countChar(rows, '*'), 2);
  EXPECT_EQ(countChar(rows, '1') - countChar(before, '1'), 1);
}

TEST(CharPlot, DegenerateSetUps) {
  struct Case {
    const char* what;
    size_t cells;
    double xmin, xmax, ymin, ymax;
    int32_t h;
    int32_t status;  // -1, -2, or 0 for "0 or more"
  };
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // The first two rows separate the failures: 39 cells are too few for the header and give -1,
  // while 100 hold the header but not the picture and give -2. Constant limits are no failure; the
  // set-up must still find a usable scale for them.
  const Case cases[] = {
      {"shorter than the header", 39, 0, 1, 0, 1, 20, -1},
      {"picture does not fit", 100, 0, 1, 0, 1, 20, -2},
      {"limits not numbers", 600, nan, nan, 0, 1, 20, -2},
      {"infinite limit", 600, 0, inf, 0, 1, 20, -2},
      {"no rows (page too short)", 600, 0, 1, 0, 1, 0, -2},
      {"negative rows", 600, 0, 1, 0, 1, -5, -2},
      {"constant x and y", 600, 3, 3, 0, 0, 20, 0},
      {"one point at 0", 600, 0, 0, 0, 0, 20, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled with a nonzero character so that no result can depend on the buffer starting out
    // zeroed.
    std::vector<char> bytes(4 * c.cells, 'x');
    const int32_t status = llshared::LlCharPlotSetUp(bytes, c.xmin, c.xmax, c.ymin, c.ymax, 40,
                                                     c.h, "x", "y", "t");
    if (c.status == 0) {
      EXPECT_GE(status, 0);
      EXPECT_TRUE(llshared::LlCharPlotReady(bytes));
      // The point at both lower limits. With constant limits it is the only value there is, and it
      // must still show up as a single "1".
      const std::vector<double> v = {c.xmin}, w = {c.ymin};
      const int32_t before = countChar(llshared::LlCharPlotRows(bytes), '1');
      llshared::LlCharPlotPoints(bytes, v, w);
      EXPECT_EQ(countChar(llshared::LlCharPlotRows(bytes), '1') - before, 1);
    } else {
      EXPECT_EQ(status, c.status);
      EXPECT_FALSE(llshared::LlCharPlotReady(bytes));
      // A record that failed takes no points and has nothing to print.
      const std::vector<double> v = {0.5};
      llshared::LlCharPlotPoints(bytes, v, v);
      EXPECT_TRUE(llshared::LlCharPlotRows(bytes).empty());
    }
  }
}

TEST(CharPlot, GeometryOfThePage) {
  struct Case {
    int32_t pageLength, rows;
  };
  // The rows are the page length less 14, held between 0 and 40: 31 gives 17, 54 gives 40, 99
  // stays at 40, and 10 gives 0 rather than -4.
  for (const Case c : {Case{40, 26}, Case{54, 40}, Case{99, 40}, Case{31, 17}, Case{30, 16},
                       Case{10, 0}})
    EXPECT_EQ(llshared::LlPlotRows(c.pageLength), c.rows) << c.pageLength;
  EXPECT_EQ(llshared::LlCharPlotCells(40), 796);
}

// ---- The plots of one design: layout and degenerate residuals ----

struct PlotRun {
  Lines printed;
  std::vector<int32_t> messages;
  size_t charts = 0;
};

// Runs the plots alone, without a fit: the residuals and counts are handed in and the subcommand
// settings are written straight into the block. The block is reset first, so no setting of an
// earlier run carries over.
PlotRun plots(std::vector<double> adjres, std::vector<double> expected, std::vector<double> observed,
          bool resid, bool norm, int32_t width, int32_t pageLength, bool cweight = false) {
  PlotRun run;
  host::clearChartRecord();
  run.printed = lltest::inCommand("LOGLINEAR a (1,2).", [&] {
    LlResetBlock();
    LlBlock& b = llBlock();
    b.plotres = resid;
    b.plotnorm = norm;
    b.plotany = resid || norm;
    b.cweight = cweight;
    b.width = width;
    host::CMNGLB.pagelength = pageLength;
    LlResidualPlots(host::theWorkArea(), adjres, expected, observed);
  });
  // The page length is global to the host, so a short page from one case would otherwise affect
  // the tests that follow.
  host::CMNGLB.pagelength = 59;
  run.messages = lltest::lastNumbers();
  run.charts = host::chartRecord().size();
  return run;
}

// Both texts must be on the same printed line, which is how the tests tell plots side by side from
// plots one below the other. An empty second text asks for the first alone.
bool printedLine(const Lines& lines, const std::string& a, const std::string& b = "") {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(a) != std::string::npos && (b.empty() || l.find(b) != std::string::npos);
  });
}

TEST(ResidualPlots, SideBySideWhenBothFit) {
  const std::vector<double> r = {-1.5, 0.2, 0.9, 1.4}, e = {10, 12, 8, 9}, o = {7, 13, 11, 13};
  const PlotRun wide = plots(r, e, o, true, true, 132, 59);
  EXPECT_TRUE(printedLine(wide.printed, "Observed counts VS", "Expected counts VS"));
  EXPECT_TRUE(printedLine(wide.printed, "Normal Q-Q Plot", "Detrended Normal Q-Q Plot"));
  EXPECT_EQ(wide.charts, 3u);
  // At width 80 both residual plots are still printed, but no line carries both titles.
  const PlotRun narrow = plots(r, e, o, true, true, 80, 59);
  EXPECT_TRUE(printedLine(narrow.printed, "Observed counts VS"));
  EXPECT_FALSE(printedLine(narrow.printed, "Observed counts VS", "Expected counts VS"));
  EXPECT_TRUE(printedLine(narrow.printed, "Expected counts VS"));
}

// Constant residuals leave out the detrended plot with message 12743, and its chart too, so 2
// charts remain. A short page gives 12744 and drops only the printed pictures: all 3 charts are
// still made. A page of 30 would leave 30 - 14 = 16 rows, one of 8 none.
TEST(ResidualPlots, DegenerateResiduals) {
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::vector<double> adjres, expected, observed;
    bool cweight;
    int32_t pageLength;
    std::vector<int32_t> messages;
    size_t charts;       // charts made (an empty one is not kept apart: all are recorded)
    bool detrended;      // the detrended plot is printed
    bool normal;         // the normal Q-Q plot is printed
  };
  const Case cases[] = {
      {"constant residuals", {0.7, 0.7, 0.7, 0.7, 0.7}, {5, 6, 7, 8, 9}, {6, 7, 8, 9, 10}, false,
       59, {12743}, 2,
       false, true},
      {"residuals all 0 (range -1 to 1)", {0, 0, 0, 0}, {5, 6, 7, 8}, {5, 6, 7, 8}, false, 59,
       {12743}, 2, false, true},
      {"a single cell", {1.2}, {4}, {5}, false, 59, {12743}, 2, false, true},
      {"NaN residuals are passed over", {nan, -1.0, 0.5, 2.0}, {3, 4, 5, 6}, {2, 3, 6, 9}, false,
       59, {}, 3, true, true},
      {"structural zeros dropped from the normal plots", {0, -1.0, 0, 1.5}, {0, 4, 0, 6},
       {0, 3, 0, 9}, true, 59, {}, 3, true, true},
      {"page too short for character plots", {-1.0, 0.5, 2.0}, {4, 5, 6}, {3, 6, 9}, false,
       30, {12744}, 3, false, false},
      {"page shorter than the frame", {-1.0, 0.5, 2.0}, {4, 5, 6}, {3, 6, 9}, false, 8,
       {12744}, 3, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PlotRun run = plots(c.adjres, c.expected, c.observed, true, true, 132, c.pageLength,
                          c.cweight);
    EXPECT_EQ(run.messages, c.messages);
    EXPECT_EQ(run.charts, c.charts);
    EXPECT_EQ(printedLine(run.printed, "Detrended Normal Q-Q Plot"), c.detrended);
    EXPECT_EQ(printedLine(run.printed, "Normal Q-Q Plot"), c.normal);
    // A NaN residual must not reach the printed text either, for example through an axis limit or
    // a tick label.
    for (const auto& line : run.printed) EXPECT_EQ(line.find("nan"), std::string::npos) << line;
  }
}

TEST(ResidualPlots, StructuralZerosLeaveTheNormalPlotsOnly) {
  // The third cell's expected count is 1e-7, not exactly 0, yet with cell weights on it counts as
  // a structural zero: 2 of the 4 cells reach the normal plot while the residual chart keeps all
  // 4.
  const PlotRun run = plots({0, -1.0, 0, 1.5}, {0, 4, 1e-7, 6}, {0, 3, 0, 9}, true, true, 132, 59,
                        true);
  const host::Chart* res = chartTitled("Observed, Expected and Adjusted Residuals");
  const host::Chart* qq = chartTitled("Normal Plot of Adjusted Residuals");
  ASSERT_NE(res, nullptr);
  ASSERT_NE(qq, nullptr);
  EXPECT_EQ(res->points.size(), 4u);
  const auto points = velktest::chartSeries(*qq, 1);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0]->values[0], -1.0);
  EXPECT_EQ(points[1]->values[0], 1.5);
}

TEST(ResidualPlots, MeanAndSdOfNearlyEqualValues) {
  // n * s2 - s1^2 cancels to a negative number here; the deviation must stay near 0, not NaN.
  std::vector<double> v(7, 0.7);
  double mean = 0, sd = 0;
  llshared::LlMeanAndSd(v, mean, sd);
  EXPECT_DOUBLE_EQ(mean, 0.7);
  EXPECT_FALSE(std::isnan(sd));
  EXPECT_LT(sd, 1e-15);
  // Both variables still hold results of the call above, the mean 0.7, so the zeros show that
  // empty input sets the outputs instead of leaving them as they were.
  llshared::LlMeanAndSd({}, mean, sd);
  EXPECT_EQ(mean, 0.0);
  EXPECT_EQ(sd, 0.0);
}

}  // namespace
}  // namespace loglinear
