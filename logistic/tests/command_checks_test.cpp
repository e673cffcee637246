// The checks after the parse (messages, severities, and what they complete or drop), the
// variable table and blocks the terms are built into, and the contrast matrices against R.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "command_fixture.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_checks.h"

namespace lrcmd {
namespace {

using lgr::LROPT;

// A command text, the exact messages its checks must give, in order, and a function that looks at
// what the checks left behind. The function takes the base class because Checks is only defined
// below and itself needs this type.
struct CheckCase {
  const char* name;
  const char* text;
  std::vector<Msg> messages;
  std::function<void(CommandTest&)> check;
};

// The using declarations make these accessors public here, since the check functions in the table
// are plain lambdas and not members of the fixture.
class Checks : public CommandTest, public ::testing::WithParamInterface<CheckCase> {
 public:
  using CommandTest::categorical;
  using CommandTest::contrastValues;
  using CommandTest::parsedBlocks;
};

// Runs the command only as far as the checks, so the check functions see the parsed lists before
// any variable table is built from them.
TEST_P(Checks, ReportAndComplete) {
  const CheckCase& c = GetParam();
  run(c.text, Stage::Check);
  EXPECT_EQ(messages(), c.messages);
  c.check(*this);
}

// The cast is valid because the check functions are only called from the test above, whose object
// is a Checks.
Checks& as(CommandTest& t) { return static_cast<Checks&>(t); }
using S = std::vector<std::string>;
using B = std::vector<std::pair<int32_t, std::vector<std::string>>>;
// For commands where the messages alone are checked.
void none(CommandTest&) {}

// A SPECIAL list needs k(k - 1) or k x k values: 6 and 9 fit k = 3, while 5 and 8 fit no k. In the
// singular case the second row is twice the first. Values on a bound pass, as PIN(1) and POUT(0)
// do; an EPSILON out of range is put back to 1E-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, Checks,
    ::testing::Values(
        CheckCase{"NoDependent", "CATEGORICAL A", {{18550, 2, 3}, {18551, 2, 3}}, none},
        CheckCase{"CategoricalDuplicates", "Y WITH A B /CATEGORICAL A A B", {{18549, 2, 2}},
                  [](CommandTest& t) { EXPECT_EQ(as(t).categorical(), (S{"A", "B"})); }},
        CheckCase{"ContrastMakesCategorical", "Y WITH A B /CONTRAST(B)=SIMPLE", {},
                  [](CommandTest& t) { EXPECT_EQ(as(t).categorical(), (S{"B"})); }},
        CheckCase{"StringBecomesCategorical", "Y WITH A SEX BY B", {},
                  [](CommandTest& t) { EXPECT_EQ(as(t).categorical(), (S{"SEX"})); }},
        CheckCase{"DependentRemoved", "Y WITH Y A Y BY B /CATEGORICAL Y",
                  {{18554, 1, 2}, {18554, 1, 2}, {18554, 1, 2}},
                  [](CommandTest& t) {
                    // Y is met three times after WITH, twice among the covariates and once under
                    // CATEGORICAL, and each gives its own message. Y BY B loses its Y and stays in
                    // the list as the plain variable B.
                    EXPECT_EQ(as(t).parsedBlocks(), (B{{0, {"A", "B"}}}));
                    EXPECT_TRUE(as(t).categorical().empty());
                  }},
        CheckCase{"SpecialSixValues", "Y WITH A /CONTRAST(A)=SPECIAL(1 -1 0 0 1 -1)", {},
                  [](CommandTest& t) {
                    // Two rows of three, kept by columns.
                    EXPECT_EQ(as(t).contrastValues("A"), (std::vector<double>{1, 0, -1, 1, 0, -1}));
                  }},
        CheckCase{"SpecialSquareDropsFirstRow",
                  "Y WITH A /CONTRAST(A)=SPECIAL(1 1 1 1 -1 0 0 1 -1)", {{18564, 1, 2}},
                  [](CommandTest& t) {
                    // The first row, 1 1 1, is dropped with a message. The rows (1 -1 0) and (0 1
                    // -1) remain, so the kept values equal those of the six-value case.
                    EXPECT_EQ(as(t).contrastValues("A"), (std::vector<double>{1, 0, -1, 1, 0, -1}));
                  }},
        CheckCase{"SpecialFiveValues", "Y WITH A /CONTRAST(A)=SPECIAL(1 2 3 4 5)",
                  {{18563, 1, 3}}, none},
        // Two rows of four would be read as a 3 x 4 matrix: refused.
        CheckCase{"SpecialTwoByFour", "Y WITH A /CONTRAST(A)=SPECIAL(1 -1 0 0 0 1 -1 0)",
                  {{18563, 1, 3}}, none},
        CheckCase{"SpecialSingular", "Y WITH A /CONTRAST(A)=SPECIAL(1 -1 0 2 -2 0)",
                  {{18711, 1, 3}}, none},
        CheckCase{"EpsilonAtTheBound", "Y WITH A /CRITERIA EPSILON(1E-12)", {},
                  [](CommandTest&) { EXPECT_DOUBLE_EQ(LROPT.epsilon, 1E-12); }},
        CheckCase{"EpsilonTooLarge", "Y WITH A /CRITERIA EPSILON(0.06)", {{18560, 2, 2}},
                  [](CommandTest&) { EXPECT_DOUBLE_EQ(LROPT.epsilon, 1E-8); }},
        CheckCase{"ProbabilityBounds", "Y WITH A /CRITERIA PIN(1) POUT(0)", {}, none},
        CheckCase{"PinAboveOne", "Y WITH A /CRITERIA PIN(1.01)", {{18558, 2, 3}}, none},
        CheckCase{"Ranges", "Y WITH A /CRITERIA BCON(-1) ITERATE(-1) LCON(101) POUT(-.1)",
                  {{18555, 2, 3}, {18556, 2, 3}, {18557, 2, 3}, {18559, 2, 3}}, none},
        CheckCase{"OutlierNegative", "Y WITH A /CASEWISE OUTLIER(-1)", {{18561, 2, 3}}, none},
        CheckCase{"NoCovariates", "Y", {{18551, 2, 3}}, none},
        CheckCase{"EmptyBlockWithoutCovariates", "Y /ENTER", {{18552, 2, 3}}, none},
        CheckCase{"BlockOutsideCovariates", "Y WITH A /FSTEP B", {{18553, 2, 3}}, none},
        CheckCase{"InteractionNotChecked", "Y WITH A B /FSTEP A BY C", {}, none},
        CheckCase{"SelectDependent", "Y WITH A /SELECT Y EQ 1", {{18566, 2, 3}}, none},
        CheckCase{"SelectInModel", "Y WITH A BY B /SELECT B EQ 1", {{18566, 2, 3}}, none}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that only parses still has to report errors found by the checks.
TEST_F(CommandTest, ChecksRunWhenOnlyParsing) {
  run("Y WITH A /FSTEP B", Stage::Check, /*norun=*/true);
  EXPECT_EQ(numbers(), (std::vector<int32_t>{18553}));
}

// ---- Terms ----

struct TermCase {
  const char* name;
  const char* text;
  // The expected variable table: type, name, contrast code and reference of each entry. The last
  // two are 0 unless the entry is categorical. An interaction comes after its factors, with a
  // label joined from their names.
  std::vector<Entry> entries;
  // Each block is its method number and the terms it takes, given as entry numbers that start at
  // 1.
  std::vector<std::pair<int32_t, std::vector<int32_t>>> blocks;
  // The entries used by the blocks, each once, in the order they first appear: blocks {3} and {1,
  // 3} give 3, 1.
  std::vector<int32_t> termlist;
};

class Terms : public CommandTest, public ::testing::WithParamInterface<TermCase> {};

// None of these commands may draw a message, so the tables compared here come from clean input.
TEST_P(Terms, BuildTableAndBlocks) {
  const TermCase& c = GetParam();
  run(c.text, Stage::Terms);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(entries(), c.entries);
  EXPECT_EQ(expandedBlocks(), c.blocks);
  EXPECT_EQ(termList(), c.termlist);
  // Entries are counted rather than model terms: for A, B and A BY C the count is 3, with C,
  // although the term list holds only the interaction, entry 4.
  int32_t numeric = 0;
  for (const Entry& e : entries()) numeric += e.type == lgr::kEntryNumeric;
  EXPECT_EQ(LROPT.nnumeric, numeric);
}

using E = std::vector<Entry>;
using X = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

// An interaction is found again by its set of factors and keeps the label of its first mention, so
// B BY A followed by A BY B gives the one entry "B * A". A variable named only as a factor still
// gets an entry of its own, and a method without a list takes all covariates.
INSTANTIATE_TEST_SUITE_P(
    Cases, Terms,
    ::testing::Values(
        TermCase{"EnterByDefault", "Y WITH A B", E{{1, "A", 0, 0}, {1, "B", 0, 0}}, X{{1, {1, 2}}},
                 {1, 2}},
        // C is no covariate, but the interaction joins the model with its new factor.
        TermCase{"InteractionAddsFactor", "Y WITH A B /FSTEP A BY C",
                 E{{1, "A", 0, 0}, {1, "B", 0, 0}, {1, "C", 0, 0}, {3, "A * C", 0, 0}},
                 X{{32, {4}}}, {4}},
        // Factors in another order name the same interaction.
        TermCase{"InteractionIsASet", "Y WITH A B /ENTER B BY A /FSTEP A BY B",
                 E{{1, "A", 0, 0}, {1, "B", 0, 0}, {3, "B * A", 0, 0}}, X{{1, {3}}, {32, {3}}},
                 {3}},
        TermCase{"InteractionsInOneList", "Y WITH A BY B B BY A",
                 E{{1, "A", 0, 0}, {1, "B", 0, 0}, {3, "A * B", 0, 0}}, X{{1, {3}}}, {3}},
        TermCase{"LabelOfLongerNames", "Y WITH A BY X1", E{{1, "A", 0, 0}, {1, "X1", 0, 0}, {3, "A * X1", 0, 0}},
                 X{{1, {3}}}, {3}},
        TermCase{"CategoricalContrast", "Y WITH A B /CATEGORICAL B /CONTRAST(B)=INDICATOR(2)",
                 E{{1, "A", 0, 0}, {2, "B", 7, 2}}, X{{1, {1, 2}}}, {1, 2}},
        TermCase{"CategoricalDefault", "Y WITH SEX A", E{{2, "SEX", 1, 0}, {1, "A", 0, 0}},
                 X{{1, {1, 2}}}, {1, 2}},
        TermCase{"EmptyBlocksTakeAll", "Y WITH A B /METHOD=ENTER /FSTEP(LR)",
                 E{{1, "A", 0, 0}, {1, "B", 0, 0}}, X{{1, {1, 2}}, {22, {1, 2}}}, {1, 2}},
        TermCase{"TermListInFirstAppearance", "Y WITH A B C /ENTER C /BSTEP A C",
                 E{{1, "A", 0, 0}, {1, "B", 0, 0}, {1, "C", 0, 0}}, X{{1, {3}}, {33, {1, 3}}},
                 {3, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Contrast matrices against R ----

struct RMatrix {
  // The contrast code, the reference category and the number of categories k, which open each line
  // of the file.
  int32_t code, reference, k;
  // The k(k - 1) elements, in the order LrContrastMatrix writes them.
  std::vector<double> values;
};

// Reads one matrix per line. Empty fields are dropped, so lines may be padded with commas to one
// length. std::stod throws on a field that is not a number, so the file can have no heading. A
// file that cannot be opened gives an empty list, which the caller's count check catches.
std::vector<RMatrix> readMatrices() {
  std::ifstream in(std::string(VELK_TEST_DATA) + "/logistic/contrasts.csv");
  std::vector<RMatrix> out;
  for (std::string line; std::getline(in, line);) {
    std::stringstream s(line);
    std::vector<double> v;
    for (std::string f; std::getline(s, f, ',');)
      if (!f.empty()) v.push_back(std::stod(f));
    // A line without code, reference and k, such as a blank one, is no matrix.
    if (v.size() < 3) continue;
    out.push_back({int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), {v.begin() + 3, v.end()}});
  }
  return out;
}

TEST(ContrastMatrix, EveryKindMatchesR) {
  const std::vector<RMatrix> all = readMatrices();
  // The count also protects the choice made below by position: a line added at the end would
  // change which polynomial rows get the metric.
  ASSERT_EQ(all.size(), 82u);
  const double metric[3] = {1, 2, 4};
  const double special[6] = {1, 0, -1, 1, 0, -1};  // rows (1 -1 0) and (0 1 -1) by columns
  for (size_t n = 0; n < all.size(); ++n) {
    const RMatrix& r = all[n];
    SCOPED_TRACE(testing::Message() << "code " << r.code << " reference " << r.reference
                                    << " k " << r.k << " (row " << n + 1 << ")");
    // The file does not say which polynomial rows use a metric: they are the last two, n = 80 and
    // 81 of 82. New lines therefore belong before them. The metric and the special matrix are both
    // made for k = 3.
    const bool metricGiven = r.code == lgr::kCtrPolynomial && n + 2 >= all.size();
    const double* values = r.code == lgr::kCtrSpecial ? special : metricGiven ? metric : nullptr;
    // Filled with 99, so that an element the function leaves unwritten fails the comparison.
    std::vector<double> c(size_t(r.k * (r.k - 1)), 99.0);
    // Starts at -1, so a status that is never set does not pass for success.
    int32_t status = -1;
    lgr::LrContrastMatrix(r.code, r.reference, r.k, r.k - 1, c.data(), values, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(c.size(), r.values.size());
    for (size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(c[i], r.values[i], 1e-12) << "element " << i;
  }
}

// Each refusal has its own status: 1 for an unknown contrast code, 2 for a reference outside 1 to
// k, 3 for a singular special matrix.
TEST(ContrastMatrix, Refusals) {
  std::vector<double> c(6, 0.0);
  int32_t status = 0;
  // Reference 0 is refused here, while the variable table holds 0 when the command gives no
  // reference. The caller has to put a category number in its place first.
  lgr::LrContrastMatrix(lgr::kCtrDeviation, 0, 3, 2, c.data(), nullptr, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(c, std::vector<double>(6, 0.0));  // nothing built
  lgr::LrContrastMatrix(lgr::kCtrIndicator, 4, 3, 2, c.data(), nullptr, status);
  EXPECT_EQ(status, 2);
  // Given by columns: the rows are (1 -1 0) and (2 -2 0), the second twice the first.
  const double singular[6] = {1, 2, -1, -2, 0, 0};
  lgr::LrContrastMatrix(lgr::kCtrSpecial, 0, 3, 2, c.data(), singular, status);
  EXPECT_EQ(status, 3);
  lgr::LrContrastMatrix(9, 0, 3, 2, c.data(), nullptr, status);
  EXPECT_EQ(status, 1);
  // The same reference 0 was refused for three categories, so a single category has to be accepted
  // before the reference is looked at.
  lgr::LrContrastMatrix(lgr::kCtrDeviation, 0, 1, 0, c.data(), nullptr, status);
  EXPECT_EQ(status, 0);  // one category: nothing to build
}

}  // namespace
}  // namespace lrcmd
