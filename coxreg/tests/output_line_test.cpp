// Output-line builder: counts, cutting at the field's end, fills and number editing. The
// expected texts are worked by hand from the editing rules of the host's ENCDCC (fixed
// notation with as many of the decimals as fit, a leading "0." shortened to "." when the
// field is too narrow, else a mantissa with a four-character exponent).
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "coxreg/shared/output_line.h"
#include "host/listing.h"

namespace {

using namespace velkreg;

template <size_t N>
std::string text(const std::array<char, N>& line) {
  return std::string(LineText(line));
}

TEST(OutputLine, StartsEmpty) {
  std::array<char, 20> line;
  line.fill('x');
  LineStart(line);
  EXPECT_EQ(LineCount(line), 0);
  EXPECT_EQ(text(line), "");
}

TEST(OutputLine, TextIsCutAtTheFieldEnd) {
  std::array<char, 10> line{};
  LineStart(line);
  LineAppendText(line, "abc");
  EXPECT_EQ(text(line), "abc");
  LineAppendText(line, "0123456789");
  EXPECT_EQ(LineCount(line), 9);  // n - 1
  EXPECT_EQ(text(line), "abc012345");
  LineAppendText(line, "x");  // a full line takes nothing more
  EXPECT_EQ(text(line), "abc012345");
  LineAppendFill(line, 3, "-");
  LineAppendInteger(line, 7, 2);
  EXPECT_EQ(LineCount(line), 9);
}

TEST(OutputLine, TrailingBlanksOfATextCount) {
  std::array<char, 20> line{};
  LineStart(line);
  LineAppendText(line, "ab  ");
  EXPECT_EQ(LineCount(line), 4);
  LineTrim(line);
  EXPECT_EQ(text(line), "ab");
  LineStart(line);
  LineAppendText(line, "    ");
  LineTrim(line);
  EXPECT_EQ(LineCount(line), 0);
}

TEST(OutputLine, FillsAndColumns) {
  std::array<char, 12> line{};
  LineStart(line);
  LineAppendText(line, "ab");
  LineAppendFill(line, 0, "-");
  LineAppendFill(line, -3, "-");
  EXPECT_EQ(text(line), "ab");
  LineAppendFill(line, 5, "-=");
  EXPECT_EQ(text(line), "ab-=-=-");
  LineAppendFill(line, 2, "  ");
  EXPECT_EQ(text(line), "ab-=-=-  ");
  LineFillToColumn(line, 5, ".");  // already past column 5
  EXPECT_EQ(LineCount(line), 9);
  LineFillToColumn(line, 20, ".");  // cut at the end of the field
  EXPECT_EQ(text(line), "ab-=-=-  ..");
}

TEST(OutputLine, NamesAndOtherLines) {
  std::array<char, 16> line{};
  LineStart(line);
  LineAppendName(line, "XNAMEY", 2, 4);
  EXPECT_EQ(text(line), "NAME");
  std::array<char, 8> second{};
  LineStart(second);
  LineAppendText(second, "+tail");
  LineAppendLine(line, second);
  EXPECT_EQ(text(line), "NAME+tail");
  LineAppendName(line, "0123456789", 1, 50);  // at most n - count - 1 characters
  EXPECT_EQ(text(line), "NAME+tail012345");
}

TEST(OutputLine, Integers) {
  std::array<char, 80> line{};
  LineStart(line);
  LineAppendInteger(line, 42, 5);
  EXPECT_EQ(text(line), "   42");
  LineStart(line);
  LineAppendInteger(line, -7, 0);
  EXPECT_EQ(text(line), "-7");
  LineStart(line);
  LineAppendInteger(line, 1, 60);  // at most 50 characters
  EXPECT_EQ(LineCount(line), 50);
  EXPECT_EQ(text(line).back(), '1');
}

struct RealCase {
  double value;
  int32_t width, decimals;
  double limit;
  const char* expected;
};

class OutputLineReal : public ::testing::TestWithParam<RealCase> {};

TEST_P(OutputLineReal, Edited) {
  const RealCase& c = GetParam();
  std::array<char, 64> line{};
  LineStart(line);
  LineAppendReal(line, c.value, c.width, c.decimals, c.limit);
  EXPECT_EQ(text(line), c.expected) << c.value << " w " << c.width << " d " << c.decimals;
}

INSTANTIATE_TEST_SUITE_P(
    OutputLineByHand, OutputLineReal,
    ::testing::Values(
        // Fixed form: the whole field, leading blanks included; at most 25 characters.
        RealCase{1.5, 8, 2, 0.0, "    1.50"}, RealCase{-1.5, 6, 1, 0.0, "  -1.5"},
        RealCase{2.0, 30, 1, 0.0, "                      2.0"},
        // Free form, 2 decimals: below 99.5 in 3 characters with 2 decimals.
        RealCase{0.25, 0, 2, 0.0, ".25"}, RealCase{0.5, 0, 2, 0.0, ".5"},
        RealCase{99.49, 0, 2, 0.0, "99"},  // "99.49" does not fit 3: no decimals left
        RealCase{0.0, 0, 2, 0.0, "0"},     // ".00": nothing but zeros
        RealCase{-0.25, 0, 2, 0.0, "-.25"},  // one more character for the sign
        // 99.5 or more: 0 decimals in 7 characters.
        RealCase{99.5, 0, 2, 0.0, "100"}, RealCase{1234567.0, 0, 2, 0.0, "1234567"},
        RealCase{123456789.0, 0, 2, 0.0, "1.2E+08"},  // exponent: the mantissa kept
        RealCase{200000000.0, 0, 2, 0.0, "2E+08"},    // "2.0E+08": zero and point dropped
        // Below the limit: 0 decimals in 7 characters, which takes the exponent form.
        RealCase{0.0005, 0, 2, 0.001, "5E-04"},
        // 3 decimals: 12.5 in 4 characters; no decimals: a whole number as edited.
        RealCase{12.5, 0, 3, 0.0, "12.5"}, RealCase{3.0, 0, 0, 0.0, "3"}));

TEST(OutputLine, EmitPrintsTheTextInUse) {
  std::ostringstream out;
  host::listing().setTextStream(&out);
  std::array<char, 30> line{};
  line.fill('#');  // what lies behind the count is not printed
  LineStart(line);
  LineAppendText(line, "Coefficients");
  LineEmit(1, 1, line);
  host::listing().setTextStream(nullptr);
  EXPECT_NE(out.str().find("Coefficients"), std::string::npos);
  EXPECT_EQ(out.str().find('#'), std::string::npos) << out.str();
}

}  // namespace
