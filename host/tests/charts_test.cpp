// High-resolution charts: what the chart record keeps, when a chart counts as complete, the
// SVG files and listing notes of XYPROM, the chart texts and the text catalogue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/charplot.h"
#include "host/charts.h"
#include "host/dict.h"
#include "host/listing.h"
#include "host/session.h"
#include "host/texts.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// A small well-formedness check: tags balance, attribute values are quoted, every '&'
// starts one of the five entities. Returns "" when well formed, else what is wrong.
std::string xmlProblem(const std::string& doc) {
  // Names of the elements still open, innermost last. A closing tag has to match the last one, so
  // wrongly nested tags are caught as well as missing ones.
  std::vector<std::string> open;
  static const std::regex entity("^&(amp|lt|gt|quot|apos);");
  for (size_t i = 0; i < doc.size(); ++i) {
    if (doc[i] == '&') {
      // Eight characters are enough for the longest entity, which takes six (&quot; or &apos;),
      // and the ^ in the pattern ties the match to this very '&'.
      if (!std::regex_search(doc.substr(i, 8), entity)) return "bare & at " + std::to_string(i);
      continue;
    }
    if (doc[i] != '<') continue;
    if (doc.compare(i, 2, "<?") == 0) {
      // Leaves i on the '?' of "?>"; the loop's step then lands on the '>', which passes as plain
      // text. The npos test has to come before that step, or i would wrap round to 0 and the scan
      // would start again.
      i = doc.find("?>", i);
      if (i == std::string::npos) return "unclosed declaration";
      continue;
    }
    size_t end = i + 1;
    // Holds the quote character that opened the current attribute value, or 0 outside one. While
    // it is set, a '>' belongs to the value and does not end the tag, and the other kind of quote
    // is plain text.
    char quote = 0;
    for (; end < doc.size(); ++end) {
      if (quote) {
        if (doc[end] == '<') return "'<' inside an attribute";
        if (doc[end] == quote) quote = 0;
      } else if (doc[end] == '"' || doc[end] == '\'') {
        quote = doc[end];
      } else if (doc[end] == '>') {
        break;
      }
    }
    if (end >= doc.size()) return "unclosed tag at " + std::to_string(i);
    std::string tag = doc.substr(i + 1, end - i - 1);
    // Moves past the whole tag, so that its attribute text is not scanned again as document text.
    i = end;
    if (tag.empty()) return "empty tag";
    // A closing tag must name the innermost open element: with "svg" and "g" open, </g> is
    // accepted and </svg> is reported as mismatched.
    if (tag[0] == '/') {
      std::string name = tag.substr(1);
      if (open.empty() || open.back() != name) return "mismatched </" + name + ">";
      open.pop_back();
    } else if (tag.back() != '/') {
      // A tag ending in '/' closes itself and is not pushed. For others the name stops at the
      // first white space, so <g class="series"> pushes "g"; without attributes the whole tag is
      // the name.
      open.push_back(tag.substr(0, tag.find_first_of(" \n\t")));
    }
  }
  return open.empty() ? "" : "unclosed <" + open.back() + ">";
}

// Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A file that cannot be opened gives "", and xmlProblem calls "" well formed. A test that has to
// know the file is there needs another check beside the well-formedness one.
std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fixture that puts the host's global state into a known condition: no chart folder, character
// plots on, no weighting, empty records and a running KM command. The tests share that state with
// the rest of the process, so what is changed here is put back in TearDown.
class ChartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the first change, so that TearDown can restore settings altered here or in a
    // test body.
    saved_ = settings();
    settings().chartDir.clear();
    settings().characterPlots = true;
    CommandContext c;
    c.name = "KM";
    c.lines = {{"KM time BY group", 6}};
    beginCommand(c);
    // Text listing output goes to a member of the fixture, so TearDown has to detach it before
    // out_ is destroyed.
    listing().setTextStream(&out_);
    listing().clearRecord();
    clearChartRecord();
    clearInternalNotes();
    CMNGLB.wgtvar = 0;
  }
  void TearDown() override {
    // Ends the command while the listing still has its stream, then detaches the stream and
    // restores the settings.
    endCommand();
    listing().setTextStream(nullptr);
    settings() = saved_;
    activeFile().reset();
  }

  // A chart as the survival procedures define one: two step series with legends.
  int32_t survivalChart(bool withPoints = true) {
    // XYIDN2 sets chart to the number by which the later calls address this chart; result only
    // takes what XYBEG reports.
    int32_t chart = 0, result = -1;
    XYBEG(wa_, 1, result);
    XYICIB(wa_);
    XYIDN2(chart, 30, 1, kChartLineOrScatter, wa_);
    XYSPHD(chart);
    // The length of 21 takes in the three trailing blanks after the 18 characters of the title, so
    // the record test can see that they are dropped.
    XYTITL(chart, "Survival Functions   ", 21, kChartTitle1);
    XYTITL(chart, "GROUP = Treated", 15, kChartTitle2);
    XYFLOM(chart, "Survival Functions", 18, wa_);
    XYSINS(chart, 2, kChartStyle);
    XYSINS(chart, 1, kChartLegend);
    XYNSER(chart, 2, wa_);
    XYTITL(chart, "Weighted by W", 13, kChartFootnote);
    XYTITL(chart, "Time in months", 14, kChartXTitle);
    XY222S(chart, 1, 1, "Time in months", 14, kChartAxisLabel);
    XYTITL(chart, "Cum Survival", 12, kChartYTitle);
    XY222S(chart, 1, 2, "Cum Survival", 12, kChartAxisLabel);
    XYSINA(chart, 3, {1, 2, 0}, kChartComponents);
    XYSRTY(chart, 1, kSeriesStep, 0, 0);
    XYSRTY(chart, 2, kSeriesStep, 0, 0);
    XYTITL(chart, "Treatment", 9, kChartLegendTitle);
    XYLGND(chart, 1, "Placebo", 7);
    XYLGND(chart, 2, "Drug <A> & B", 12);
    // The constants are kept in the order sent: index 1 of the record is the second call here,
    // type 7 with the value 40 on the x axis.
    XYCONS(chart, 0, -3, 6, 0.0, kChartXAxis);
    XYCONS(chart, 0, -4, 7, 40.0, kChartXAxis);
    XYCONS(chart, 0, -5, 6, 0.0, kChartYAxis);
    XYCONS(chart, 0, -6, 7, 1.0, kChartYAxis);
    if (withPoints) {
      // Two Kaplan-Meier curves: placebo events at 5, 12, 20, 31; drug at 9, 25.
      const double placebo[][2] = {{0, 1}, {5, 0.8}, {12, 0.6}, {20, 0.35}, {31, 0.1}};
      const double drug[][2] = {{0, 1}, {9, 0.857}, {25, 0.643}};
      // Point numbers run on across both series: placebo takes 1 to 5 and drug 6 to 8. The final
      // n, 8, is also the count sent through XYSCIB.
      int32_t n = 0;
      for (const auto& p : placebo) XYVECT(chart, ++n, 1, 2, p, kChartPoint);
      for (const auto& p : drug) XYVECT(chart, ++n, 2, 2, p, kChartPoint);
      XYSCIB(chart, 19, n, wa_);
    } else {
      // The chart without points is marked as killed but still ended below, so a test can tell a
      // killed chart from one that was never ended.
      XYKILC(chart, -30, true, wa_);
    }
    XYENDC(chart, wa_);
    return chart;
  }

  Settings saved_;
  std::ostringstream out_;
  // The one global work area, held by reference: the host calls in these tests work on the same
  // object as the rest of the host.
  WorkArea& wa_ = theWorkArea();
};

TEST_F(ChartsTest, TheRecordHoldsWhatWasSent) {
  int32_t chart = survivalChart();
  // The shared block still names the chart after XYENDC has ended it.
  EXPECT_EQ(CMNXY.chart, chart);
  ASSERT_EQ(chartRecord().size(), 1u);
  const Chart& c = chartRecord()[0];
  EXPECT_EQ(c.procedure, 30);
  // The literal 4 is the value of kChartLineOrScatter, with which survivalChart defines the chart;
  // other tests pass the 4 directly.
  EXPECT_EQ(c.kind, 4);
  EXPECT_EQ(c.number, 1);
  EXPECT_EQ(c.command, currentCommand().number);
  EXPECT_EQ(c.name, "Survival Functions");
  EXPECT_EQ(c.text(kChartTitle1), "Survival Functions");  // trailing blanks dropped
  EXPECT_EQ(c.text(kChartTitle2), "GROUP = Treated");
  EXPECT_EQ(c.axisLabels.at(1), "Time in months");
  EXPECT_EQ(c.axisLabels.at(2), "Cum Survival");
  EXPECT_TRUE(c.hasSetting(kChartLegend, 1));
  // The list is kept whole, with its trailing 0.
  EXPECT_EQ(c.arrays.at(kChartComponents), (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(c.seriesCount, 2);
  EXPECT_EQ(c.series.at(2).type, kSeriesStep);
  EXPECT_EQ(c.series.at(2).legend, "Drug <A> & B");
  ASSERT_EQ(c.constants.size(), 4u);
  EXPECT_EQ(c.constants[1].code, kChartXAxis);
  EXPECT_EQ(c.constants[1].type, 7);
  EXPECT_DOUBLE_EQ(c.constants[1].value, 40.0);
  ASSERT_EQ(c.points.size(), 8u);
  // Index 5 is the first drug point, after the five placebo points with indexes 0 to 4. Its series
  // changes to 2 while its number goes on to 6.
  EXPECT_EQ(c.points[5].series, 2);
  EXPECT_EQ(c.points[5].number, 6);
  EXPECT_EQ(c.points[6].values, (std::vector<double>{9, 0.857}));
  EXPECT_EQ(c.counts.at(19), 8);
  EXPECT_TRUE(c.ended);
  EXPECT_FALSE(c.killed);
}

TEST_F(ChartsTest, XyokhiAcceptsOnlyEndedChartsWithPoints) {
  // The first chart meets both conditions; the others miss one in turn: points withdrawn by
  // XYKILC, ended with no points sent, and points sent but no XYENDC.
  int32_t complete = survivalChart();
  int32_t killed = survivalChart(false);
  int32_t empty = 0, unfinished = 0;
  XYIDN2(empty, 31, 1, 4);
  XYENDC(empty, wa_);
  XYIDN2(unfinished, 31, 1, 4);
  XYVECT(unfinished, 1, 1, 2, {1.0, 1.0}, kChartPoint);
  EXPECT_EQ(XYOKHI(complete, wa_), 0);
  EXPECT_EQ(XYOKHI(killed, wa_), -1);
  EXPECT_EQ(XYOKHI(empty, wa_), -1);
  EXPECT_EQ(XYOKHI(unfinished, wa_), -1);
  // A number that was never handed out is answered with -1, like an incomplete chart.
  EXPECT_EQ(XYOKHI(9999, wa_), -1);
  EXPECT_EQ(chartRecord().back().number, 4);  // charts numbered within the command
  XYENDF(wa_);  // leaves no unfinished chart for the end of the command
}

TEST_F(ChartsTest, XyendfAndTheEndOfACommandDiscardUnfinishedCharts) {
  int32_t a = 0;
  XYIDN2(a, 16, 1, 4);
  XYENDF(wa_);
  // A discarded chart stays in the record with its flag set, so the indexes of later charts do not
  // shift: b below is at index 1.
  EXPECT_TRUE(chartRecord()[0].discarded);
  XYENDF(wa_);  // harmless twice, and without XYBEG
  int32_t b = 0;
  XYIDN2(b, 16, 1, 4);
  XYTITL(a, "late", 4, kChartTitle1);  // a discarded chart takes nothing more
  EXPECT_EQ(chartRecord()[0].text(kChartTitle1), "");
  // No XYENDF came after chart b, so the end of the command has to discard it. The record can
  // still be read afterwards.
  endCommand();
  EXPECT_TRUE(chartRecord()[1].discarded);
  CommandContext c;
  c.name = "KM";
  beginCommand(c);
  int32_t d = 0;
  XYIDN2(d, 30, 1, 4);
  EXPECT_EQ(chartRecord().back().number, 1);  // numbering starts again per command
  XYENDF(wa_);
}

TEST_F(ChartsTest, WithoutAChartFolderNothingIsWritten) {
  fs::path dir = fs::path(::testing::TempDir()) / "velk-charts-none";
  // Removes what an earlier run may have left, so the last check speaks about this run alone.
  fs::remove_all(dir);
  int32_t chart = survivalChart();
  XYPROM(chart, 1, 0, wa_);
  XYENDF(wa_);
  // The chart counts as emitted although no file was written; the empty file name is what tells
  // the two cases apart.
  EXPECT_TRUE(chartRecord()[0].emitted);
  EXPECT_EQ(chartRecord()[0].file, "");
  EXPECT_TRUE(listing().record().empty());
  EXPECT_FALSE(fs::exists(dir));
}

// Chart files are named after the command's first line and the procedure, so that the note
// in the listing, whose printback numbers the lines, leads to them.
TEST_F(ChartsTest, ChartFilesAreNamedAfterTheCommandLineAndProcedure) {
  // Pairs a procedure number with the file name expected from chartFileName for chart 2 of section
  // "line6".
  struct Case {
    int32_t procedure;
    const char* file;
  };
  const Case cases[] = {{30, "line6-km-2.svg"},
                        {31, "line6-coxreg-2.svg"},
                        {16, "line6-loglinear-2.svg"},
                        {14, "line6-hiloglinear-2.svg"},
                        {0, "line6-logistic-regression-2.svg"}};
  CommandContext logistic;
  logistic.name = "LOGISTIC REGRESSION";
  // Procedure 0 has no name of its own, so the running command's is used, in lower case and with a
  // hyphen for the blank: "LOGISTIC REGRESSION" becomes "logistic-regression". The other cases
  // keep their own names although this command is running.
  beginCommand(logistic);  // the fallback names the running command
  for (const Case& c : cases) {
    // Built by hand rather than through XYIDN2, so the section and number can be set freely.
    Chart chart;
    chart.procedure = c.procedure;
    chart.section = "line6";
    chart.number = 2;
    EXPECT_EQ(chartFileName(chart), c.file);
  }
  // A command on the same line of a later command file is named with its file.
  CommandContext a, b;
  a.name = b.name = "KM";
  a.lines = b.lines = {{"KM t", 40}};
  a.file = "study.vlk";
  b.file = "more/veteran data.vlk";
  // The order matters: a's file is met first and gets the plain "line40". The second file reaches
  // the same line, and its name is put in front without folder and extension and with an
  // underscore for the blank, so the two commands' charts cannot share a file name.
  beginCommand(a);
  EXPECT_EQ(listing().sectionId(), "line40");
  beginCommand(b);
  EXPECT_EQ(listing().sectionId(), "veteran_data-line40");
}

// Without a chart folder the HTML report still shows the chart, inline, and the text
// listing has no note of a file that does not exist.
TEST_F(ChartsTest, TheHtmlReportEmbedsChartsWithoutAFolder) {
  fs::path html = fs::path(::testing::TempDir()) / "velk-charts-inline.html";
  ASSERT_TRUE(listing().openHtml(html.string()));
  PUTSTR("the table", 9);
  int32_t chart = survivalChart();
  // The chart goes into the report here, not when it was defined; the table was put out before it
  // and so stands above it.
  XYPROM(chart, 1, 0, wa_);
  XYENDF(wa_);
  // The report has to be closed before it is read back, or part of it could still be waiting to be
  // written.
  ASSERT_TRUE(listing().closeHtml());
  std::string page = readFile(html);
  fs::remove(html);
  EXPECT_EQ(chartRecord()[0].file, "");
  // The whole text listing is the table line: an embedded chart leaves no note there.
  EXPECT_EQ(listing().record(), std::vector<std::string>{"the table"});
  size_t table = page.find("the table"), svg = page.find("<figure class=\"chart\"><svg");
  ASSERT_NE(svg, std::string::npos);
  EXPECT_LT(table, svg);
  EXPECT_EQ(page.find("[chart"), std::string::npos);
  // The chart's title is its own; no caption repeats it.
  EXPECT_EQ(page.find("<figcaption>"), std::string::npos);
  // The 22 skips <figure class="chart">, so the piece checked starts at <svg, and the 6 takes in
  // the closing </svg>. Only the drawing is checked as XML, not the HTML page round it.
  EXPECT_EQ(xmlProblem(page.substr(svg + 22, page.find("</svg>", svg) + 6 - svg - 22)), "");
}

// The character plot drawn while a chart is defined is the same figure: in the report it
// follows the chart, folded, with the legend printed under it, and the chart comes right after
// the table. The text listing keeps its order.
TEST_F(ChartsTest, TheReportFoldsTheCharacterPlotOfAChartUnderIt) {
  fs::path html = fs::path(::testing::TempDir()) / "velk-charts-plot.html";
  ASSERT_TRUE(listing().openHtml(html.string()));
  PUTSTR("the table", 9);
  int32_t chart = survivalChart();
  // The plot is made after the chart is defined and before XYPROM emits it; that is the span in
  // which a plot is taken to belong to the chart.
  int32_t plot = LCHNEW(wa_, 5, 80, 0.25, 1, 2, 5, 0, 1, 0, 9);
  ASSERT_NE(plot, 0);
  LCHPNT(wa_, plot, 1, 2, 0.5, 'A', ' ');
  LCHPRT(wa_, plot, "Plot title", 10, 1, "Time", 4, "Cum Survival", 12);
  LCHDEL(wa_, plot);
  // An ordinary output line, yet it has to land inside the fold, because it comes after the plot
  // and before the chart is emitted.
  PUTSTR(" A - Placebo", 12);
  XYPROM(chart, 1, 0, wa_);
  XYENDF(wa_);
  ASSERT_TRUE(listing().closeHtml());
  std::string page = readFile(html);
  fs::remove(html);
  size_t table = page.find("the table"), figure = page.find("<figure class=\"chart\">"),
         details = page.find("<details class=\"charplot\">"), title = page.find("Plot title"),
         legend = page.find("A - Placebo");
  ASSERT_NE(details, std::string::npos);
  EXPECT_LT(table, figure);
  // "</figure>" and its newline make 10 characters, so the fold must start directly after the
  // figure with nothing between them.
  EXPECT_EQ(page.find("</figure>\n", figure) + 10, details);
  EXPECT_LT(details, title);
  EXPECT_LT(title, legend);
  EXPECT_LT(legend, page.find("</details>"));
  const std::vector<std::string>& lines = listing().record();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "the table");
  // The text listing keeps the order of printing and, with no chart folder set, ends with the
  // legend line rather than a chart note.
  EXPECT_EQ(lines.back(), " A - Placebo");
}

TEST_F(ChartsTest, XypromWritesAWellFormedSvgAndNotesIt) {
  fs::path dir = fs::path(::testing::TempDir()) / "velk-charts-emit";
  fs::remove_all(dir);
  // The folder was just removed, so writing the chart also has to create it.
  settings().chartDir = dir.string();
  int32_t chart = survivalChart();
  XYPROM(chart, 1, 0, wa_);
  XYENDF(wa_);
  std::string name = listing().sectionId() + "-km-1.svg";
  EXPECT_TRUE(name.starts_with("line6")) << name;
  ASSERT_TRUE(fs::exists(dir / name));
  EXPECT_EQ(chartRecord()[0].file, (dir / name).string());
  std::string svg = readFile(dir / name);
  EXPECT_EQ(xmlProblem(svg), "");
  // One drawn group or path for each of the two series.
  EXPECT_EQ(count(svg, "class=\"series\""), 2u);
  // Step lines: horizontal then vertical moves.
  std::smatch path;
  // The match results point into svg, so the text has to stay in a named string for as long as
  // path is used.
  ASSERT_TRUE(std::regex_search(svg, path, std::regex("data-series=\"1\" d=\"([^\"]*)\"")));
  // Placebo has five points: the first gives the M, and the other four give one H and V pair each,
  // hence {4}. Moving across before down keeps the old survival value until the next event time.
  EXPECT_TRUE(std::regex_match(path[1].str(), std::regex("M[0-9.]+ [0-9.]+(H[0-9.]+V[0-9.]+){4}")))
      << path[1];
  EXPECT_NE(svg.find("Placebo"), std::string::npos);
  // The legend was sent as "Drug <A> & B"; its markup characters must reach the file as entities.
  EXPECT_NE(svg.find("Drug &lt;A&gt; &amp; B"), std::string::npos);
  EXPECT_NE(svg.find(">Treatment<"), std::string::npos);
  EXPECT_NE(svg.find("Weighted by W"), std::string::npos);
  ASSERT_EQ(listing().record().size(), 1u);
  // The note gives the chart's number, its title and the bare file name, without the folder.
  EXPECT_EQ(listing().record()[0], "[chart 1: Survival Functions -> " + name + "]");
  // No stray temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A file or link where a fixed temporary name would go is neither followed nor replaced.
TEST_F(ChartsTest, APlantedLinkBesideTheChartIsLeftAlone) {
  fs::path dir = fs::path(::testing::TempDir()) / "velk-charts-planted";
  fs::remove_all(dir);
  fs::create_directories(dir);
  settings().chartDir = dir.string();
  // The name can be worked out before the chart exists, since it will be the first chart of the
  // command; that lets the link be put in place beforehand.
  std::string name = listing().sectionId() + "-km-1.svg";
  { std::ofstream(dir / "victim") << "another file"; }
  fs::create_symlink(dir / "victim", dir / (name + ".part"));
  int32_t chart = survivalChart();
  XYPROM(chart, 1, 0, wa_);
  XYENDF(wa_);
  EXPECT_EQ(xmlProblem(readFile(dir / name)), "");
  // Writing through the link would have changed this file's text, and replacing the link would
  // fail the next check.
  EXPECT_EQ(readFile(dir / "victim"), "another file");
  EXPECT_TRUE(fs::is_symlink(dir / (name + ".part")));
  // Three entries: the chart, the victim file and the link. A temporary file left behind would be
  // a fourth.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
  fs::remove_all(dir);
}

TEST_F(ChartsTest, AnUnwritableFolderGivesAWarningAndNoNote) {
  fs::path blocker = fs::path(::testing::TempDir()) / "velk-charts-blocker";
  { std::ofstream(blocker) << "a file, not a folder"; }
  // A folder cannot be made below a regular file, whatever rights the test runs with; taking away
  // write permission would not stop a superuser.
  settings().chartDir = (blocker / "sub").string();
  int32_t chart = survivalChart();
  XYPROM(chart, 1, 0, wa_);
  XYENDF(wa_);
  // Whether the warning itself shows up in the record is left open; what matters is that the first
  // line, if there is one, is not a chart note.
  EXPECT_TRUE(listing().record().empty() ||
              listing().record()[0].find("[chart") == std::string::npos);
  EXPECT_EQ(chartRecord()[0].file, "");
  fs::remove(blocker);
}

TEST_F(ChartsTest, ThreeVariableScatterHasTwoPanelsOfMarkers) {
  int32_t chart = 0;
  XYIDN2(chart, 16, 1, kChartThreeVariable, wa_);
  XYTITL(chart, "Observed, Expected and Adjusted Residuals", 41, kChartTitle1);
  XYFLOM(chart, "Residual Plots", 14, wa_);
  XY222S(chart, 1, 1, "Observed Count", 14, kChartAxisLabel);
  XY222S(chart, 1, 2, "Expected Count", 14, kChartAxisLabel);
  XY222S(chart, 1, 3, "Adjusted Residual", 17, kChartAxisLabel);
  // Three variables make two panels: the first and the second are each plotted against the third,
  // which is why the residual label is expected twice.
  XYSINA(chart, 3, {1, 2, 3}, kChartComponents);
  XYSRTY(chart, 1, kSeriesMarkers, 0, 0);
  // Observed count, expected count and adjusted residual, in the order of the axis labels above.
  const double cells[][3] = {{10, 12.5, -0.9}, {20, 17.5, 1.1}, {5, 5.0, 0.0}};
  for (int32_t i = 0; i < 3; ++i) XYVECT(chart, i + 1, 1, 3, cells[i], kChartPoint);
  XYENDC(chart, wa_);
  // Draws straight from the record, with no XYPROM and no chart folder needed.
  std::string svg = renderChartSvg(chartRecord()[0]);
  std::ofstream(fs::path(::testing::TempDir()) / "velk-chart-scatter.svg") << svg;  // for a look
  EXPECT_EQ(xmlProblem(svg), "");
  EXPECT_EQ(count(svg, "<clipPath"), 2u);
  // There is one series, drawn once in each panel.
  EXPECT_EQ(count(svg, "class=\"series\""), 2u);
  EXPECT_EQ(count(svg, ">Adjusted Residual<"), 2u);  // the shared y title, once per panel
  EXPECT_NE(svg.find(">Observed Count<"), std::string::npos);
  EXPECT_NE(svg.find(">Expected Count<"), std::string::npos);
}

TEST_F(ChartsTest, ReferenceLinesAndPointsWithoutMarkers) {
  int32_t chart = 0;
  XYIDN2(chart, 16, 1, 4);
  XYSRTY(chart, 1, kSeriesMarkers, 0, 0);
  XYSRTY(chart, 2, kSeriesLine, 6, 1);
  XYCONS(chart, 0, -7, 3, 0.0, kChartYAxis);
  XYVECT(chart, 1, 1, 2, {-1.0, -0.5}, kChartPoint);
  XYVECT(chart, 2, 1, 2, {1.0, 0.5}, kChartPoint);
  XYVECT(chart, 3, 2, 2, {-2.0, -2.0}, kChartPoint);
  // Refers to a point by its number, not its index: point 3 is points[2]. The flag is set after
  // the point has been sent.
  XY28(chart, 3, 0.0, kChartNoMarker);
  XYVECT(chart, 4, 2, 2, {2.0, 2.0}, kChartPoint);
  XY28(chart, 4, 0.0, kChartNoMarker);
  XYENDC(chart, wa_);
  const Chart& c = chartRecord()[0];
  // Point 2, at index 1, was not named in an XY28 call and keeps its marker.
  EXPECT_FALSE(c.points[1].noMarker);
  EXPECT_TRUE(c.points[2].noMarker);
  std::string svg = renderChartSvg(c);
  EXPECT_EQ(xmlProblem(svg), "");
  // The single constant, at 0 on the y axis, becomes one reference line.
  EXPECT_EQ(count(svg, "class=\"reference\""), 1u);
  // A straight line through the two points of series 2; series 1 as two "+" marks.
  EXPECT_TRUE(std::regex_search(
      svg, std::regex("data-series=\"2\" d=\"M[0-9.]+ [0-9.]+L[0-9.]+ [0-9.]+\"")));
  // A "+" is a horizontal stroke 8 units long followed by a vertical one of the same length. The
  // {2} stands for the two points of series 1, with nothing else in the path.
  EXPECT_TRUE(std::regex_search(svg, std::regex("data-series=\"1\" d=\"(M[0-9. ]+h8.00M[0-9. ]+v8.00){2}\"")));
}

TEST_F(ChartsTest, WeightTitleAndValueLabelTexts) {
  Variable time;
  time.name = "MONTHS";
  time.label = "Time in months";
  time.prtfmt = DIFENC(5, 8, 1);
  Variable group;
  group.name = "GROUP";
  group.prtfmt = DIFENC(5, 8, 1);
  LabelKey one;
  // Value labels are looked up by the cell's contents, here the number 1.
  one.cell.d = 1;
  group.valueLabels[one] = "Treated";
  activeFile().reset();
  int32_t t = activeFile().dict.add(time);
  int32_t g = activeFile().dict.add(group);
  char line[40];
  // Starts at a value that no call should return, so a length left unset shows up. The texts are
  // compared by this length, not by a terminator.
  int32_t length = -1;

  XYWGTV(wa_, 40, line, 1, length, true);
  EXPECT_EQ(length, 0);  // unweighted
  CMNGLB.wgtvar = t;
  XYWGTV(wa_, 40, line, 1, length, true);
  // The weight title uses the variable's name even though MONTHS has a label; the variable title
  // below prefers the label and falls back on the name.
  EXPECT_EQ(std::string(line, size_t(length)), "Weighted by MONTHS");
  CMNGLB.wgtvar = 0;

  XYVTTL(t, 40, line, length, wa_);
  EXPECT_EQ(std::string(line, size_t(length)), "Time in months");
  XYVTTL(g, 40, line, length, wa_);
  EXPECT_EQ(std::string(line, size_t(length)), "GROUP");
  XYVTTL(g, 3, line, length, wa_);  // cut to the room
  EXPECT_EQ(std::string(line, size_t(length)), "GRO");

  XYVLLB(g, 1.0, 20, line, length, 40, wa_);
  EXPECT_EQ(std::string(line, size_t(length)), "Treated");
  XYVLLB(g, 2.0, 20, line, length, 40, wa_);  // F8.1 without a label
  EXPECT_EQ(std::string(line, size_t(length)), "2.0");
  // A label is cut to the room given, 4 characters here, just as a title is.
  XYVLLB(g, 1.0, 4, line, length, 40, wa_);
  EXPECT_EQ(std::string(line, size_t(length)), "Trea");
}

// Character plots stay in the listing whether or not charts go to a folder as well; only the
// setting turns them off.
TEST_F(ChartsTest, CharacterPlotsFollowTheSettingAlone) {
  struct Case {
    const char* dir;
    bool value;
  };
  // All four combinations of folder and setting, so an effect of the folder on the answer would
  // show.
  const Case cases[] = {{"", true}, {"/tmp/charts", true}, {"/tmp/charts", false}, {"", false}};
  for (const Case& c : cases) {
    settings().chartDir = c.dir;
    settings().characterPlots = c.value;
    // Both outputs start with a wrong answer, -1 and the opposite of the setting, so a call that
    // leaves them untouched fails. The two calls cover the integer and the bool form of the flag.
    int32_t flag = -1;
    bool byte = !c.value;
    EXPECT_EQ(QXYLOR(0, flag, wa_), c.value) << c.dir;
    EXPECT_EQ(flag, c.value ? 1 : 0);
    QXYLOR(0, byte, wa_);
    EXPECT_EQ(byte, c.value);
  }
}

TEST_F(ChartsTest, TextsWithInserts) {
  char buffer[85];
  int32_t length = -1;
  GETTXT(60301, buffer, 80, length);
  EXPECT_EQ(std::string(buffer, size_t(length)), "Cum Survival");
  EXPECT_EQ(buffer[length], ' ');  // blank-filled
  GETTXT(61109, buffer, 10, length);
  EXPECT_EQ(std::string(buffer, size_t(length)), "Log Minus ");  // cut to the room
  // Blank-padded fields of 72 characters with no terminator: the inserts have to be taken by size
  // and lose their trailing blanks to give "3 - 12".
  char first[72], last[72];
  std::fill(std::begin(first), std::end(first), ' ');
  std::fill(std::begin(last), std::end(last), ' ');
  first[0] = '3';
  last[0] = '1', last[1] = '2';
  GETTXS(60322, {first, last, "GROUP   ", "Treated"}, buffer, length);
  EXPECT_EQ(std::string(buffer, size_t(length)), "Survival for patterns 3 - 12; GROUP = Treated");
  // An insert can also be a plain integer, written in as its digits.
  GETTXS(60311, {7}, buffer, length);
  EXPECT_EQ(std::string(buffer, size_t(length)), "Survival for pattern 7");
  GETTXS(60317, {1}, buffer, length);  // a marker without an insert is dropped
  EXPECT_EQ(std::string(buffer, size_t(length)), "Survival for patterns 1 - ");
  clearInternalNotes();
  // No text has this number: the length comes back as 0 and one internal note is made. The notes
  // were cleared just before, so the count belongs to this call.
  GETTXT(1, buffer, 85, length);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(internalNotes().size(), 1u);
  // Every number the procedures fetch has a text.
  for (int32_t n : {60301, 60324, 61101, 61110, 61301, 61312, 60901, 60911})
    EXPECT_FALSE(catalogueText(n).empty()) << n;
}

// An example chart, kept for a look: two Kaplan-Meier step curves. The SVG stays in the
// test's temporary folder (its path is printed).
TEST_F(ChartsTest, ExampleTwoStepSeriesSvg) {
  fs::path dir = fs::path(::testing::TempDir()) / "velk-chart-example";
  // Cleared at the start and not at the end, so the drawing of the latest run stays there to be
  // opened.
  fs::remove_all(dir);
  settings().chartDir = dir.string();
  int32_t chart = survivalChart();
  XYPROM(chart, 1, 0, wa_);
  XYENDF(wa_);
  // Stops here if no file was written; reading an empty path would give "", which xmlProblem
  // accepts.
  ASSERT_FALSE(chartRecord()[0].file.empty());
  std::cout << "example chart: " << chartRecord()[0].file << "\n";
  EXPECT_EQ(xmlProblem(readFile(chartRecord()[0].file)), "");
}

}  // namespace
}  // namespace host
