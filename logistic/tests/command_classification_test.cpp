// The classification table and plot through the whole command, read back from the listing and
// compared with glm's fitted probabilities (tests/r/logistic_classification.R).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cases_fixture.h"
#include "command_fixture.h"
#include "csv/csv_reader.h"
#include "host/activefile.h"
#include "host/listing.h"
#include "host/session.h"

namespace lrcmd {
namespace {

using lrtest::dataPath;
using lrtest::field;
using lrtest::readReference;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string unquoted(const std::string& s) {
  return s.size() >= 2 && s.front() == '"' ? s.substr(1, s.size() - 2) : s;
}

class ClassificationTest : public CommandTest {
 protected:
  void load(const std::string& name, const std::vector<std::string>& strings = {}) {
    host::activeFile().reset();
    velk::CsvOptions options;
    options.stringColumns = strings;
    const velk::CsvResult r = velk::loadCsvFile(dataPath(name), options, host::activeFile());
    ASSERT_TRUE(r.ok) << r.error;
  }
  void page(int32_t width) {
    host::settings().pageWidth = width;
    host::settings().pageLength = 59;
    host::listing().applyPageSettings();
  }
  void TearDown() override {
    page(80);
    CommandTest::TearDown();
  }
  // The four counts, row by row, of the last table whose second line is `selection`.
  static std::vector<double> tableCounts(const std::vector<std::string>& lines,
                                         const std::string& selection) {
    std::vector<double> counts;
    for (size_t i = 1; i < lines.size(); ++i) {
      if (lines[i] != selection || lines[i - 1].rfind("Classification Table for", 0) != 0)
        continue;
      counts.clear();
      for (size_t j = i + 1; j < lines.size() && counts.size() < 4; ++j) {
        const std::string& l = lines[j];
        if (std::count(l.begin(), l.end(), '|') != 3) continue;  // not a row of counts
        const size_t b1 = l.find('|'), b2 = l.find('|', b1 + 1), b3 = l.find('|', b2 + 1);
        counts.push_back(std::stod(l.substr(b1 + 1, b2 - b1 - 1)));
        counts.push_back(std::stod(l.substr(b2 + 1, b3 - b2 - 1)));
      }
    }
    return counts;
  }
};

// SELECT FTV LT 2: the selected cases' table from glm's fit on them, the unselected cases'
// (FTV GE 2) from the same fit's predictions; both cover all their cases, so no note.
TEST_F(ClassificationTest, SelectedAndUnselectedTablesMatchR) {
  load("logistic/birthwt.csv");
  runCommand("low WITH age lwt race smoke ptl ht ui /CATEGORICAL race /SELECT ftv LT 2"
             " /CRITERIA BCON(0.0000001) LCON(0)");
  ASSERT_TRUE(messages().empty()) << listingText();
  const auto lines = linesOf(listingText());
  const auto reference = readReference("logistic/classification_select.csv");
  for (const char* which : {"selected", "unselected"}) {
    SCOPED_TRACE(which);
    std::vector<double> want;
    for (const auto& row : reference)
      if (unquoted(row[0]) == which) want.push_back(field(row[3]));
    const std::string selection =
        std::string(which) == "selected" ? "Selected cases FTV LT 2" : "Unselected cases FTV GE 2";
    EXPECT_EQ(tableCounts(lines, selection), want) << listingText();
  }
  EXPECT_EQ(listingText().find("are not classified"), std::string::npos);
}

// The plot's columns: per bin the stack of first-group symbols and then second-group symbols,
// against R's bins of the fitted probabilities, and the weight one symbol stands for.
TEST_F(ClassificationTest, PlotBinsAndScaleMatchR) {
  struct Case {
    const char* plot;
    int32_t width, bins;
    const char* data;
    std::vector<std::string> strings;
    const char* weight;
    const char* command;
    const char* scale;
  };
  const std::vector<Case> cases = {
      {"birthwt60", 80, 60, "logistic/birthwt.csv", {}, "",
       "low WITH age lwt race smoke ptl ht ui /CATEGORICAL race /CLASSPLOT",
       "Each Symbol Represents 1 Case."},
      {"birthwt100", 132, 100, "logistic/birthwt.csv", {}, "",
       "low WITH age lwt race smoke ptl ht ui /CATEGORICAL race /CLASSPLOT",
       "Each Symbol Represents .5 Cases."},
      {"ucb60", 80, 60, "logistic/ucb.csv", {"Admit", "Gender", "Dept"}, "FREQ",
       "admit WITH gender dept /CATEGORICAL gender dept /CLASSPLOT",
       "Each Symbol Represents 100 Cases."},
  };
  const auto reference = readReference("logistic/classification_plots.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plot);
    load(c.data, c.strings);
    if (*c.weight) host::activeFile().weightVar = host::activeFile().dict.find(c.weight);
    page(c.width);
    const size_t before = listingText().size();
    runCommand(std::string(c.command) + " /CRITERIA BCON(0.0000001) LCON(0)");
    ASSERT_TRUE(messages().empty());
    const auto lines = linesOf(listingText().substr(before));
    size_t title = 0;
    while (title < lines.size() &&
           lines[title].find("Observed Groups and Predicted Probabilities") == std::string::npos)
      ++title;
    ASSERT_LT(title, lines.size()) << listingText().substr(before);
    size_t axis = title;
    while (axis < lines.size() && lines[axis].rfind("Predicted ", 0) != 0) ++axis;
    ASSERT_LT(axis, lines.size());
    std::vector<std::string> bars;  // bottom level first
    for (size_t i = axis; i-- > title + 1;)
      if (lines[i].size() > 10 && (lines[i][9] == '|' || lines[i][9] == '+'))
        bars.push_back(lines[i]);
    ASSERT_EQ(bars.size(), 16u);
    std::string symbols;  // the legend's two symbols
    for (size_t i = axis; i < lines.size() && symbols.size() < 2; ++i) {
      const size_t at = lines[i].find(" - ");
      if (at != std::string::npos && at > 0) symbols += lines[i][at - 1];
    }
    ASSERT_EQ(symbols.size(), 2u);
    int32_t compared = 0;
    for (const auto& row : reference) {
      if (unquoted(row[0]) != c.plot) continue;
      const int32_t bin = int32_t(field(row[1]));
      const int32_t k1 = int32_t(field(row[5])), k2 = std::min(16, int32_t(field(row[6])));
      std::string want, got;
      for (int32_t level = 1; level <= 16; ++level) {
        want += level <= std::min(k1, 16) ? symbols[0] : level <= k2 ? symbols[1] : ' ';
        const std::string& l = bars[size_t(level - 1)];
        got += size_t(bin + 9) < l.size() ? l[size_t(bin + 9)] : ' ';
      }
      EXPECT_EQ(got, want) << "bin " << bin;
      ++compared;
    }
    EXPECT_EQ(compared, c.bins);
    EXPECT_NE(listingText().find(c.scale, before), std::string::npos)
        << listingText().substr(before);
    host::activeFile().weightVar = 0;
  }
}

// A 60-character value label leaves no room beside the row labels on an 80-column page: the
// group stops with the coding table's status, reported as an error, and nothing is fitted;
// a 132-column page has the room.
TEST_F(ClassificationTest, CodingTableWiderThanThePageStopsTheGroup) {
  for (const int32_t width : {80, 132}) {
    SCOPED_TRACE(width);
    load("logistic/birthwt.csv");
    host::Variable& race = host::activeFile().dict.at(host::activeFile().dict.find("RACE"));
    race.valueLabels[host::LabelKey{velktest::num(1.0), false}] = std::string(60, 'w');
    page(width);
    const size_t before = listingText().size();
    runCommand("low WITH age race /CATEGORICAL race");
    const bool narrow = width == 80;
    const std::vector<Msg> want = narrow ? std::vector<Msg>{{18705, 1, 3}} : std::vector<Msg>{};
    EXPECT_EQ(messages(), want);
    EXPECT_EQ(listingText().find("Parameter", before) == std::string::npos, narrow);
    EXPECT_EQ(listingText().find("Variables in the Equation", before) == std::string::npos,
              narrow);
  }
}

}  // namespace
}  // namespace lrcmd
