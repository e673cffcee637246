// The LOGISTIC REGRESSION parser: the model subcommands, term lists and CONTRAST, each case
// with the messages it must give (number, context, severity) and what it must record.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "logistic/command/lr_blocks.h"

namespace lrcmd {
namespace {

using lgr::LROPT;

// Here the text is the whole command after its name, dependent included, so a case can also test
// how the command begins.
struct BlockCase {
  const char* name;
  const char* text;
  std::vector<Msg> messages;
  // One pair for each block: its method code and its terms, with the factors of an interaction
  // joined by a star. The VARIABLES list is block 0 with code 0. ENTER records 1, FSTEP without a
  // statistic 32, FSTEP(LR) 22 and BSTEP(WALD) 13.
  std::vector<std::pair<int32_t, std::vector<std::string>>> blocks;
};

class ParserBlocks : public CommandTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ParserBlocks, RecordsBlocksAndReports) {
  const BlockCase& c = GetParam();
  run(c.text);
  EXPECT_EQ(messages(), c.messages);
  EXPECT_EQ(parsedBlocks(), c.blocks);
  // The stored count must agree with the blocks actually read back, also after an error that
  // dropped a block.
  EXPECT_EQ(static_cast<int32_t>(parsedBlocks().size()), LROPT.nblocks);
}

using B = std::vector<std::pair<int32_t, std::vector<std::string>>>;

// Many cases pin what survives an error. An unknown name is skipped and A after it is kept, but a
// number after a name loses that name: "A 3 B" leaves only B. A bad method drops its own block and
// leaves the first one, and an unknown subcommand does not keep the next from being parsed.
// Repeated factors and long strings are reported yet still recorded. Equal terms are dropped
// without a message, also when they are interactions.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParserBlocks,
    ::testing::Values(
        BlockCase{"VariablesWith", "VARIABLES Y WITH A B", {}, B{{0, {"A", "B"}}}},
        BlockCase{"BareDependent", "Y WITH A B", {}, B{{0, {"A", "B"}}}},
        BlockCase{"AnyRegWordPassedOver", "LOGISTIC REGR Y WITH A", {}, B{{0, {"A"}}}},
        BlockCase{"NoSecondWord", "LOGISTIC Y WITH A", {}, B{{0, {"A"}}}},
        BlockCase{"CovariatesNeedWith", "Y A", {{18505, 3, 3}}, B{{0, {}}}},
        BlockCase{"ToRange", "Y WITH X1 TO X3", {}, B{{0, {"X1", "X2", "X3"}}}},
        BlockCase{"ReversedRange", "Y WITH X3 TO X1", {{18540, 3, 3}}, B{{0, {}}}},
        BlockCase{"RepeatedFactor", "Y WITH A BY B BY A", {{18509, 3, 3}}, B{{0, {"A*B*A"}}}},
        BlockCase{"EqualInteractionDropped", "Y WITH A BY B A BY B", {}, B{{0, {"A*B"}}}},
        BlockCase{"StarIsBy", "Y WITH A * B C", {}, B{{0, {"A*B", "C"}}}},
        BlockCase{"RepeatedTermDropped", "Y WITH A B A", {}, B{{0, {"A", "B"}}}},
        BlockCase{"MethodDefaultsToCond", "Y WITH A /METHOD=FSTEP A", {}, B{{0, {"A"}}, {32, {"A"}}}},
        BlockCase{"ForwardLr", "Y WITH A /FSTEP(LR) A", {}, B{{0, {"A"}}, {22, {"A"}}}},
        BlockCase{"BackwardWald", "Y WITH A /BSTEP(WALD) A", {}, B{{0, {"A"}}, {13, {"A"}}}},
        BlockCase{"StepIsForward", "Y WITH A /STEP() A", {}, B{{0, {"A"}}, {32, {"A"}}}},
        BlockCase{"Enter", "Y WITH A /ENTER A", {}, B{{0, {"A"}}, {1, {"A"}}}},
        BlockCase{"AllLeavesBlockEmpty", "Y WITH A /ENTER ALL", {}, B{{0, {"A"}}, {1, {}}}},
        BlockCase{"UnknownMethod", "Y WITH A /METHOD=SIDEWAYS A", {{18520, 3, 3}}, B{{0, {"A"}}}},
        BlockCase{"UnknownStatistic", "Y WITH A /FSTEP(SCORE) A", {{18521, 3, 3}}, B{{0, {"A"}}}},
        BlockCase{"StatisticNotClosed", "Y WITH A /FSTEP(LR A", {{18519, 3, 3}}, B{{0, {"A"}}}},
        BlockCase{"UnknownName", "Y WITH NOSUCH A", {{18514, 3, 3}}, B{{0, {"A"}}}},
        BlockCase{"LongString", "Y WITH LONGSTR", {{18541, 3, 3}}, B{{0, {"LONGSTR"}}}},
        BlockCase{"LongStringInsideRange", "Y WITH CITY TO GRP", {{18541, 3, 3}},
                  B{{0, {"CITY", "LONGSTR", "GRP"}}}},
        BlockCase{"ByWithoutFirst", "Y WITH BY A", {{18542, 3, 3}}, B{{0, {"A"}}}},
        BlockCase{"NumberAfterName", "Y WITH A 3 B", {{18543, 3, 3}}, B{{0, {"B"}}}},
        BlockCase{"NumberInInteraction", "Y WITH A BY B 3", {{18544, 3, 3}}, B{{0, {}}}},
        BlockCase{"DanglingBy", "Y WITH A BY", {{18542, 3, 3}}, B{{0, {}}}},
        BlockCase{"UnknownSubcommand", "Y WITH A /SIDEWAYS /ENTER A", {{18501, 3, 3}},
                  B{{0, {"A"}}, {1, {"A"}}}},
        BlockCase{"SecondVariables", "Y WITH A /VARIABLES B WITH C", {{18503, 1, 2}},
                  B{{0, {"A", "C"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The dependent is found both behind the VARIABLES keyword and behind the passed-over words
// LOGISTIC REGRESS. The second run also shows that a new command replaces the dependent of the one
// before.
TEST_F(CommandTest, DependentIsTheFirstVariable) {
  run("VARIABLES = Y WITH A");
  EXPECT_EQ(LROPT.depvar, host::DICSCH("Y"));
  run("LOGISTIC REGRESS B WITH A");
  EXPECT_EQ(LROPT.depvar, host::DICSCH("B"));
}

// The term A*B*A stays in its block, as the RepeatedFactor case shows, so the error flag is what
// marks the command as failed.
TEST_F(CommandTest, RepeatedFactorStopsTheRun) {
  run("Y WITH A BY B BY A");
  EXPECT_TRUE(errorFlag());
}

struct ContrastCase {
  const char* name;
  const char* text;
  std::vector<Msg> messages;
  std::vector<int32_t> spec;  // code, argument (when a reference), count
  // Counts variables whose contrast was given with a keyword, even an unknown one. A bare CONTRAST
  // (A) is not counted.
  int32_t ncontrasts;
  // Compared only for polynomial and special contrasts; for the other kinds the test does not look
  // at it.
  std::vector<double> values;
};

class ParserContrast : public CommandTest, public ::testing::WithParamInterface<ContrastCase> {};

TEST_P(ParserContrast, RecordsSpec) {
  const ContrastCase& c = GetParam();
  run(std::string("Y WITH A /") + c.text);
  EXPECT_EQ(messages(), c.messages);
  std::vector<int32_t> spec = contrastSpec("A");
  // For these two kinds the second number refers to the stored values and is no reference
  // category. The values are compared through it, then it is set to 0 in the local copy, because
  // the tables cannot know its number in advance.
  if (spec[0] == lgr::kCtrPolynomial || spec[0] == lgr::kCtrSpecial) {
    EXPECT_EQ(contrastValues("A"), c.values);
    spec[1] = 0;  // a handle
  }
  EXPECT_EQ(spec, c.spec);
  EXPECT_EQ(LROPT.ncontrasts, c.ncontrasts);
}

// A subcommand that fails before its variable is complete leaves {0, 0, 0}, while a bare CONTRAST
// (A) records code 1. Values read before a fault are kept: SPECIAL(1 X) stores one value and a
// count of 1. A later CONTRAST for the same variable replaces the earlier one entirely, so a bare
// one after SIMPLE goes back to code 1 and lowers the count to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParserContrast,
    ::testing::Values(
        ContrastCase{"Indicator", "CONTRAST (A) = INDICATOR", {}, {7, 0, 0}, 1, {}},
        ContrastCase{"IndicatorReference", "CONTRAST (A) = INDICATOR(2)", {}, {7, 2, 0}, 1, {}},
        ContrastCase{"SimpleReference", "CONTRAST (A) SIMPLE(1)", {}, {3, 1, 0}, 1, {}},
        ContrastCase{"NoKeyword", "CONTRAST (A)", {}, {1, 0, 0}, 0, {}},
        ContrastCase{"Helmert", "CONTRAST (A)=HELMERT", {}, {4, 0, 0}, 1, {}},
        ContrastCase{"Repeated", "CONTRAST (A)=REPEATED", {}, {6, 0, 0}, 1, {}},
        ContrastCase{"Difference", "CONTRAST (A)=DIFFERENCE", {}, {2, 0, 0}, 1, {}},
        ContrastCase{"PolynomialMetric", "CONTRAST (A)=POLYNOMIAL(1 2 4)", {}, {5, 0, 3}, 1,
                     {1, 2, 4}},
        ContrastCase{"PolynomialNoMetric", "CONTRAST (A)=POLYNOMIAL", {}, {5, 0, 0}, 1, {}},
        ContrastCase{"PolynomialNotIncreasing", "CONTRAST (A)=POLYNOMIAL(1 2 2)",
                     {{18528, 3, 3}}, {5, 0, 3}, 1, {1, 2, 2}},
        ContrastCase{"Special", "CONTRAST (A)=SPECIAL(1 -1 0 0 1 -1)", {}, {8, 0, 6}, 1,
                     {1, -1, 0, 0, 1, -1}},
        ContrastCase{"SpecialEmpty", "CONTRAST (A)=SPECIAL", {{18517, 3, 3}}, {8, 0, 0}, 1, {}},
        ContrastCase{"ValueNotNumber", "CONTRAST (A)=SPECIAL(1 X)", {{18518, 3, 3}}, {8, 0, 1},
                     1, {1}},
        ContrastCase{"ValueListNotClosed", "CONTRAST (A)=SPECIAL(1 2", {{18519, 3, 3}},
                     {8, 0, 2}, 1, {1, 2}},
        ContrastCase{"UnknownKind", "CONTRAST (A)=SIDEWAYS", {{18516, 3, 3}}, {1, 0, 0}, 1, {}},
        ContrastCase{"NoParenthesis", "CONTRAST A", {{18512, 3, 3}}, {0, 0, 0}, 0, {}},
        ContrastCase{"NoName", "CONTRAST (3)", {{18513, 3, 3}}, {0, 0, 0}, 0, {}},
        ContrastCase{"NotClosed", "CONTRAST (A = SIMPLE", {{18515, 3, 3}}, {0, 0, 0}, 0, {}},
        // A repeated CONTRAST replaces the earlier one and counts once; a keyword-less one
        // before a keyword does not hide the keyword.
        ContrastCase{"RepeatedCountsOnce", "CONTRAST (A)=SIMPLE /CONTRAST (A)=HELMERT",
                     {{18511, 3, 2}}, {4, 0, 0}, 1, {}},
        ContrastCase{"KeywordAfterBare", "CONTRAST (A) /CONTRAST (A)=SIMPLE", {{18511, 3, 2}},
                     {3, 0, 0}, 1, {}},
        ContrastCase{"BareAfterKeyword", "CONTRAST (A)=SIMPLE /CONTRAST (A)", {{18511, 3, 2}},
                     {1, 0, 0}, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusal depends on the variable and not on a metric, since none is given here; for A the
// same bare keyword passes without a message.
TEST_F(CommandTest, PolynomialOfStringRejected) {
  run("Y WITH SEX /CONTRAST (SEX)=POLYNOMIAL");
  EXPECT_EQ(messages(), (std::vector<Msg>{{18527, 3, 3}}));
}

// The second list replaces the first instead of extending it, so A is no longer categorical. C is
// accepted without a message although it is not among the covariates.
TEST_F(CommandTest, CategoricalListReplacedBySecond) {
  run("Y WITH A B /CATEGORICAL A /CATEGORICAL B C");
  EXPECT_EQ(messages(), (std::vector<Msg>{{18503, 1, 2}}));
  EXPECT_EQ(categorical(), (std::vector<std::string>{"B", "C"}));
}

}  // namespace
}  // namespace lrcmd
