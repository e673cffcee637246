// Expressions: values worked by hand, missing propagation, domain errors, and compile errors
// with the column they point at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/expr.h"

namespace {

using host::Cell8;
using host::kSysmis;

// Compiles expression texts against small dictionaries and checks either the number that evaluate
// returns or the message and column left by a refused compile. In the fixture, SetUp fills the
// dictionary and the slot vector in step, and eval takes a text through compile and then evaluate
// over those slots. Tests of refused texts call compile themselves, because eval counts a null
// result as a test failure. The string test stands outside the fixture and lays out its own slots,
// as one of its variables spans two.
constexpr double M = kSysmis;

class ExprTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each call adds one variable and one slot, so variable k reads slots[k - 1]. That holds only
    // while widths stay at 8 or less; a wider string would need more slots than this pushes.
    auto add = [&](const char* name, int32_t width, double value) {
      host::Variable v;
      v.name = name;
      v.width = width;
      if (std::string(name) == "U") {  // 9 is its user-missing value
        // U's slot also holds 9, so U is missing without being system-missing: MISSING(U) is 1,
        // SYSMIS(U) is 0, and U + 1 gives M.
        v.missing.kind = 1;
        v.missing.v[0] = 9;
      }
      dict.add(v);
      Cell8 c{};
      // A width above 0 makes the variable a string, and the value argument is then ignored.
      if (width > 0)
        host::setStringCell(c, "text");
      else
        c.d = value;
      slots.push_back(c);
    };
    add("X", 0, 2);      // 1
    add("Y", 0, 3);      // 2
    add("M", 0, M);      // 3: system-missing
    add("U", 0, 9);      // 4: user-missing
    add("S", 4, 0);      // 5: a string
    add("AGE.2", 0, 40); // 6: a name with a dot
  }
  // A text that fails to compile is recorded as a failure and yields -12345, a value no case
  // expects, so the remaining cases still run.
  double eval(const std::string& text) {
    std::string error;
    int32_t column = 0;
    auto e = host::Expression::compile(text, dict, error, column);
    if (!e) {
      ADD_FAILURE() << text << ": " << error << " at column " << column;
      return -12345.0;
    }
    return e->evaluate(slots.data());
  }
  host::Dictionary dict;
  std::vector<Cell8> slots;
};

TEST_F(ExprTest, ValuesWorkedByHand) {
  struct Case {
    const char* text;
    double value;
  };
  // Grouping shows in the values: 2**3**2 is 2**9 = 512, -2**2 is -(2**2) = -4, and NOT 1 = 2
  // negates the whole comparison. MOD takes the sign of its first argument and RND sends halves
  // away from zero. A result beyond 1E300 in size is missing even where a double could hold it, so
  // 10**301 gives M while 1E300 + 0 is kept.
  const Case cases[] = {
      // precedence and grouping
      {"1+2*3", 7}, {"(1+2)*3", 9}, {"10-4-3", 3}, {"2*3/4", 1.5}, {"2**3**2", 512},
      {"-2**2", -4}, {"2**-1", 0.5}, {"-X", -2}, {"X - -Y", 5}, {"+X", 2}, {"x*y", 6},
      {"1E2 + .5", 100.5}, {"AGE.2 / 8", 5}, {"1 + 2 < 4", 1}, {"NOT 1 = 2", 1},
      // relations, both spellings
      {"X < Y", 1}, {"X LT Y", 1}, {"X > Y", 0}, {"X GT Y", 0}, {"X <= 2", 1}, {"X LE 1", 0},
      {"Y >= 3", 1}, {"Y GE 4", 0}, {"X = 2", 1}, {"X EQ 3", 0}, {"X ~= Y", 1}, {"X <> X", 0},
      {"X NE 2", 0},
      // logic, both spellings
      {"X > 1 & Y > 2", 1}, {"X > 1 AND Y > 5", 0}, {"X > 5 | Y > 2", 1}, {"X > 5 OR Y > 5", 0},
      {"NOT 0", 1}, {"~ X", 0}, {"NOT NOT 7", 1},
      // functions
      {"SQRT(16)", 4}, {"ABS(-2.5)", 2.5}, {"LG10(1000)", 3}, {"LN(1)", 0}, {"EXP(0)", 1},
      {"MIN(3, X, Y)", 2}, {"MAX(X, Y, 1)", 3}, {"MIN(5)", 5}, {"MOD(7, 3)", 1},
      {"MOD(-7, 3)", -1}, {"MOD(7.5, 2)", 1.5}, {"RND(2.5)", 3}, {"RND(-2.5)", -3},
      {"RND(2.4)", 2}, {"TRUNC(-2.7)", -2}, {"TRUNC(2.7)", 2},
      {"MISSING(M)", 1}, {"MISSING(U)", 1}, {"MISSING(X)", 0}, {"SYSMIS(M)", 1}, {"SYSMIS(U)", 0},
      {"SYSMIS(X)", 0}, {"SYSMIS(U + 1)", 1}, {"MISSING(1/0)", 1},
      // missing operands
      {"M + 1", M}, {"U + 1", M}, {"-M", M}, {"M * 0", M}, {"M = M", M}, {"X < M", M},
      {"NOT M", M}, {"MIN(X, M)", M}, {"LN(M)", M},
      // AND and OR decided by one known operand
      {"0 AND M", 0}, {"M AND 0", 0}, {"1 AND M", M}, {"1 OR M", 1}, {"M OR 1", 1}, {"0 OR M", M},
      // domain errors and overflow
      {"1/0", M}, {"X/(Y-3)", M}, {"LN(0)", M}, {"LN(-1)", M}, {"LG10(0)", M}, {"SQRT(-1)", M},
      {"MOD(1, 0)", M}, {"(-8)**(1/3)", M}, {"0**-1", M}, {"10**301", M}, {"EXP(1000)", M},
      {"1E300 * 10", M}, {"1E300 + 0", 1e300}, {"-1E300 - 1E290", M},
  };
  for (const Case& c : cases) {
    double got = eval(c.text);
    // A missing result must be exactly kSysmis. Other values get a tolerance of 1e-12 that grows
    // with their size once they exceed 1.
    if (c.value == M)
      EXPECT_EQ(got, M) << c.text;
    else
      EXPECT_NEAR(got, c.value, 1e-12 * std::max(1.0, std::fabs(c.value))) << c.text;
  }
  EXPECT_NEAR(eval("LN(EXP(1))"), 1.0, 1e-15);
  EXPECT_NEAR(eval("SQRT(2)"), 1.4142135623730951, 1e-15);
}

TEST_F(ExprTest, NegativeZeroBecomesZero) {
  double z = eval("-0");
  EXPECT_EQ(z, 0.0);
  // -0.0 compares equal to 0.0, so only the sign bit can tell them apart.
  EXPECT_FALSE(std::signbit(z));
}

TEST_F(ExprTest, DeepExpressionsEvaluate) {
  std::string text = "1";
  for (int k = 0; k < 100; ++k) text = "(" + text + "+1)";
  EXPECT_EQ(eval(text), 101.0);
  // Here every left operand waits for the bracket to its right, so an evaluation from left to
  // right holds about 100 values at once; the first form adds as it goes.
  std::string right = "1";
  for (int k = 0; k < 100; ++k) right = "1+(" + right + ")";
  EXPECT_EQ(eval(right), 101.0);  // the stack grows past its small size
}

TEST_F(ExprTest, CompileErrorsNameThePlace) {
  struct Case {
    const char* text;
    int32_t column;
    const char* says;  // part of the message
  };
  // Columns count from 1. A text that ends too soon points one past its last character, so "1 +"
  // gives 4, while a wrong number of arguments points at the function's name.
  const Case cases[] = {
      {"", 1, "expected"},
      {"1 +", 4, "ends"},
      {"X + NOPE", 5, "NOPE is not a variable"},
      {"S + 1", 1, "string"},
      {"(1 + 2", 7, "')'"},
      {"LN(1, 2)", 1, "LN takes 1 argument"},
      {"MOD(1)", 1, "MOD takes 2 arguments"},
      {"MIN()", 1, "at least 1"},
      {"1 2", 3, "operator"},
      {"1 ? 2", 3, "'?'"},
      {"FOO(1)", 1, "neither a function nor a variable"},
      {"1E400", 1, "outside"},
      {"X AND", 6, "ends"},
      {"X + AND", 5, "AND"},
      {"ABCDEFGHIJ + 1", 1, "ABCDEFGHIJ cut to 8, ABCDEFGH, is not a variable either."},
      {"X * (Y", 7, "')'"},
      {"MAX(X Y)", 7, "','"},
  };
  for (const Case& c : cases) {
    std::string error;
    int32_t column = 0;
    auto e = host::Expression::compile(c.text, dict, error, column);
    EXPECT_EQ(e, nullptr) << c.text;
    EXPECT_EQ(column, c.column) << c.text << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
  }
}

// Each form of nesting, far too deep for any real expression, is refused with a message instead
// of running the compiler out of stack.
TEST_F(ExprTest, HostileNestingIsRefusedNotACrash) {
  const int n = 20000;  // enough to overflow the stack of an unguarded compiler
  // Brackets, signs, NOT, powers and calls are each tried alone, so a depth check left out of one
  // of them shows up here.
  const std::string cases[] = {
      std::string(n, '(') + "1" + std::string(n, ')'),
      std::string(n, '-') + "1",
      std::string(n, '+') + "1",
      [&] {
        std::string t;
        for (int k = 0; k < n; ++k) t += "NOT ";
        return t + "1";
      }(),
      [&] {
        // Powers group to the right, so 2**2**2 nests as 2**(2**2) without a single bracket.
        std::string t = "2";
        for (int k = 0; k < n; ++k) t += "**2";
        return t;
      }(),
      [&] {
        std::string t;
        for (int k = 0; k < n; ++k) t += "ABS(";
        return t + "1" + std::string(n, ')');
      }(),
  };
  for (const std::string& text : cases) {
    std::string error;
    int32_t column = 0;
    // Only the start of the text is printed, since these run to as many as 100001 characters.
    EXPECT_EQ(host::Expression::compile(text, dict, error, column), nullptr) << text.substr(0, 8);
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
    // The outer levels are accepted, so the refusal has to point past the first character.
    EXPECT_GT(column, 1);
  }
  // A long flat expression is no nesting at all.
  std::string flat = "1";
  // Addition groups to the left, so length alone must not count as depth: 1 plus 20000 ones is
  // 20001.
  for (int k = 0; k < n; ++k) flat += "+1";
  EXPECT_EQ(eval(flat), n + 1.0);
}

}  // namespace

// String comparisons: a string variable with a quoted value or another string, by bytes, the
// shorter padded with blanks; a user-missing string value makes the comparison missing.
TEST(ExprStrings, ComparisonsPadWithBlanks) {
  host::Dictionary dict;
  // Returns the variable's position counted from 1, which is also that of its first slot.
  auto addString = [&](const char* name, int32_t width) {
    host::Variable v;
    v.name = name;
    v.width = width;
    if (std::string(name) == "UM") {  // "none" is its user-missing value
      v.missing.kind = 1;
      host::setStringCell(v.missing.s[0], "none");
    }
    return dict.add(v);
  };
  const int32_t cell = addString("CELL", 12);  // two slots
  const int32_t shortName = addString("SHORT", 3);
  const int32_t um = addString("UM", 4);
  // CELL takes slots 1 and 2, which puts SHORT at 3 and UM at 4.
  std::vector<Cell8> slots(static_cast<size_t>(dict.size()));
  std::string cellText = "squamous cel";
  // The copy runs on from the first slot into the second: "squamous" fills one and " cel" begins
  // the next.
  std::memcpy(slots[cell - 1].c, cellText.data(), 12);
  host::setStringCell(slots[shortName - 1], "ab");
  host::setStringCell(slots[um - 1], "none");
  // A missing comparison behaves like any missing operand: UM = 'none' OR SHORT = 'ab' is M OR 1,
  // hence 1. UM = 'x' is missing too, although the texts differ, because UM's own value is the
  // missing one.
  const std::pair<const char*, double> cases[] = {
      {"CELL = 'squamous cel'", 1},
      {"cell = 'squamous cel   '", 1},  // blanks after the value do not count
      {"CELL = 'squamous'", 0},
      {"CELL = 'SQUAMOUS CEL'", 0},  // case counts
      {"CELL > 'squamous'", 1},
      {"CELL < 't'", 1},
      {"CELL <= 'squamous cel'", 1},
      {"CELL >= 'squamous cem'", 0},
      {"CELL ~= 'x'", 1},
      {"CELL <> 'squamous cel'", 0},
      {"CELL NE 'x' AND SHORT EQ 'ab'", 1},
      {"SHORT = 'ab '", 1},
      {"'ab' = SHORT", 1},
      {"SHORT = CELL", 0},
      {"SHORT < CELL", 1},  // "ab " before "squamous cel"
      {"'it''s' = 'it''s'", 1},
      {"\"a\"\"b\" = 'a\"b'", 1},
      {"NOT (SHORT = 'ab')", 0},
      {"(SHORT = 'ab') + (CELL = 'x') * 2", 1},
      {"UM = 'none'", M},  // user-missing
      {"UM = 'none' OR SHORT = 'ab'", 1},
      {"MISSING(UM = 'x')", 1},
  };
  for (const auto& [text, want] : cases) {
    std::string error;
    int32_t column = 0;
    auto e = host::Expression::compile(text, dict, error, column);
    // Stops the test here, as the next line dereferences the result.
    ASSERT_NE(e, nullptr) << text << ": " << error;
    EXPECT_EQ(e->evaluate(slots.data()), want) << text;
  }
  // Faults name what is wrong and where.
  const std::tuple<const char*, int32_t, const char*> faults[] = {
      {"SHORT + 1", 1, "SHORT is a string variable"},
      {"1 + SHORT", 5, "SHORT is a string variable"},
      {"SHORT = 1", 9, "A string cannot be compared with a number."},
      {"1 = SHORT", 5, "A number cannot be compared with a string."},
      {"'ab'", 1, "A quoted value can only be compared"},
      {"'ab' * 2", 1, "A quoted value can only be compared"},
      {"LN(SHORT)", 4, "SHORT is a string variable"},
      {"SHORT = 'ab", 9, "A quoted value is not closed."},
      {"SHORT < 'ab' + 1", 9, "A quoted value can only be compared"},
      {"SHORT - 'ab' = 1", 1, "SHORT is a string variable"},
      {"SHORT = NOSUCH", 9, "NOSUCH is not a variable."},
      {"SHORT = CELLTEXTLONG", 9, "CELLTEXTLONG cut to 8, CELLTEXT, is not a variable either."},
  };
  for (const auto& [text, column, says] : faults) {
    std::string error;
    int32_t at = 0;
    EXPECT_EQ(host::Expression::compile(text, dict, error, at), nullptr) << text;
    EXPECT_EQ(at, column) << text << ": " << error;
    EXPECT_NE(error.find(says), std::string::npos) << text << ": " << error;
  }
}
