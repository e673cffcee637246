// Factor ranges as the loglinear dialogs read them from "name(lo hi)" items: ranges beyond
// 16 bits keep their value, and an undefined or inverted range counts as undefined.
#include <gtest/gtest.h>

#include "dialogs/loglinear/cbloglinear.h"

namespace {

struct RangeCase {
  const char* text;
  bool defined;
  int64_t lo, hi;
};

TEST(LoglinearRange, ItemsParseToTheirRangeOrAreUndefined) {
  const RangeCase cases[] = {
      {"a(1 3)", true, 1, 3},
      {"b(0 2)", true, 0, 2},
      {"c(-2 2)", true, -2, 2},
      {"d(1 40000)", true, 1, 40000},  // past a 16-bit value
      {"e(? ?)", false, 0, 0},
      {"f(3 1)", false, 0, 0},         // inverted
      {"g", false, 0, 0},              // no range at all
      {"h(5)", false, 0, 0},           // one number only
  };
  for (const RangeCase& c : cases) {
    int64_t lo = -99, hi = -99;
    EXPECT_EQ(velkdlg::LoglinParseRange(c.text, lo, hi), c.defined) << c.text;
    if (c.defined) {
      EXPECT_EQ(lo, c.lo) << c.text;
      EXPECT_EQ(hi, c.hi) << c.text;
    }
  }
}

}  // namespace
