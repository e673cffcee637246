// The listing's page model, the page services, the HTML copy, the loglinear line buffer and
// the logistic row printers. Expected lines are worked by hand from the layout rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "host/rowprint.h"
#include "host/session.h"

namespace host {
namespace {

CommandContext command(const char* name) {
  CommandContext c;
  c.name = name;
  return c;
}

class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    beginCommand(command("LOGLINEAR"));
    listing().setTextStream(&out_);
    CMNGLB.pagewidth = 80;
    CMNGLB.pagelength = 20;
    CMNGLB.linesleft = 20;
    listing().clearRecord();
    clearInternalNotes();
    clearMessageLog();
  }
  void TearDown() override {
    endCommand();
    listing().setTextStream(nullptr);
  }
  const std::vector<std::string>& lines() { return listing().record(); }
  int headers() {
    int n = 0;
    for (const auto& l : lines()) n += !l.empty() && l[0] == '\f';
    return n;
  }
  std::ostringstream out_;
};

TEST_F(ListingTest, NewPageOnAnEmptyPagePrintsNothing) {
  int32_t page = listing().pageNumber();
  LINECT(0);
  DSPLCK(1, -1);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(listing().pageNumber(), page);
  EXPECT_EQ(CMNGLB.linesleft, CMNGLB.pagelength);
}

TEST_F(ListingTest, HeaderNamesTheCommandAndEndsAtThePageWidth) {
  for (int32_t width : {80, 132}) {
    CMNGLB.pagewidth = width;
    listing().clearRecord();
    PUTSTR("x", 1);
    int32_t page = listing().pageNumber() + 1;
    LINECT(0);
    ASSERT_EQ(lines().size(), 2u);
    std::string header = lines()[1].substr(1);
    std::string pg = "Page " + std::to_string(page);
    EXPECT_EQ(header.size(), static_cast<size_t>(width));
    EXPECT_EQ(header.substr(0, 10), "LOGLINEAR ");
    EXPECT_EQ(header.substr(width - pg.size()), pg);
  }
  // In the text listing the header follows one blank line.
  EXPECT_NE(out_.str().find("x\n\nLOGLINEAR "), std::string::npos);
}

// Every request for a new page, made on a page that has lines, leaves a fresh page.
TEST_F(ListingTest, LinesLeftEqualsPageLengthAfterEveryNewPageRequest) {
  const std::vector<std::pair<const char*, std::function<void()>>> requests = {
      {"DSPLCK -1", [] { DSPLCK(1, -1); }},   {"DSPLCK n", [] { DSPLCK(2, 50); }},
      {"PUTCPG", [] { PUTCPG(50); }},         {"PUTCSK", [] { PUTCSK(2, 49); }},
      {"LINECK", [] { LINECK(50); }},          {"LINECT 0", [] { LINECT(0); }},
      {"LINECT n", [] { LINECT(50); }},
  };
  for (const auto& [name, request] : requests) {
    PUTSTR("a line", 6);
    listing().clearRecord();
    request();
    EXPECT_EQ(CMNGLB.linesleft, CMNGLB.pagelength) << name;
    EXPECT_EQ(headers(), 1) << name;
    EXPECT_EQ(lines().size(), 1u) << name << ": no blank lines besides the header";
  }
}

TEST_F(ListingTest, RequestsThatFitDoNotBreakThePage) {
  PUTSTR("a", 1);  // 19 lines left
  listing().clearRecord();
  DSPLCK(1, 19);
  LINECK(19);
  LINECT(19);
  PUTCPG(19);
  LINECK(0);
  EXPECT_TRUE(lines().empty());
  PUTCSK(2, 17);  // 19 needed: two blank lines
  EXPECT_EQ(lines(), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(DSPLRM(1), 17);
}

// A heading printed line by line with LINECK(1), as the survival table's: its first line is
// not left alone at the foot of a page, so the two lines stay together. A line that does not
// open a block still takes the last line.
TEST_F(ListingTest, AHeadingOfTwoLinesIsNotSplitByAPageBreak) {
  struct Case {
    bool afterBlank;
    size_t headerAt;  // where the page header lands in the record
  };
  for (const Case c : {Case{true, 19}, Case{false, 20}}) {
    LINECT(0);
    listing().clearRecord();
    for (int i = 0; i < 18; ++i) PUTSTR("row", 3);
    if (c.afterBlank) {
      PUTSKP(1);  // one line left
    } else {
      PUTSTR("row", 3);
    }
    for (const char* heading : {"  Time  Cumulative", "        Survival"}) {
      LINECK(1);
      PUTSTR(heading, static_cast<int32_t>(std::string_view(heading).size()));
    }
    ASSERT_EQ(headers(), 1) << c.afterBlank;
    EXPECT_EQ(lines()[c.headerAt][0], '\f') << c.afterBlank;
    if (c.afterBlank) {
      EXPECT_EQ(lines()[c.headerAt + 1], "  Time  Cumulative");
    }
  }
}

TEST_F(ListingTest, AFullPageBreaksBeforeTheNextLine) {
  for (int i = 0; i < 21; ++i) PUTSTR("row", 3);
  ASSERT_EQ(lines().size(), 22u);
  EXPECT_EQ(lines()[20][0], '\f');
  EXPECT_EQ(CMNGLB.linesleft, 19);
}

TEST_F(ListingTest, PagingOffGivesOneBlankLine) {
  CMNGLB.pagelength = kPagingOff;
  CMNGLB.linesleft = kPagingOff;
  PUTSTR("a", 1);
  LINECT(0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(out_.str(), "a\n\n");
  EXPECT_EQ(CMNGLB.linesleft, kPagingOff);
}

TEST_F(ListingTest, LinesAreStoredWithoutTrailingBlanks) {
  char buf[12] = {'a', 'b', ' ', 'c', ' ', ' ', '\0', '\0', ' ', ' ', ' ', ' '};
  PRTSTR(std::string_view(buf, sizeof buf), 12);
  EXPECT_EQ(lines().back(), "ab c");
  EXPECT_EQ(out_.str(), "ab c\n");
}

TEST_F(ListingTest, FullLineBufferIsReadWithinItsBounds) {
  // A composed line fills its array with blanks and no NUL; the printing services must not
  // look past the array's end for one (the sanitizer build sees any read beyond it).
  char buf[8];
  std::fill(std::begin(buf), std::end(buf), 'x');
  PRTSTR(buf, 8);
  DSPLST(1, 1, buf, 3);
  EXPECT_EQ(lines(), (std::vector<std::string>{"xxxxxxxx", "xxx"}));
}

TEST_F(ListingTest, OverWideLineIsPrintedWholeAndNoted) {
  std::string wide(100, 'w');
  PUTSTR(wide, 100);
  EXPECT_EQ(lines().back(), wide);
#ifdef VELK_DEBUG
  EXPECT_EQ(internalNotes().size(), 1u);
#endif
}

TEST_F(ListingTest, SpacingAndBlankLines) {
  PRTLNC(1, 4, "km", 2);  // three blank lines first
  PRTLCC(1, 1, "lr", 2);
  PUTSKP(2);
  PRTBLK(1);
  DSPLST(1, 2, "text and more", 4);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "", "", "km", "lr", "", "", "", "", "text"}));
  EXPECT_EQ(CMNGLB.linesleft, 10);
}

TEST_F(ListingTest, MessageAreaLineGoesIntoTheLog) {
  DSPLST(2, 2, "Error involving X", 17);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "Error involving X"}));
  ASSERT_EQ(messageLog().size(), 1u);
  EXPECT_EQ(messageLog()[0].printed, "Error involving X");
  EXPECT_EQ(messageLog()[0].command, "LOGLINEAR");
}

TEST_F(ListingTest, LengthBeyondTheTextIsCut) {
  PUTSTR("abc", 10);
  EXPECT_EQ(lines().back(), "abc");
  EXPECT_EQ(internalNotes().size(), 1u);
}

TEST_F(ListingTest, ProgressCounterNeverReachesTheListing) {
  ODOMTR("Iteration", 9, 3);
  ODOMTR("Iteration", 9, -1);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(out_.str(), "");
}

// Checks that the tags of an HTML text nest (void elements aside) and that no raw '<'
// appears outside a tag.
bool tagsNest(const std::string& html, std::string& why) {
  std::vector<std::string> open;
  static const std::regex tag(R"(<(/?)([a-zA-Z!][a-zA-Z0-9]*)[^<>]*?(/?)>)");
  size_t pos = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator();
       ++it) {
    const std::smatch& m = *it;
    if (html.substr(pos, m.position() - pos).find_first_of("<>") != std::string::npos) {
      why = "a raw < or > near " + std::to_string(pos);
      return false;
    }
    pos = m.position() + m.length();
    std::string name = m[2];
    if (name == "!DOCTYPE" || name == "meta" || name == "hr" || m[3] == "/") continue;
    if (m[1] == "/") {
      if (open.empty() || open.back() != name) {
        why = "</" + name + "> closes " + (open.empty() ? "nothing" : open.back());
        return false;
      }
      open.pop_back();
    } else {
      open.push_back(name);
    }
  }
  if (!open.empty()) why = "<" + open.back() + "> is not closed";
  return open.empty();
}

TEST_F(ListingTest, HtmlCopyIsWellFormedAndEscaped) {
  std::string path = ::testing::TempDir() + "listing_test.html";
  ASSERT_TRUE(listing().openHtml(path));
  PUTSTR("a < b & c > \"d\"", 15);
  PUTSTR("second", 6);
  ERROR(999999, 1, 2);  // no catalogue text: a warning line all the same
  LINECT(0);
  PUTSTR("after the break", 15);
  listing().chart("Chart 1 written", "<svg width=\"10\" height=\"10\"><rect width=\"5\" "
                                     "height=\"5\"/></svg>", "Figure <1>");
  listing().closeHtml();

  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string html = ss.str();
  std::remove(path.c_str());

  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(html.find("<pre>a &lt; b &amp; c &gt; &quot;d&quot;\nsecond\n</pre>"),
            std::string::npos);
  EXPECT_NE(html.find("<pre class=\"warning\">Warning 999999"), std::string::npos);
  // The report has no pages: the break is a blank line, with no header.
  EXPECT_EQ(headers(), 1);
  EXPECT_EQ(html.find("Page 2"), std::string::npos);
  EXPECT_NE(html.find("second\n</pre>\n<pre class=\"warning\">"), std::string::npos);
  EXPECT_NE(html.find("<pre>\nafter the break\n</pre>"), std::string::npos);
  // The chart inline, with its caption; its note is for the text listing alone.
  EXPECT_NE(html.find("<figure class=\"chart\"><svg"), std::string::npos);
  EXPECT_NE(html.find("<figcaption>Figure &lt;1&gt;</figcaption>"), std::string::npos);
  EXPECT_EQ(html.find("Chart 1 written"), std::string::npos);
  EXPECT_EQ(lines().back(), "Chart 1 written");
  std::string why;
  EXPECT_TRUE(tagsNest(html, why)) << why;
}

// Each command's output is a section with an anchor, listed in the contents at the top in the
// order run; a command that printed nothing has none. (Ids stay taken for the whole run, so
// the lines here are ones no other test of this program uses.)
TEST_F(ListingTest, HtmlSectionsAndContents) {
  std::string path = ::testing::TempDir() + "listing_sections.html";
  ASSERT_TRUE(listing().openHtml(path));
  auto run = [](const char* name, const char* text, int32_t line, bool prints) {
    CommandContext c;
    c.name = name;
    c.file = "study.vlk";
    c.lines = {{text, line}};
    beginCommand(c);
    if (prints) PUTSTR(text, static_cast<int32_t>(std::string_view(text).size()));
    endCommand();
  };
  run("KM", "KM time BY sex", 906, true);
  run("LABEL VARIABLES", "LABEL VARIABLES x 'X'", 910, false);
  run("COXREG", "  COXREG time <with> age", 912, true);
  run("KM", "KM time", 906, true);  // line 906 of a second command file
  beginCommand(command("LOGLINEAR"));  // as the fixture left it
  ASSERT_TRUE(listing().closeHtml());
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string html = ss.str();
  std::remove(path.c_str());

  std::vector<std::string> links, ids;
  static const std::regex link("<a href=\"#([^\"]+)\">"), id("<section id=\"([^\"]+)\">");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it)
    links.push_back((*it)[1]);
  for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it)
    ids.push_back((*it)[1]);
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(links, ids);
  EXPECT_EQ(ids[0], "line906");
  EXPECT_EQ(ids[1], "line912");
  EXPECT_EQ(ids[2], "study-line906");
  EXPECT_LT(html.find("<nav id=\"contents\">"), html.find("<section"));
  EXPECT_NE(html.find("<h2>COXREG time &lt;with&gt; age <span class=\"where\">line 912 of study.vlk</span></h2>"),
            std::string::npos);
  EXPECT_EQ(html.find("LABEL VARIABLES"), std::string::npos);
  std::string why;
  EXPECT_TRUE(tagsNest(html, why)) << why;
}

// In the report the character plot drawn while a chart was defined, with its legend however
// long, follows the chart, folded, so that the chart comes right after its table. A plot drawn
// before the chart was started is another figure and stays where it is.
TEST_F(ListingTest, HtmlPutsTheChartBeforeItsOwnCharacterPlot) {
  struct Case {
    const char* what;
    bool plotOfTheChart;  // the plot begins after the chart was started
    int legendLines;
    bool moved;
  };
  const Case cases[] = {{"its plot, short legend", true, 2, true},
                        {"its plot, legend of 12 lines", true, 12, true},
                        {"an earlier plot", false, 2, false}};
  for (const Case& c : cases) {
    std::string path = ::testing::TempDir() + "listing_plot.html";
    ASSERT_TRUE(listing().openHtml(path));
    PUTSTR("the table", 9);
    uint64_t mark = listing().plotMark();
    listing().beginPlot();
    PUTSTR("the plot", 8);
    if (!c.plotOfTheChart) mark = listing().plotMark();  // the chart was started after it
    for (int i = 0; i < c.legendLines; ++i) PUTSTR("legend", 6);
    listing().chart("", "<svg></svg>", "", mark);
    PUTSTR("after", 5);
    ASSERT_TRUE(listing().closeHtml());
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string html = ss.str();
    std::remove(path.c_str());
    size_t table = html.find("the table"), chart = html.find("<figure"), plot = html.find("the plot"),
           legend = html.rfind("legend\n"), after = html.find("after");
    if (c.moved) {
      EXPECT_LT(table, chart) << c.what;
      EXPECT_LT(chart, plot) << c.what;
      EXPECT_LT(legend, html.find("</details>")) << c.what;
      EXPECT_NE(html.find("</figure>\n<details class=\"charplot\">"), std::string::npos) << c.what;
    } else {
      EXPECT_LT(legend, chart) << c.what;
      EXPECT_EQ(html.find("<details"), std::string::npos) << c.what;
    }
    EXPECT_LT(chart, after) << c.what;
    std::string why;
    EXPECT_TRUE(tagsNest(html, why)) << c.what << ": " << why;
  }
}

// ---- The loglinear line buffer ----

TEST_F(ListingTest, LineBufferComposesALine) {
  char buf[256];
  int32_t len = -1;
  PSBSET(buf, len);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(std::string(buf, 256), std::string(256, ' '));
  PSBH("Effect ", 7);
  PSBA("AB      ");
  PSBX(2);
  PSBI(-12);
  PSBT(20);
  PSBRR(3.14159, 6, 2);
  PSBHO("xxENDxx", 3, 3);
  PSBX(-4);
  PSBT(5);  // already past column 5
  PSBEND();
  std::string expected = "Effect AB  -12";
  expected += std::string(19 - expected.size(), ' ') + "  3.14END";
  EXPECT_EQ(len, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(std::string(buf, len), expected);
  PRTSTR(std::string_view(buf, 256), len);
  EXPECT_EQ(lines().back(), expected);
}

TEST_F(ListingTest, LineBufferAppendsStopAt256) {
  char storage[260];
  std::fill(std::begin(storage), std::end(storage), '#');
  int32_t len = 0;
  PSBSET(std::span<char>(storage, 256), len);
  PSBX(250);
  PSBH("ABCDEFGHIJ", 10);
  EXPECT_EQ(len, 256);
  EXPECT_EQ(std::string(storage + 250, 6), "ABCDEF");
  PSBI(12345);
  PSBA("NAME    ");
  PSBRR(1.0, 8, 2);
  PSBT(300);
  PSBEND();
  EXPECT_EQ(len, 256);
  EXPECT_EQ(std::string(storage + 256, 4), "####");  // nothing past the buffer
}

TEST_F(ListingTest, LineBufferUnboundIsNoted) {
  endCommand();  // a line bound in one command is gone in the next
  beginCommand(command("HILOGLINEAR"));
  clearInternalNotes();
  PSBH("abc", 3);
  EXPECT_EQ(internalNotes().size(), 1u);
}

// ---- Logistic row printers ----

TEST_F(ListingTest, Put2siShowsNumbersAfterTheirTexts) {
  PUT2SI("Beginning Block Number  ", 24, true, 2, ".  Method: Enter", 16, false, 7);
  PUT2SI("Requested number: ", 18, true, 12, ";  Number reported: ", 20, true, -3);
  EXPECT_EQ(lines()[0], "Beginning Block Number  2.  Method: Enter");
  EXPECT_EQ(lines()[1], "Requested number: 12;  Number reported: -3");
}

struct Put2srCase {
  double value;
  const char* text;
};

TEST_F(ListingTest, Put2srForms) {
  const Put2srCase cases[] = {
      {0.5, "0.5"},                   // 0.5000, zeros dropped
      {1.0, "1"},                     // 1.0000, zeros and the point dropped
      {-2.25, "-2.25"},               //
      {0.00012345, "0.0001"},         // 4 decimals
      {0.0001, "0.0001"},             // not below 0.0001: fixed
      {123456.78916, "123456.7892"},  //
      {0.00005, "5E-05"},             // 5.0000E-05, zeros and point dropped
      {-0.0000123456, "-1.2346E-05"}, // 4 mantissa decimals
      {1.5e15, "1.5E+15"},            // at 1.0E15 and above: exponent
      {-0.00001, "-1E-05"},           //
      {0.0, "0"},                     //
      {-0.00004999, "-4.999E-05"},    // tiny negative: exponent, never -0
      {kSysmis, "."},                 //
  };
  for (const auto& c : cases) {
    listing().clearRecord();
    PUT2SR("x=", 2, true, c.value, ";", 1, false, 9.0);
    EXPECT_EQ(lines().back(), std::string("x=") + c.text + ";") << c.value;
  }
}

TEST_F(ListingTest, Put3sAndPut3sa) {
  PUT3S("The variable ", 13, "AGE", 3, " will have", 10);
  EXPECT_EQ(lines().back(), "The variable AGE will have");
  PUT3SA("Name", 4, 3, 0, "Contents", 8, 16, 0, "XY", 2, 5, 0);  // XY overwrites "me"
  EXPECT_EQ(lines().back(), "  NaXY         Contents");
  std::string longText(90, 'L');
  PUT3SA(longText, 90, 1, 0, "", 0, 1, 0, "", 0, 1, 0);  // cut at the page width
  EXPECT_EQ(lines().back(), std::string(80, 'L'));
}

TEST_F(ListingTest, PutqrqCasewiseRow) {
  std::string prefix = "      12 S   1  **";
  const double values[] = {0.25, 0.75, kSysmis};
  const int32_t widths[] = {6, 6, 6}, decimals[] = {4, 4, 2};
  // Values from 21, 30, 39; the symbol text replaces the second value.
  PUTQRQ(prefix, 18, 3, values, widths, decimals, "     1  ", 8, 30);
  // 1-18 prefix, 21-26 0.2500, 30-37 the symbol text, 39-44 sysmis.
  std::string expected = prefix + "  " + "0.2500" + "   " + "     1  " + " " + "     .";
  EXPECT_EQ(lines().back(), expected);
}

TEST_F(ListingTest, PutqrwStatisticLine) {
  char line[80];
  std::string label(80, ' ');
  label.replace(0, 19, "Residual Chi Square");
  label.replace(31, 4, "with");
  label.replace(43, 12, "df     Sig =");
  const double values[] = {12.345, 3, 0.0063};
  const int32_t widths[] = {10, 5, 5}, decimals[] = {3, 0, 4}, stops[] = {31, 43, 63};
  PUTQRW(line, 63, label, 80, 2, 3, values, widths, decimals, stops, false);
  // 1-19 label, 21-30 chi-square, 32-35 "with", 38-42 df, 44-55 words, 58-62 .0063
  EXPECT_EQ(lines().back(),
            "Residual Chi Square     12.345 with      3 df     Sig =  .0063");
}

TEST_F(ListingTest, PutirsShowsHiddenValuesInExponentForm) {
  char line[256];
  const double values[] = {0.00001234, 0.00001234, 123456.7, 123456.7, kSysmis, 0.0};
  const int32_t widths[] = {8, 8, 8, 8, 8, 8}, decimals[] = {4, 4, 4, 4, 4, 4};
  const int32_t stops[] = {11, 20, 29, 38, 47, 56};
  const bool flags[] = {true, false, true, false, true, true};
  PUTIRS(line, 56, "B", 1, 2, 6, values, widths, decimals, stops, flags);
  // Fields end at 10, 19, 28, 37, 46, 55.
  EXPECT_EQ(lines().back(), std::string(" B") + "1.23E-05" + " " + "  0.0000" + " " +
                                "1.23E+05" + " " + "123456.7" + " " + "       ." + " " +
                                "  0.0000");
  // The label at 3-6, the one value in 30-37.
  PUTIRW(line, 56, "Step", 4, 3, 1, values + 3, widths, decimals, stops + 3, false);
  EXPECT_EQ(lines().back(), std::string("  Step") + std::string(23, ' ') + "123456.7");
}

TEST_F(ListingTest, PutfmtChoosesAFormat) {
  struct Case {
    std::vector<double> column;
    int32_t width, decimals;
  };
  const Case cases[] = {
      // smallest .0123: 4 significant decimals need 5; -23.25: sign, 2 digits, point
      {{1.5, -23.25, 0.0123, kSysmis}, 9, 5},
      // smallest 100 has 3 integer digits: 1 decimal; 1234.5 has 4
      {{1234.5, 100}, 6, 1},
      // 10 integer digits and 5 decimals are too wide: decimals go down to fit 12
      {{1e9, 0.001}, 12, 1},
      // nothing but sysmis: one digit
      {{kSysmis}, 1, 0},
      // .99996 rounds to 1.0000 at 4 decimals: still one integer digit
      {{0.99996}, 6, 4},
  };
  for (const auto& c : cases) {
    int32_t w = -1, d = -1;
    PUTFMT(c.column.data(), static_cast<int32_t>(c.column.size()), w, d);
    EXPECT_EQ(w, c.width) << c.column[0];
    EXPECT_EQ(d, c.decimals) << c.column[0];
  }
}

TEST(RowPrint, PutritRightAligns) {
  std::vector<char> line(12, ' ');
  PUTRIT("ABC  ", 5, line, 10);
  EXPECT_EQ(std::string(line.begin(), line.end()), "       ABC  ");
}

TEST(RowPrint, ChwrpcBreaksAtBlanks) {
  struct Case {
    const char* text;
    int32_t first, width, maxLines;
    std::vector<int32_t> starts, ends;
  };
  const Case cases[] = {
      // "the quick" 1-9, "brown fox" 11-19, "jumps" 21-25
      {"the quick brown fox jumps", 1, 10, 3, {1, 11, 21}, {9, 19, 25}},
      {"the quick brown fox jumps", 1, 10, 2, {1, 11}, {9, 19}},
      // a blank just after a full line: "abcde" fits exactly
      {"abcde fghij", 1, 5, 3, {1, 7}, {5, 11}},
      // a word longer than the width is cut
      {"abcdefghijkl", 1, 5, 3, {1, 6, 11}, {5, 10, 12}},
      // from a later first position; trailing blanks are not part of a line
      {"xx hello world   ", 4, 5, 3, {4, 10}, {8, 14}},
      {"     ", 1, 5, 2, {}, {}},
  };
  for (const auto& c : cases) {
    int32_t starts[4] = {}, ends[4] = {}, count = -1;
    std::string_view t(c.text);
    CHWRPC(t, c.first, static_cast<int32_t>(t.size()), c.width, c.maxLines, starts, ends,
           count);
    ASSERT_EQ(count, static_cast<int32_t>(c.starts.size())) << c.text;
    for (int32_t k = 0; k < count; ++k) {
      EXPECT_EQ(starts[k], c.starts[k]) << c.text << " line " << k + 1;
      EXPECT_EQ(ends[k], c.ends[k]) << c.text << " line " << k + 1;
    }
  }
}

}  // namespace
}  // namespace host
