// The listing helpers: banner, separator, title repetition, cell decoding, factor counts.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "command_support.h"
#include "host/blocks.h"
#include "host/listing.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_listing.h"

namespace loglinear {
namespace {

// Runs the listing helpers inside a command context and checks the recorded lines, or calls the
// pure calculations directly. The helpers read their settings from the shared llBlock(), so the
// tests that depend on it call LlResetBlock first and then set the fields they need. Page state
// lives partly in that block (newpage) and partly in the host's CMNGLB (linesleft). The function
// below searches backwards, skipping empty lines and form feeds, to find the last real line
// printed.
std::string lastNonBlank(const std::vector<std::string>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (!it->empty() && (*it)[0] != '\f') return *it;
  return "";
}

TEST(LoglinearListing, BannerFillFollowsTheWidth) {
  struct Case {
    int32_t width;
    size_t length;
    size_t leadingStars;
  };
  // The expected figures fit (width - 39) / 4 stars on each side, rounded down, at two columns a
  // star: 132 gives 23, 42 gives 0 and 43 gives 1. The length is then 38 plus 4 per star, plus 1
  // if there are stars, so 80 gives 38 + 40 + 1 = 79.
  for (const Case c : {Case{132, 131, 23}, Case{80, 79, 10}, Case{42, 38, 0}, Case{43, 43, 1}}) {
    auto printed = lltest::inCommand("LOGLINEAR A", [&] {
      LlResetBlock();
      llBlock().width = c.width;
      LlBanner();
      EXPECT_TRUE(llBlock().newpage);
    });
    const std::string banner = lastNonBlank(printed);
    EXPECT_EQ(banner.size(), c.length) << "width " << c.width;
    EXPECT_EQ(banner.find(" L O G   L I N E A R"), 2 * c.leadingStars) << "width " << c.width;
  }
}

TEST(LoglinearListing, SeparatorIsExactlyTheWidthAndKeepsOffShortPages) {
  struct Case {
    int32_t width, linesleft;
    bool newpage, printed;
  };
  // Four lines left is the smallest count that still prints and three suppresses the line. A fresh
  // page suppresses it too, even with 20 lines left.
  for (const Case c : {Case{80, 20, false, true}, Case{97, 20, false, true},
                       Case{80, 4, false, true}, Case{80, 3, false, false},
                       Case{80, 20, true, false}}) {
    auto printed = lltest::inCommand("LOGLINEAR A", [&] {
      LlResetBlock();
      llBlock().width = c.width;
      llBlock().newpage = c.newpage;
      host::CMNGLB.linesleft = c.linesleft;
      LlSeparatorLine();
    });
    std::string line;
    for (const auto& l : printed)
      if (l.starts_with("- - ")) line = l;
    if (!c.printed) {
      EXPECT_EQ(line, "") << c.width << "/" << c.linesleft;
      continue;
    }
    // Stored lines drop trailing blanks: an odd width ends on a dash, an even one on a blank.
    EXPECT_EQ(line.size(), static_cast<size_t>(c.width - (c.width % 2 == 0 ? 1 : 0)));
  }
}

TEST(LoglinearListing, TitlesCarryTheContinuationMarkOnceFromTheirSecondPrinting) {
  auto printed = lltest::inCommand("LOGLINEAR A", [] {
    LlResetBlock();
    LlSetTitle("Observed, Expected Frequencies", 30);
    // The second and third title lines are written straight into the block, so each length must be
    // set by hand to match the bytes copied.
    LlBlock& b = llBlock();
    std::memcpy(b.lines[1], " Sub", 4);
    b.linelens[1] = 4;
    std::memcpy(b.lines[2], " Third", 6);
    b.linelens[2] = 6;
    LlPrintTitles(true);
    LlPrintTitles(true);
    LlPrintTitles(true);
  });
  int plain = 0, cont = 0, contTwice = 0, thirdCont = 0;
  for (const auto& l : printed) {
    // Whole-line equality keeps a marked title from counting as a plain one. Three printings must
    // give one plain and two marked lines.
    if (l == " Observed, Expected Frequencies") ++plain;
    if (l == " Observed, Expected Frequencies (Cont.)") ++cont;
    if (l.find("(Cont.) (Cont.)") != std::string::npos) ++contTwice;
    if (l.find("Third (Cont.)") != std::string::npos) ++thirdCont;
  }
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(cont, 2);
  EXPECT_EQ(contTwice, 0);
  EXPECT_EQ(thirdCont, 0);
}

TEST(LoglinearListing, ReserveZeroBeginsAPageWithTheBanner) {
  auto printed = lltest::inCommand("LOGLINEAR A", [] {
    LlResetBlock();
    llBlock().width = 80;
    // Printing a line first puts the page in use before zero lines are reserved.
    host::PRTSTR("x", 1);
    LlReserveLines(0);
    EXPECT_TRUE(llBlock().newpage);
    EXPECT_EQ(host::CMNGLB.linesleft, host::CMNGLB.pagelength - 1);
  });
  EXPECT_NE(lastNonBlank(printed).find("L O G   L I N E A R"), std::string::npos);
}

TEST(LoglinearListing, CellsDecodeWithTheLastFactorFastest) {
  struct Case {
    int32_t cell;
    std::array<int32_t, 3> levels;
  };
  LlResetBlock();
  LlBlock& b = llBlock();
  b.nfac = 3;
  b.nlev = {3, 2, 4};
  b.loff = {0, 10, -1};
  // Cell = ((l1 - 1) * 2 + (l2 - 1)) * 4 + l3 for levels 3, 2, 4, so cell 16 is (1 * 2 + 1) * 4 +
  // 4, levels 2, 2, 4. With the flag true, loff is added and it reads 2, 12, 3.
  for (const Case c : {Case{1, {1, 1, 1}}, Case{5, {1, 2, 1}}, Case{24, {3, 2, 4}},
                       Case{9, {2, 1, 1}}, Case{16, {2, 2, 4}}}) {
    std::array<int32_t, 3> got{};
    LlCellLevels(c.cell, got, false);
    EXPECT_EQ(got, c.levels) << "cell " << c.cell;
    LlCellLevels(c.cell, got, true);
    EXPECT_EQ(got, (std::array<int32_t, 3>{c.levels[0], c.levels[1] + 10, c.levels[2] - 1}));
  }
}

TEST(LoglinearListing, FactorCountsReadTenBits) {
  // Bit 10 lies outside the count: 1024 gives 0, and 2047 gives the same 10 as 1023.
  for (const auto& [mask, n] : {std::pair{0, 0}, {1, 1}, {5, 2}, {1023, 10}, {1024, 0}, {2047, 10}})
    EXPECT_EQ(LlCountFactors(mask), n) << mask;
}

}  // namespace
}  // namespace loglinear
