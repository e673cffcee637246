// Character plots: axis scales (worked by hand), the step drawing of points, the printed
// layout, and the loglinear scale helper.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/charplot.h"
#include "host/listing.h"
#include "host/session.h"

namespace host {
namespace {

struct ScaleCase {
  bool fixed, keepLow;
  int32_t positions;
  double upper, lower;
  double high, step, low;
  int32_t tick;
  const char* why;
};

// Worked by hand: the tick value v is the smallest of 1, 2, 5 x 10^k with
// v >= spacing * range / (positions - 1), spacing 8 (4 below 30 positions); ticks per
// v = floor(v * (positions - 1) / (upper - low)) must reach the spacing, else v grows.
const ScaleCase kScaleCases[] = {
    {true, false, 41, 1, 0, 1, 0.025, 0, 8, "fixed 0..1: step 1/40, tick value 0.2 = 8 positions"},
    {true, false, 50, 1, 0, 1, 0.25 / 12, 0, 12,
     "fixed 0..1 on 50 (span 49): 0.2 makes 5 intervals of 9 positions, 4 over (more than "
     "9/4); 0.25 makes 4 of 12, 1 over: ticks 0, .25, .5, .75, 1 and one row above 1"},
    {true, false, 49, 1, 0, 1, 1.0 / 48, 0, 12,
     "span 48: 0.2 leaves 48 - 5*9 = 3 over (> 2); 0.25 fits 4*12 exactly"},
    {true, false, 48, 1, 0, 1, 0.2 / 9, 0, 9,
     "span 47: 0.2 gives 5*9 = 45, 2 over (<= 9/4): ticks 0, .2, ... 1"},
    {true, false, 20, 1, 0, 1, 0.5 / 9, 0, 9,
     "span 19, spacing 4: 0.25 gives 4*4, 3 over (> 1); 0.5 gives 2*9, 1 over"},
    {true, false, 9, 1, 0, 1, 0.125, 0, 4,
     "span 8, spacing 4: only 0.5 (>= 4/8) is at most half the range; 2*4 fits"},
    {true, false, 7, 1, 0, 1, 1.0 / 6, 0, 6,
     "span 6, spacing 4: no value from 4/6 to 1/2; ticks at the bounds alone"},
    {true, false, 50, 0.83, 0, 0.83, 0.83 / 49, 0, 49,
     "no nice value divides 0.83 (0.2 -> 4.15, 0.25 -> 3.32): ticks at the bounds alone"},
    {true, false, 51, 1, -1, 1, 0.5 / 12, -1, 12,
     "fixed -1..1 on 51: values from 2*8/50 = 0.32; 0.5 gives 4 intervals of 12 positions, "
     "2 over (<= 12/4): ticks -1, -.5, 0, .5, 1"},
    {false, true, 69, 31, 0, 34, 0.5, 0, 10,
     "v = 5 >= 8*31/68 = 3.65; floor(5*68/31) = 10 positions per tick; high 0 + 0.5*68"},
    {false, false, 69, 10, 6, 10.25, 0.0625, 6, 8,
     "v = 0.5 >= 8*4/68; low 6 is a multiple; floor(0.5*68/4) = 8"},
    {false, false, 69, 5, 5, 4.4 + 68 * (0.2 / 12), 0.2 / 12, 4.4, 12,
     "zero range widened by 10% of 5 to 4.5..5.5; v = 0.2; low 4.4; floor(0.2*68/1.1) = 12"},
    {false, false, 21, 0, 0, 1, 0.1, -1, 5,
     "zero range at 0 widened to -1..1; 21 positions: spacing 4; v = 0.5; floor(0.5*20/2) = 5"},
    {false, false, 25, 7.3, 0, 8, 1.0 / 3, 0, 6,
     "short vertical axis: v = 2 >= 4*7.3/24; floor(2*24/7.3) = 6 rows per tick"},
};

TEST(Lchscl, TableOfScales) {
  for (const ScaleCase& c : kScaleCases) {
    double high = 0, step = 0, low = 0;
    int32_t tick = 0;
    LCHSCL(c.fixed, c.keepLow, high, step, tick, low, c.positions, c.upper, c.lower);
    EXPECT_NEAR(high, c.high, 1e-9) << c.why;
    EXPECT_NEAR(step, c.step, 1e-12) << c.why;
    EXPECT_NEAR(low, c.low, 1e-12) << c.why;
    EXPECT_EQ(tick, c.tick) << c.why;
    // The Kaplan-Meier order gives the same scale.
    double low2 = 0, high2 = 0, step2 = 0;
    int32_t tick2 = 0;
    LCHSCL(c.lower, c.upper, c.positions, low2, high2, step2, tick2, c.keepLow, c.fixed);
    EXPECT_EQ(std::make_tuple(low2, high2, step2, tick2), std::make_tuple(low, high, step, tick));
  }
}

TEST(Lchscl, FixedUnitRangeHasShortTickLabelsAtEveryHeight) {
  // Survival plots ask for 0..1 at whatever height the page leaves: every tick must be a
  // multiple of .05 (so its label has at most two decimals), the top tick is 1 itself, ticks
  // stand at least the minimum spacing apart (or at the bounds alone), and the positions left
  // above 1 are fewer than the intervals between ticks.
  for (int32_t positions = 2; positions <= 130; ++positions) {
    double high = 0, step = 0, low = 0;
    int32_t tick = 0;
    LCHSCL(true, false, high, step, tick, low, positions, 1.0, 0.0);
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 1.0);
    const int32_t span = positions - 1;
    ASSERT_GE(tick, 1) << positions;
    const int32_t intervals = span / tick;
    EXPECT_NEAR(step * tick * intervals, 1.0, 1e-12) << positions;
    EXPECT_LT(span - intervals * tick, std::max(intervals, 1)) << positions;
    if (intervals > 1) {
      EXPECT_GE(tick, positions < 30 ? 4 : 8) << positions;
    }
    for (int32_t k = 0; k <= intervals; ++k) {
      const double value = step * tick * k;
      EXPECT_NEAR(value * 20, std::round(value * 20), 1e-9) << positions << " tick " << k;
    }
  }
}

TEST(Lchscl, KeepLowStartsAtTheGivenBound) {
  // Times up to 1800 from 100 (a power of ten below the first time): v = 200 = 8*1700/68;
  // floor(200*68/1700) = 8 positions per tick, step 25, high 100 + 25*68 = 1800.
  double high = 0, step = 0, low = 0;
  int32_t tick = 0;
  LCHSCL(false, true, high, step, tick, low, 69, 1800, 100);
  EXPECT_EQ(low, 100);
  EXPECT_EQ(tick, 8);
  EXPECT_DOUBLE_EQ(step, 25);
  EXPECT_DOUBLE_EQ(high, 100 + 25 * 68);
}

TEST(Lchscl, EveryScaleCoversItsRangeWithSpacedTicks) {
  for (int32_t positions : {9, 17, 29, 30, 46, 69, 120}) {
    for (double upper : {0.003, 0.7, 1.0, 13.0, 99.0, 1234.5}) {
      for (double lower : {0.0, -0.5 * upper, 0.25 * upper}) {
        for (bool keepLow : {false, true}) {
          double high = 0, step = 0, low = 0;
          int32_t tick = 0;
          LCHSCL(false, keepLow, high, step, tick, low, positions, upper, lower);
          EXPECT_LE(low, lower + 1e-12);
          EXPECT_GE(high, upper - 1e-9 * upper);
          EXPECT_GE(tick, positions < 30 ? 4 : 8) << positions << " " << upper << " " << lower;
          EXPECT_NEAR(high, low + step * (positions - 1), 1e-9 * std::abs(high) + 1e-12);
        }
      }
    }
  }
}

TEST(Lchscl, TinyAxesAndBadBoundsStillGiveAScale) {
  double high = 0, step = 0, low = 0;
  int32_t tick = 0;
  LCHSCL(false, false, high, step, tick, low, 4, 1, -1);
  EXPECT_GE(high, 1);
  EXPECT_LE(low, -1);
  EXPECT_GT(step, 0);
  clearInternalNotes();
  LCHSCL(false, false, high, step, tick, low, 69, std::numeric_limits<double>::infinity(), 0);
  EXPECT_TRUE(std::isfinite(high) && step > 0);
  EXPECT_EQ(internalNotes().size(), 1u);
}

TEST(Ilog10, ExactAtPowersOfTen) {
  const std::pair<double, int32_t> cases[] = {{1000, 3}, {999.9, 2}, {1, 0},     {250, 2},
                                              {0.01, -2}, {0.011, -2}, {0.0099, -3}, {1e-300, -300}};
  for (auto [x, k] : cases) EXPECT_EQ(ILOG10(x), k) << x;
  EXPECT_EQ(ILOG10(0), 0);
  EXPECT_EQ(ILOG10(-5), 0);
}

struct NelsclCase {
  double min, max;
  int32_t divisions;
  double step, origin;
  int32_t status;
  const char* why;
};

const NelsclCase kNelsclCases[] = {
    {0, 40, 41, 1, 0, 0, "40/41 -> 1; 0 + 41 >= 40"},
    {-2.3, 3.1, 41, 0.2, -2.4, 0, "5.4/41 = 0.13 -> 0.2; floor(-11.5) = -12 steps"},
    {5, 5, 10, 0.2, 4, 0, "zero range widened to 4..6; 2/10 -> 0.2; 4 + 2 >= 6"},
    {0.013, 0.087, 11, 0.01, 0.01, 0, "0.074/11 -> 0.01; 0.01 + 0.11 >= 0.087"},
    {-7.9, 2.2, 17, 1, -8, 0, "10.1/17 -> 1; -8 + 17 >= 2.2"},
    {-4.1, 4.1, 8, 2, -6, 0, "8.2/8 -> 2; origin -6 gives 10 >= 4.1 (1.5 would not be nice)"},
    {3, 1, 5, 0.5, 1, 0, "bounds in either order: 2/5 -> 0.5; 1 + 2.5 >= 3"},
    {-1, 99, 1, 0, 0, 3, "one division cannot reach from below zero to 99"},
    {0, 1, 0, 0, 0, 1, "no divisions"},
    {0, std::numeric_limits<double>::quiet_NaN(), 5, 0, 0, 2, "not a number"},
    {-std::numeric_limits<double>::infinity(), 1, 5, 0, 0, 2, "infinite"},
};

TEST(Nelscl, TableOfScales) {
  for (const NelsclCase& c : kNelsclCases) {
    double step = -1, origin = -1;
    int32_t status = -1;
    NELSCL(c.min, c.max, c.divisions, step, origin, status);
    EXPECT_EQ(status, c.status) << c.why;
    if (c.status != 0) continue;
    EXPECT_NEAR(step, c.step, 1e-12) << c.why;
    EXPECT_NEAR(origin, c.origin, 1e-12) << c.why;
    float fs = 0, fo = 0;
    NELSCL(float(c.min), float(c.max), c.divisions, fs, fo, status);
    EXPECT_NEAR(fs, c.step, 1e-6) << c.why;
    EXPECT_NEAR(fo, c.origin, 1e-6) << c.why;
  }
}

class CharPlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandContext c;
    c.name = "COXREG";
    beginCommand(c);
    listing().setTextStream(&out_);
    CMNGLB.pagewidth = 80;
    CMNGLB.pagelength = 59;
    listing().newPage();
    listing().clearRecord();
    clearInternalNotes();
  }
  void TearDown() override {
    endCommand();
    listing().setTextStream(nullptr);
  }
  // 5 rows for y 0, .25 .. 1 (a tick every 2), 10 columns for x 0..9 (a tick every 5).
  int32_t tinyPlot(int32_t width = 80) { return LCHNEW(wa_, 5, width, 0.25, 1, 2, 5, 0, 1, 0, 9); }
  // One survival-like series: 1.0 at 0, 0.5 at 4, 0 at 8.
  void oneSeries(int32_t plot) {
    LCHPNT(wa_, plot, 1, 0, 1.0, 'A', '.');
    LCHPNT(wa_, plot, 1, 4, 0.5, "A", ".");
    LCHPNT(wa_, plot, 1, 8, 0.0, 'A', '.');
  }
  WorkArea& wa_ = theWorkArea();
  std::ostringstream out_;
};

TEST_F(CharPlotTest, StepsRunAlongThePreviousRowThenDownTheNewColumn) {
  int32_t plot = tinyPlot();
  ASSERT_NE(plot, 0);
  oneSeries(plot);
  // Series 2 stays on one row, crossing series 1's vertical run; then leaves the area.
  LCHPNT(wa_, plot, 2, 2, 0.75, 'B', '.');
  LCHPNT(wa_, plot, 2, 6, 0.75, 'B', '.');
  LCHPNT(wa_, plot, 2, 9, 2.0, 'B', '.');
  // Series 3's run passes under a symbol of series 1 without erasing it.
  LCHPNT(wa_, plot, 3, 1, 0.5, 'C', '.');
  LCHPNT(wa_, plot, 3, 5, 0.5, 'C', '.');
  LCHPNT(wa_, plot, 4, -3, 0.5, 'D', '.');  // left of the area: not drawn
  // By hand: each step is '-' along the old row, the corner '.', '|' down to the new row.
  const std::vector<std::string> expected = {
      "A---.    |",  // y 1:   series 1 start and first run; series 2's climb, clipped
      "  B---B--.",  // y .75: series 2 overwrites series 1's '|' at column 4
      " C--AC--. ",  // y .5:  series 3's run stops at series 1's symbol
      "        | ",  // y .25
      "        A ",  // y 0
  };
  EXPECT_EQ(test::plotArea(plot), expected);
  LCHDEL(wa_, plot);
  EXPECT_TRUE(test::plotArea(plot).empty());
}

TEST_F(CharPlotTest, PrintedLayout) {
  int32_t plot = tinyPlot();
  oneSeries(plot);
  char title[20];
  std::fill(std::begin(title), std::end(title), ' ');
  std::string("Survival Function").copy(title, 17);
  LCHPRT(wa_, plot, std::string_view(title, 20), 20, 1, "Time    ", 8, "Cum Survival", 12);
  LCHDEL(wa_, plot);
  // Labels in columns 1-10, the frame from column 11; titles centred on the frame.
  const std::vector<std::string> expected = {
      "        Survival Function",
      "Cum Survival",
      "          ++----+----+",
      "         1+A---.     +",
      "          |    |     |",
      "        .5+    A---. +",
      "          |        | |",
      "         0+        A +",
      "          ++----+----+",
      "           0    5",
      "              Time",
  };
  EXPECT_EQ(listing().record(), expected);
}

TEST_F(CharPlotTest, TheRightFrameIsDroppedWhenThePageIsTooNarrow) {
  int32_t plot = tinyPlot(21);
  oneSeries(plot);
  LCHPRT(wa_, plot, "T", 1, 1, "X", 1, "Y", 1);
  LCHDEL(wa_, plot);
  ASSERT_GE(listing().record().size(), 4u);
  EXPECT_EQ(listing().record()[3], "         1+A---.");
}

TEST_F(CharPlotTest, APlotIsKeptOnOnePage) {
  CMNGLB.linesleft = 5;
  int32_t plot = tinyPlot();
  LCHPRT(wa_, plot, "Two lines of title", 9, 2, "X", 1, "Y", 1);
  LCHDEL(wa_, plot);
  ASSERT_FALSE(listing().record().empty());
  EXPECT_EQ(listing().record()[0].substr(0, 1), "\f");
  EXPECT_EQ(CMNGLB.linesleft, CMNGLB.pagelength - 12);  // 2 titles, y title, 7 rows, 2 below
}

TEST_F(CharPlotTest, RefusedPlotsAndUnknownHandles) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(LCHNEW(wa_, 5, 80, 0, 1, 2, 5, 0, 1, 0, 9), 0);    // no vertical step
  EXPECT_EQ(LCHNEW(wa_, 1, 80, 0.25, 1, 2, 5, 0, 1, 0, 9), 0); // one row
  EXPECT_EQ(LCHNEW(wa_, 5, 80, 0.25, 1, 2, 5, 0, 1, 3, 3), 0); // one column
  EXPECT_EQ(LCHNEW(wa_, 5, 80, 0.25, 1, 2, 5, nan, 1, 0, 9), 0);
  EXPECT_EQ(LCHNEW(wa_, 5, 80, 0.25, 1e-9, 2, 5, 0, 1, 0, 9), 0);  // a billion columns
  LCHPNT(wa_, 12345, 1, 0, 0, 'A', '.');
  LCHDEL(wa_, 12345);
  EXPECT_EQ(internalNotes().size(), 2u);
}

TEST_F(CharPlotTest, PlotsLeftAtTheEndOfACommandAreDeleted) {
  tinyPlot();
  tinyPlot();
  EXPECT_EQ(test::livePlots(), 2);
  endCommand();
  EXPECT_EQ(test::livePlots(), 0);
  CommandContext c;
  c.name = "COXREG";
  beginCommand(c);
}

}  // namespace
}  // namespace host
