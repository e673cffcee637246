// The CSV reader's number parser against std::from_chars, which rounds exactly: the same bits
// for every decimal form a data file holds, its quick path for short plain decimals and the
// general path for the rest alike, whether a field is read alone or as the line is split.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <iterator>
#include <string>

#include "csv/csv_fields.h"
#include "host/activefile.h"
#include "host/blocks.h"

namespace {

using velk::csv::parseNumber;

// What the parser must give: from_chars over the text, a leading '+' aside.
bool reference(std::string s, double& x) {
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), x);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

void expectSame(const std::string& text) {
  double want = 0, got = 0;
  const bool ok = reference(text, want);
  ASSERT_EQ(parseNumber(text, got), ok) << text;
  if (ok) {
    ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << text;
  }
}

TEST(CsvNumbers, EdgeFormsAgreeWithFromChars) {
  for (const char* text :
       {"0", "-0", "0.0", "-0.000", "5.", ".5", "-.5", "+7.25", "1", "-1", "9007199254740992",
        "9007199254740993", "0.1", "0.3", "123456789.123456", "0.0000000000000000000001",
        "0.00000000000000000000001", "1234567890123456789", "12345678901234567890", "1e5",
        "2.5E-3", "-", ".", "+", "1.2.3", "12a", "--1", "inf", "-nan", "0x10", "1,5", " 1",
        "00000000000000000001.5", "4503599627370497.5", "179769313486231570000000000000000"})
    expectSame(text);
}

TEST(CsvNumbers, RandomDecimalsAgreeWithFromChars) {
  // Up to 24 digits with the point anywhere, so that the quick path's limits (2^53, 19
  // digits, 22 decimals) are crossed from both sides.
  std::mt19937_64 random(17);
  for (int i = 0; i < 300000; ++i) {
    const int digits = 1 + int(random() % 24);
    std::string text = random() % 3 == 0 ? "-" : "";
    const int point = int(random() % (digits + 2)) - 1;  // -1: no point
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += char('0' + random() % 10);
    }
    if (point == digits) text += '.';
    expectSame(text);
  }
}

TEST(CsvNumbers, RowsOfMixedFieldsReadAsFieldByField) {
  // parseRow reads a plain number as it splits the line; every other form (blanks around it,
  // exponents, long mantissas, NA, empty) must still come out as the field parser gives it.
  const char* forms[] = {"12.5", "-0.25", " 3 ", "7 ", "1e3", "", "NA", "-0", "123456789012345678901",
                         "0.000000000000000000000001", ".5", "5.", "9007199254740993", "\t4.5"};
  velk::csv::RowShape shape;
  for (int c = 0; c < 5; ++c) {
    shape.names.push_back("V" + std::to_string(c));
    shape.stringIndex.push_back(-1);
  }
  std::mt19937_64 random(23);
  velk::csv::RowScratch scratch;
  for (int i = 0; i < 20000; ++i) {
    std::string line, fields[5];
    for (int c = 0; c < 5; ++c) {
      fields[c] = forms[random() % std::size(forms)];
      line += (c ? "," : "") + fields[c];
    }
    host::Cell8 row[5];
    std::string error;
    ASSERT_TRUE(velk::csv::parseRow(line, shape, row, nullptr, scratch, error)) << line << ": " << error;
    for (int c = 0; c < 5; ++c) {
      const std::string_view f = velk::csv::trim(fields[c]);
      double want = host::kSysmis;
      if (!velk::csv::isMissingText(f)) {
        ASSERT_TRUE(reference(std::string(f), want)) << f;
        want = host::normaliseNumber(want);
      }
      ASSERT_EQ(std::bit_cast<uint64_t>(row[c].d), std::bit_cast<uint64_t>(want)) << line << " column " << c;
    }
  }
}

}  // namespace
