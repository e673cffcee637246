// Number editing and character services. Expected texts are worked by hand from the
// editing rules; the working is in the comment of each case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/editing.h"
#include "host/session.h"

namespace host {
namespace {

// Compares whole output buffers with expected texts for the number editors and the character
// services. Positions are one-based throughout, and most buffers start out filled with marks such
// as '#' so that a write outside the field shows up. ENCDCC tries the fixed form first, gives up
// the leading zero and then decimals to make it fit, turns to an exponent and ends with asterisks.
// A field that runs past its buffer is cut and recorded in the internal notes, which tests that
// count them clear beforehand.
std::string asText(const std::vector<char>& v) { return std::string(v.begin(), v.end()); }

struct EncdccCase {
  double value;
  int32_t width, decimals;
  // A nonzero value whose magnitude is below this goes straight to the exponent form; 0 turns that
  // off.
  double limit;
  const char* text;
  const char* why;
};

// In the exponent form a two-digit exponent takes 4 places, a three-digit one 5, the leading digit
// and point 2 and a minus sign 1; the mantissa decimals get the rest. 1.999E-151 in 10 has 10-5-2
// = 3 decimals, and -1e308 in 11 has 11-5-2-1 = 3.
const EncdccCase kEncdccCases[] = {
    {0.05, 4, 3, 0, ".050", "0.050 is 5 wide; dropping the leading 0 alone makes it fit"},
    {0.05, 5, 3, 0, "0.050", "fits with its leading 0"},
    {-0.05, 4, 3, 0, "-.05", "-0.050, -.050 too wide; 2 decimals: -0.05 too wide, -.05 fits"},
    {0.00005, 8, 3, 0.0001, "5.00E-05", "below the limit: mantissa 8-4-2 = 2 decimals"},
    {-2.5e-7, 9, 4, 1e-5, "-2.50E-07", "negative below the limit: 9-4-1-2 = 2 decimals"},
    {1.2e-300, 7, 2, 1e-10, " 1E-300", "three-digit exponent: E, sign, 3 digits; 1.2E-300 is 8 wide"},
    {1.5e300, 8, 2, 0, "1.5E+300", "fixed cannot fit; exponent with the E kept, 1 decimal"},
    {1.999e-151, 10, 2, 1e-10, "1.999E-151", "three-digit exponent in the width, 3 decimals"},
    {-1e308, 11, 3, 0, "-1.000E+308", "negative: 11 wide with 3 mantissa decimals"},
    {9.96e99, 7, 2, 1e200, " 1E+100", "9.96E+99 too wide; 1 decimal rounds to 10.0, so 1E+100"},
    {2.5e-300, 6, 2, 1e-10, "3E-300", "the mantissa rounds half away from zero too"},
    {1e20, 10, 2, 0, "1.0000E+20", "fixed 23 wide; mantissa 10-4-2 = 4 decimals"},
    {123456, 3, 0, 0, "***", "neither fixed nor exponent (5 characters at least) fits"},
    {kSysmis, 6, 2, 0, "     .", "sysmis: '.' in the last position"},
    {-0.0001, 6, 3, 0, " 0.000", "rounds to zero: no minus sign"},
    {-0.0004, 5, 3, 0, "0.000", "-0.000 would fit only with the sign; the sign goes"},
    {9.9996, 5, 3, 0, "10.00", "rounds up to 10.000 (6 wide), so 2 decimals"},
    {99999.5, 5, 0, 0, "1E+05", "rounds to 100000 (6 wide): exponent with no decimals"},
    {-1234.5678, 8, 2, 0, "-1234.57", "fits exactly"},
    {-1234.5678, 7, 2, 0, "-1234.6", "one decimal fewer, rounded again"},
    {0.6, 1, 1, 0, "1", "0.6 and .6 too wide; no decimals: 1 without a point"},
    {42.0, 4, 0, 0, "  42", "no decimals: no point"},
    {0.0, 5, 2, 0.01, " 0.00", "zero is not below the limit"},
    {123.456, 10, 3, 0, "   123.456", "right-justified"},
};

// Halves round away from zero, judged on the decimal digits users see (the shortest text that
// reads back as the value), not on the binary value as printf does.
const EncdccCase kRoundingCases[] = {
    {2.5, 3, 0, 0, "  3", "printf gives 2 (half to even)"},
    {-2.5, 3, 0, 0, " -3", "away from zero on the negative side"},
    {0.5, 1, 0, 0, "1", "printf gives 0"},
    {-0.5, 2, 0, 0, "-1", "printf gives -0"},
    {9.5, 2, 0, 0, "10", "the carry makes a new digit"},
    {0.125, 5, 2, 0, " 0.13", "exact in binary; printf gives 0.12"},
    {2.675, 5, 2, 0, " 2.68", "binary 2.67499999...; users see 2.675"},
    {1.005, 4, 2, 0, "1.01", "binary 1.00499999...; users see 1.005"},
    {2.4999999999999996, 1, 0, 0, "2", "the double below 2.5 is shown as 2.4999999999999996"},
    {-0.4, 2, 0, 0, " 0", "rounds to zero: no minus sign"},
    {99.95, 5, 1, 0, "100.0", "carry through the point"},
};

TEST(Encdcc, RoundsHalfAwayFromZero) {
  for (const auto& c : kRoundingCases) {
    // The line is exactly as wide as the field, so the whole buffer is the edited number.
    std::vector<char> line(c.width, '#');
    ENCDCC(c.value, line, 1, c.width, c.decimals, c.limit);
    EXPECT_EQ(asText(line), c.text) << c.value << ": " << c.why;
  }
}

TEST(Encdcc, TableOfCases) {
  for (const auto& c : kEncdccCases) {
    // Four spare places and a start at 3 leave two marks on each side of the field; both pairs
    // must survive.
    std::vector<char> line(c.width + 4, '#');
    ENCDCC(c.value, line, 3, c.width, c.decimals, c.limit);
    EXPECT_EQ(asText(line), "##" + std::string(c.text) + "##") << c.why;
  }
}

TEST(Encdcc, UsesTheLocaleDecimalPoint) {
  // The decimal point is global state. It is put back right after the call, before the check,
  // because other tests expect a full stop.
  CMNLOC.cells[0] = ',';
  std::vector<char> line(6, ' ');
  ENCDCC(2.5, line, 1, 6, 2, 0);
  CMNLOC.cells[0] = '.';
  EXPECT_EQ(asText(line), "  2,50");
}

TEST(Encdcc, FieldOutsideTheTextIsCutAndNoted) {
  clearInternalNotes();
  std::vector<char> line(4, ' ');
  // The field covers 3 to 7 but the text ends at 4, so only its first two characters, a blank and
  // the 1, are written.
  ENCDCC(12.5, line, 3, 5, 1, 0);  // "12.5" right-justified in 5: " 12.5" at 3..7
  EXPECT_EQ(asText(line), "   1");
  EXPECT_EQ(internalNotes().size(), 1u);
}

TEST(Encdrc, SysmisOfFourBytes) {
  std::vector<char> line(6, ' ');
  // Single precision has its own system-missing constant, and it must be recognised as such
  // instead of being edited as a number.
  ENCDRC(kSysmis4, line, 1, 6, 4, 0);
  EXPECT_EQ(asText(line), "     .");
  ENCDRC(0.03126f, line, 1, 6, 4, 0);  // 0.0313 is 6 wide
  EXPECT_EQ(asText(line), "0.0313");
}

TEST(IntegerEditors, FitsAndOverflows) {
  std::vector<char> line(5, ' ');
  // Starts at -1 so that both results, 0 for a fit and 1 for an overflow, must really be set. On
  // overflow the field is filled with asterisks, since a cut number would look like a valid one.
  int32_t status = -1;
  ENCDIC(123, line, 1, 5, status);
  EXPECT_EQ(asText(line), "  123");
  EXPECT_EQ(status, 0);
  ENCDIC(123456, line, 1, 5, status);
  EXPECT_EQ(asText(line), "*****");
  EXPECT_EQ(status, 1);

  std::vector<char> l2(8, '.');
  int32_t length = 0;
  // Writes from position 2 and uses only the places the number needs; the dots around it stay, and
  // the length counts the minus sign.
  ENCODL(-42, l2, 2, length);
  EXPECT_EQ(asText(l2), ".-42....");
  EXPECT_EQ(length, 3);

  std::vector<char> f10(10, '#');
  int32_t digits = 0;
  // Left-justifies and, unlike ENCODL, blanks the rest of the text.
  ENCDLC(7, f10, digits);
  EXPECT_EQ(asText(f10), "7         ");
  EXPECT_EQ(digits, 1);

  std::vector<char> t8(8, '#');
  // Right-justifies over the full length of the text, so the width comes from the buffer itself.
  ENCDIN(12, t8);
  EXPECT_EQ(asText(t8), "      12");
}

struct GconvrCase {
  double x;
  int32_t w;
  const char* text;
  const char* why;
};

// The digits wanted are the fewest that read back as the same single-precision value. Plain
// notation wins where it fits, even if the exponent form is shorter; otherwise the exponent form
// or fewer digits are used. Zeros left at the end by rounding are dropped: 0.099999994 rounded to
// six digits is .100000 and prints as .1.
const GconvrCase kGconvrCases[] = {
    {0.5, 7, "     .5", "one digit reads back; leading 0 dropped"},
    {100, 7, "    100", "integer"},
    {1234567, 7, "1234567", "exactly fills"},
    {12345678, 7, "1.235E7", "8 digits needed; with 4 digits the exponent form is 7 wide"},
    {0.1, 7, "     .1", "0.1 at single precision reads back from one digit"},
    {1e-5, 7, " .00001", "plain where it fits, though 1E-5 is shorter"},
    {1e-6, 6, "  1E-6", ".000001 is 7 wide: the compact exponent form"},
    {1000, 7, "   1000", "plain where it fits, not 1E3 (axis labels)"},
    {1000, 3, "1E3", "1000 is 4 wide: exponent form"},
    {2e7, 7, "    2E7", "20000000 is 8 wide"},
    {-1.5e9, 7, " -1.5E9", "-1500000000 is 11 wide"},
    {0.000123, 7, ".000123", "plain and exponent (1.23E-4) both 7 wide: plain wins"},
    {-2.5, 7, "   -2.5", "negative"},
    {-0.26, 3, "-.3", "-.26 is 4 wide: one digit"},
    {kSysmis, 7, "      .", "sysmis"},
    {1e30, 3, "***", "1E30 is 4 wide at least"},
    {0.0, 7, "      0", "zero"},
    {3.14159265, 7, "3.14159", "float pi needs 8 digits (3.1415927): as many as fit, 6"},
    {1.0 / 3.0, 7, ".333333", "float 1/3 needs 8 digits: 6 fit after the point is moved"},
    {0.099999994, 7, "     .1", "float below .1 needs 8 digits; 6 round up to .1, not .100000"},
    {-0.29999998, 7, "    -.3", "negative, rounded up to one digit"},
    {1.99999988, 7, "      2", "rounded up to a whole number: no point left"},
};

TEST(Gconvr, TableOfCases) {
  for (const auto& c : kGconvrCases) {
    // The text is two places longer than the width, and those two must stay untouched.
    std::vector<char> text(c.w + 2, '#');
    GCONVR(c.x, c.w, text);
    EXPECT_EQ(asText(text), std::string(c.text) + "##") << c.why;
  }
}

TEST(Obocv, EditsByPrintFormat) {
  std::vector<char> t(10, '#');
  // The return value is the number of characters edited, which here is the width asked for.
  EXPECT_EQ(OBOCV(3.14159, 5, 8, 2, t), 8);
  EXPECT_EQ(asText(t), "    3.14##");

  Cell8 s[2];
  // Sixteen characters span both cells. An A format of 10 takes eight from s[0] and two from s[1],
  // so a caller editing a long string needs its cells to be adjacent.
  std::memcpy(s, "ABCDEFGHIJKLMNOP", 16);
  std::fill(t.begin(), t.end(), '#');
  EXPECT_EQ(OBOCV(s[0], 1, 10, 0, t), 10);  // a long string runs into the next cell
  EXPECT_EQ(asText(t), "ABCDEFGHIJ");

  Cell8 v{};
  v.d = -2.26;
  std::fill(t.begin(), t.end(), '#');
  // This form takes type, width and decimals packed in one number, here 329217.
  EXPECT_EQ(OBOCV(v, 5 * 65536 + 6 * 256 + 1, t), 6);  // F6.1
  EXPECT_EQ(asText(t), "  -2.3####");

  v.d = kSysmis;
  EXPECT_EQ(OBOCV(v, 5, 4, 0, t), 4);
  EXPECT_EQ(asText(t).substr(0, 4), "   .");
}

TEST(Obocv, RefusesWhatItCannotEdit) {
  // The same text goes through all four refusals, so the final check shows that none of them wrote
  // to it.
  std::vector<char> t(4, '#');
  EXPECT_EQ(OBOCV(1.0, 2, 4, 0, t), 0);  // unknown type
  EXPECT_EQ(OBOCV(1.0, 5, 0, 0, t), 0);  // no width
  EXPECT_EQ(OBOCV(1.0, 5, 5, 0, t), 0);  // wider than the text
  EXPECT_EQ(OBOCV(1.0, 1, 4, 0, t), 0);  // a number has no A form
  EXPECT_EQ(asText(t), "####");
}

TEST(Fstdgt, FirstDigitAsPrinted) {
  // The sign and leading zeros are skipped. The result 0 stands both for the value zero and for
  // system-missing, so a caller cannot tell them apart by it.
  EXPECT_EQ(FSTDGT(1.5), 1);
  EXPECT_EQ(FSTDGT(0.07), 7);
  EXPECT_EQ(FSTDGT(0.0), 0);
  EXPECT_EQ(FSTDGT(-250), 2);
  EXPECT_EQ(FSTDGT(9.99999999), 1);  // prints as 10
  EXPECT_EQ(FSTDGT(kSysmis), 0);
}

TEST(CharServices, MovesFillsAndScans) {
  std::string s = "ABCDEFGH";
  std::vector<char> d(6, '.');
  // The arguments are source, its start, target, its start and the count: three characters from
  // position 3 go to position 2.
  CHMVCC(s, 3, d, 2, 3);
  EXPECT_EQ(asText(d), ".CDE..");

  std::vector<char> o = {'1', '2', '3', '4', '5', '6'};
  // The move must act as if the source were read completely first. Copying one by one from the
  // left would read characters already replaced and give 121212.
  CHMVNN(std::string_view(o.data(), o.size()), 1, o, 3, 4);  // overlapping move right
  EXPECT_EQ(asText(o), "121234");

  clearInternalNotes();
  int32_t moved = -1;
  std::vector<char> d2(4, '.');
  CHMVNC(s, 7, d2, 1, 4, moved);  // only GH remain in the source
  EXPECT_EQ(moved, 2);
  EXPECT_EQ(asText(d2), "GH..");
  EXPECT_FALSE(internalNotes().empty());

  std::vector<char> b = {'a', 'b', 'c', 'd'};
  CHBLKC(b, 2, 2);
  EXPECT_EQ(asText(b), "a  d");
  // The fill character is given as its code; 45 is the minus sign in ASCII.
  CHNFLC(b, 1, 4, 45);
  EXPECT_EQ(asText(b), "----");
  CHNSTC(b, 3, 'X');
  EXPECT_EQ(ICNUMC(std::string_view(b.data(), 4), 3), 'X');
  // Codes are returned unsigned: the byte 0xff gives 255, not -1.
  EXPECT_EQ(ICNUMN("\xff", 1), 255);
}

TEST(CharServices, UsedWidths) {
  // The result is a width counted from the start position, not the position of the last used
  // character. An empty range, with the end before the start, gives 0.
  EXPECT_EQ(ICHWDC("  AB  ", 2, 6, ' '), 3);  // last non-blank at 4: 4 - 2 + 1
  EXPECT_EQ(ICHWDC("      ", 1, 6, ' '), 0);
  EXPECT_EQ(ICHWDC("AB", 2, 1, ' '), 0);
  EXPECT_EQ(ICHWDN("AB  ", 4, ' '), 2);
  EXPECT_EQ(ICHWDN("----", 4, '-'), 0);
  // LTRMC returns the position of the first non-blank, so 0 is free to mean that the text is all
  // blank.
  EXPECT_EQ(LTRMC("  AB ", 5), 3);
  EXPECT_EQ(LTRMC("     ", 5), 0);
}

TEST(CharServices, Justifying) {
  // RMLBLK shifts within the same buffer and refills the right end with blanks.
  std::vector<char> t = {' ', ' ', 'A', 'B', ' '};
  RMLBLK(t, 5);
  EXPECT_EQ(asText(t), "AB   ");

  std::vector<char> f(5, '#');
  // Blanks at the end of the source are not part of the text to be justified: AB moves to the
  // right edge without them.
  CHMRCC("AB  ", f, 5);
  EXPECT_EQ(asText(f), "   AB");

  std::vector<char> u = {'A', 'b', 'Z', '1', 'Q'};
  // Only the first four characters are converted, so the Q in fifth place keeps its case; the
  // digit is unaffected.
  CHLWRC(u, 4);
  EXPECT_EQ(asText(u), "abz1Q");
}

TEST(CharServices, StorageMoves) {
  std::vector<char> storage(8, '#');
  // Places before position 3 are kept, while everything after the stored text up to the end of the
  // storage is blanked.
  CHFTN("XYZ", 3, storage, 3);
  EXPECT_EQ(asText(storage), "##XYZ   ");
  std::vector<char> text(5, '#');
  // Reads the three characters back from position 3 and pads the longer target with blanks.
  CHSTRN(std::string_view(storage.data(), storage.size()), 3, 3, text);
  EXPECT_EQ(asText(text), "XYZ  ");
}

TEST(CharServices, OutOfRangeFieldIsCutAndNoted) {
  clearInternalNotes();
  std::vector<char> b = {'a', 'b', 'c', 'd'};
  // The field would reach position 7; places 3 and 4 are still blanked and the cut leaves one
  // note.
  CHBLKC(b, 3, 5);
  EXPECT_EQ(asText(b), "ab  ");
  EXPECT_EQ(internalNotes().size(), 1u);
  CHBLKC(b, 0, 0);  // nothing to do is not a misuse
  EXPECT_EQ(internalNotes().size(), 1u);
}

}  // namespace
}  // namespace host
