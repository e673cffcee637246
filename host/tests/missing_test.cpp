// QLMISS, the missing-value test of a case's variables in a data pass: the quick path for
// numeric variables without user-missing values must answer as the full test does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dict.h"

namespace {

using host::Cell8;
using host::kSysmis;

// Tests whether a case counts as missing over a list of its variables, against a small dictionary
// built afresh for every test in the global active file. number() and text() make the cells of a
// row, and numeric() makes the variables that SetUp adds. Variables are known by their 1-based
// place in the dictionary, and a row holds variable k in slot k - 1. QLMISS is called with
// user-missing values counted and with them included as valid, and its answer is compared with the
// expected one and with the single-value test QAMISS.
Cell8 number(double x) {
  Cell8 c{};
  c.d = x;
  return c;
}

// Goes through setStringCell, as the missing value of ANSWER does, so equal texts give equal
// cells.
Cell8 text(const char* s) {
  Cell8 c{};
  host::setStringCell(c, s);
  return c;
}

// By default the variable has no user-missing values; the width is left as Variable sets it.
host::Variable numeric(const std::string& name, host::MissingSpec missing = {}) {
  host::Variable v;
  v.name = name;
  v.missing = missing;
  return v;
}

class MissingTest : public ::testing::Test {
 protected:
  // The order of the add calls fixes the numbers 1 to 5 that the tests use, so a new variable
  // belongs at the end.
  void SetUp() override {
    host::activeFile().reset();
    host::Dictionary& d = host::activeFile().dict;
    d.add(numeric("PLAIN"));  // 1: no user-missing values
    host::MissingSpec discrete;
    discrete.kind = 1;
    discrete.v[0] = 9;
    d.add(numeric("CODED", discrete));  // 2: 9 is missing
    host::MissingSpec range;
    // Kind -2 marks a range with its ends in v[0] and v[1], both ends included; a positive kind
    // marks discrete values.
    range.kind = -2;
    range.v[0] = 90;
    range.v[1] = 99;
    d.add(numeric("RANGE", range));  // 3: 90 thru 99
    host::Variable name;
    name.name = "NAME";  // 4: a string without missing values
    name.width = 4;
    d.add(name);
    host::Variable answer = name;
    answer.name = "ANSWER";  // 5: a string with "NA" missing
    answer.missing.kind = 1;
    host::setStringCell(answer.missing.s[0], "NA");
    d.add(answer);
  }
  void TearDown() override { host::activeFile().reset(); }
  host::WorkArea& wa_ = host::theWorkArea();
};

TEST_F(MissingTest, OneVariableListsAnswerAsTheValueTest) {
  struct Case {
    int32_t variable;
    Cell8 value;
    // excluded is the answer when user-missing values count as missing. included is the answer
    // when they are taken as valid, so that only the system-missing value of a numeric variable is
    // left.
    bool excluded, included;  // with include false / true
  };
  const Case cases[] = {
      {1, number(kSysmis), true, true},   {1, number(0), false, false},
      {1, number(9), false, false},       {2, number(9), true, false},
      {2, number(kSysmis), true, true},   {2, number(9.5), false, false},
      {3, number(90), true, false},       {3, number(99), true, false},
      {3, number(99.01), false, false},   {3, number(kSysmis), true, true},
      {4, number(kSysmis), false, false},  // the bytes of sysmis in a string are just text
      {4, text("NA"), false, false},      {5, text("NA"), true, false},
      {5, text("NB"), false, false},
  };
  Cell8 row[5];
  for (const Case& c : cases) {
    SCOPED_TRACE("variable " + std::to_string(c.variable));
    // The other slots get an ordinary number, so the answer can come only from the listed
    // variable.
    for (Cell8& slot : row) slot = number(1);
    row[c.variable - 1] = c.value;
    const int32_t list[] = {c.variable};
    EXPECT_EQ(host::QLMISS(row, 1, list, false, wa_), c.excluded);
    EXPECT_EQ(host::QLMISS(row, 1, list, true, wa_), c.included);
    EXPECT_EQ(host::QAMISS(c.value, c.variable, false, wa_), c.excluded);
  }
}

TEST_F(MissingTest, AnyListedVariableMakesTheCaseMissing) {
  Cell8 row[5] = {number(1), number(2), number(3), text("AB"), text("OK")};
  const int32_t all[] = {1, 2, 3, 4, 5};
  EXPECT_FALSE(host::QLMISS(row, 5, all, false, wa_));
  // 95 lies within 90 thru 99, so variable 3 alone makes the case missing, and only while
  // user-missing values count.
  row[2] = number(95);
  EXPECT_TRUE(host::QLMISS(row, 5, all, false, wa_));
  EXPECT_FALSE(host::QLMISS(row, 5, all, true, wa_));
  const int32_t others[] = {1, 2, 4, 5};
  EXPECT_FALSE(host::QLMISS(row, 4, others, false, wa_));
  EXPECT_FALSE(host::QLMISS(row, 0, all, false, wa_));
  // Entries naming no variable are passed over.
  const int32_t outside[] = {0, 6, -3, 3};
  EXPECT_FALSE(host::QLMISS(row, 3, outside, false, wa_));
  EXPECT_TRUE(host::QLMISS(row, 4, outside, false, wa_));
  // A case held as doubles.
  const double numbers[3] = {1, kSysmis, 3};
  const int32_t first[] = {1, 2};
  EXPECT_TRUE(host::QLMISS(numbers, 2, first, true, wa_));
  EXPECT_FALSE(host::QLMISS(numbers, 1, first, true, wa_));
}

// The first call is made before the change, so anything remembered about variable 1 from that call
// would show up as a wrong answer in the next.
TEST_F(MissingTest, ChangedMissingValuesTakeEffectAtOnce) {
  Cell8 row[5] = {number(7), number(2), number(3), text("AB"), text("OK")};
  const int32_t plain[] = {1};
  EXPECT_FALSE(host::QLMISS(row, 1, plain, false, wa_));
  host::Variable& v = host::activeFile().dict.at(1);
  v.missing.kind = 1;
  v.missing.v[0] = 7;
  EXPECT_TRUE(host::QLMISS(row, 1, plain, false, wa_));
  v.missing.kind = 0;
  EXPECT_FALSE(host::QLMISS(row, 1, plain, false, wa_));
  // This removes the variable that v refers to, so v must not be used after it.
  host::activeFile().dict.truncate(0);  // no variables: nothing to be missing
  EXPECT_FALSE(host::QLMISS(row, 1, plain, false, wa_));
}

}  // namespace
