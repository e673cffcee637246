// The term-list message line and the matrix printer: line breaking, continuation indents,
// column groups on narrow pages and the number fields inside a column.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "host/blocks.h"
#include "host/listing.h"
#include "logistic/command/lr_listing.h"

namespace lrcmd {
namespace {

class ListingTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    run("Y WITH A");  // a command in progress, so that the listing takes lines
    savedWidth_ = host::CMNGLB.pagewidth;
    // A fresh page, so that what earlier tests printed never puts a page break in a case.
    host::listing().newPage();
  }
  void TearDown() override {
    host::CMNGLB.pagewidth = savedWidth_;
    CommandTest::TearDown();
  }
  // The listing's non-empty lines printed since `from` characters, trailing blanks dropped.
  std::vector<std::string> linesSince(size_t from) const {
    std::istringstream in(listingText().substr(from));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      line.erase(line.find_last_not_of(' ') + 1);
      if (!line.empty()) out.push_back(line);
    }
    return out;
  }
  int32_t savedWidth_ = 80;
};

struct TermListCase {
  const char* name;
  int32_t width;
  std::string lead, body;
  int32_t indent;
  std::string tail;
  std::vector<std::string> lines;
};

class TermList : public ListingTest, public ::testing::WithParamInterface<TermListCase> {};

TEST_P(TermList, BreaksAtBlanks) {
  const TermListCase& c = GetParam();
  host::CMNGLB.pagewidth = c.width;
  const size_t from = listingText().size();
  lgr::LrPrintTermList(c.lead, int32_t(c.lead.size()), c.body, c.indent, int32_t(c.body.size()),
                       c.tail, int32_t(c.tail.size()));
  EXPECT_EQ(linesSince(from), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TermList,
    ::testing::Values(
        TermListCase{"BlankBody", 40, "Lead:", "      ", 11, " tail", {"Lead:      tail"}},
        TermListCase{"FitsOnOneLine", 40, "Terms ", "A B C", 1, " out.", {"Terms A B C out."}},
        TermListCase{"ContinuationIndentFour", 20, "Lead ", "AAAA BBBB CCCC DDDD", 1, "",
                     {"Lead AAAA BBBB CCCC", "    DDDD"}},
        TermListCase{"ContinuationIndentTen", 22, "Lead", "AAAA BBBB CCCC DDDD EEEE", 11, "",
                     {"Lead      AAAA BBBB", "          CCCC DDDD", "          EEEE"}},
        // The body ends at the page's edge and the tail no longer fits: it goes on alone.
        TermListCase{"TailOnItsOwnLine", 12, "", "AAAAA BBBBBB", 1, " end",
                     {"AAAAA BBBBBB", "     end"}},
        // A word with no blank within reach is carried one character a line until the rest fits.
        TermListCase{"UnbrokenWord", 8, "Lead: ", "ABCDEFGHIJ", 1, "",
                     {"Lead: A", "    B", "    C", "    D", "    E", "    F", "    GHIJ"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListingTest, MatrixWithoutRowsOrColumnsPrintsNothing) {
  std::vector<int32_t> widths{8}, decimals{2};
  const double m[1] = {1.0};
  const size_t from = listingText().size();
  for (auto [rows, cols] : {std::pair{0, 1}, std::pair{1, 0}})
    lgr::LrPrintMatrix(true, "Title", 5, 1, true, false, "", 0, 0, false, false, nullptr, 1, 0,
                       false, nullptr, 0, false, false, nullptr, 1, 1, 1, true, true,
                       widths.data(), decimals.data(), false, m, 1, rows, cols);
  EXPECT_TRUE(linesSince(from).empty());
}

// Fields: a column narrower than 8 is filled by its number, one of 8 to 15 keeps a blank at
// its left, a wider one holds a 14-character field at its right end.
TEST_F(ListingTest, NumberFieldsEndAtTheirColumnsEnd) {
  host::CMNGLB.pagewidth = 80;
  std::vector<int32_t> widths{6, 10, 20}, decimals{2, 2, 2};
  const double m[3] = {123.456, 1.5, -2.25};
  const char labels[4] = {'R', 'O', 'W', ' '};
  const size_t from = listingText().size();
  lgr::LrPrintMatrix(false, "", 0, 0, false, false, "", 0, 0, false, true, labels, 1, 4, false,
                     nullptr, 0, false, false, nullptr, 1, 1, 1, true, false, widths.data(),
                     decimals.data(), false, m, 1, 1, 3);
  EXPECT_EQ(linesSince(from), (std::vector<std::string>{"ROW 123.46      1.50               -2.25"}));
}

// A page too narrow for the labels and one column: every group holds one column cut to the
// page, and the cut stays in the caller's width array.
TEST_F(ListingTest, NarrowPageCutsEveryColumn) {
  host::CMNGLB.pagewidth = 12;
  std::vector<int32_t> widths{10}, decimals{1};
  const double m[2] = {1.0, 2.0};
  const char labels[8] = {'A', ' ', ' ', ' ', 'B', ' ', ' ', ' '};
  const char headings[8] = {' ', ' ', 'C', '1', ' ', ' ', 'C', '2'};
  const size_t from = listingText().size();
  lgr::LrPrintMatrix(false, "", 0, 0, false, false, "", 0, 0, false, true, labels, 1, 4, false,
                     nullptr, 0, false, true, headings, 2, 1, 1, true, true, widths.data(),
                     decimals.data(), false, m, 1, 1, 2);
  EXPECT_EQ(widths[0], 8);
  EXPECT_EQ(linesSince(from), (std::vector<std::string>{"          C1", "A        1.0",
                                                         "          C2", "A        2.0"}));
}

}  // namespace
}  // namespace lrcmd
