// The option subcommands: what each records and the messages of repeats, conflicts and bad
// keywords.
#include <gtest/gtest.h>

#include <functional>

#include "command_fixture.h"
#include "host/dict.h"
#include "logistic/command/lr_blocks.h"

namespace lrcmd {
namespace {

using lgr::LROPT;

// One row of the tables below. The text is a subcommand without its leading slash, since the test
// body supplies "Y WITH A /"; a second subcommand inside the text brings its own slash, as in
// "ORIGIN /NOORIGIN".
struct OptionCase {
  const char* name;
  const char* text;
  // The whole message log in order, each entry as number, context and severity. An empty list
  // therefore claims that the command gave no message at all, not that messages are ignored.
  std::vector<Msg> messages;
  // Runs after the command and reads the global option block directly. It must hold a callable,
  // because calling an empty std::function throws; cases that end in an error pass an empty
  // lambda, so the values left after the error are not pinned.
  std::function<void()> check;
};

class Options : public CommandTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(Options, RecordsAndReports) {
  const OptionCase& c = GetParam();
  run(std::string("Y WITH A /") + c.text);
  // A mismatch here does not end the test, so the recorded values are still checked and one run
  // shows both faults.
  EXPECT_EQ(messages(), c.messages);
  c.check();
}

// Reads the fields through the fixture's views where they are blocks.
class Views : public CommandTest {
 public:
  // The base test class leaves TestBody pure virtual, so without this empty body the class could
  // not be created outside a TEST macro. The using declarations below then open the two views to
  // free functions.
  void TestBody() override {}
  using CommandTest::caseList;
  using CommandTest::saveItems;
};
// The temporary object is only constructed and asked. The framework does not run it as a test, so
// no SetUp comes between the parsed command and the reading of its blocks.
std::vector<int32_t> cases() { return Views().caseList(); }
// Each item is the statistic's code, a number that is 1 for a root the user gave and 2 for the
// default one, and the root itself. PRED(P1) gives {1, 1, "P1"}, plain PRED gives {1, 2, "PRED"}.
std::vector<std::tuple<int32_t, int32_t, std::string>> saves() { return Views().saveItems(); }

using T = std::tuple<int32_t, int32_t, std::string>;

// LCON is written in percent and stored as a fraction, so LCON(5) is kept as 5/100 = 0.05. BCON
// and PCON write the same field: the second draws the repeat warning and its value wins. ITERATE
// drops the fraction, so 7.9 becomes 7 and not 8.
INSTANTIATE_TEST_SUITE_P(
    Criteria, Options,
    ::testing::Values(
        OptionCase{"LconInPercent", "CRITERIA LCON(5)", {}, [] { EXPECT_DOUBLE_EQ(LROPT.lcon, 0.05); }},
        OptionCase{"LconDefault", "CRITERIA LCON", {}, [] { EXPECT_DOUBLE_EQ(LROPT.lcon, 0.0001); }},
        OptionCase{"NoKeyword", "CRITERIA", {{18533, 3, 2}},
                   [] {
                     // Without a keyword the subcommand gives warning 18533 and the defaults
                     // stand.
                     EXPECT_DOUBLE_EQ(LROPT.bcon, 0.001);
                     EXPECT_EQ(LROPT.iterate, 20);
                   }},
        OptionCase{"BconAndPconShareOne", "CRITERIA BCON(.01) PCON(.02)", {{18503, 3, 2}},
                   [] { EXPECT_DOUBLE_EQ(LROPT.bcon, 0.02); }},
        OptionCase{"SecondResetsTheRest", "CRITERIA PIN(.1) ITERATE(5) /CRITERIA POUT(.2)",
                   {{18503, 1, 2}},
                   [] {
                     // A second CRITERIA starts again from the defaults instead of adding to the
                     // first: PIN(.1) falls back to 0.05 and ITERATE(5) to 20, and only POUT(.2)
                     // from the second is kept.
                     EXPECT_DOUBLE_EQ(LROPT.pin, 0.05);
                     EXPECT_DOUBLE_EQ(LROPT.pout, 0.2);
                     EXPECT_EQ(LROPT.iterate, 20);
                   }},
        OptionCase{"AllSix", "CRITERIA BCON=.5 ITERATE 7 LCON(1) PIN(.2) POUT(.3) EPSILON(1E-6)", {},
                   [] {
                     // The three ways to write a value are mixed on purpose: after an equals sign,
                     // after a blank and in parentheses.
                     EXPECT_DOUBLE_EQ(LROPT.bcon, 0.5);
                     EXPECT_EQ(LROPT.iterate, 7);
                     EXPECT_DOUBLE_EQ(LROPT.lcon, 0.01);
                     EXPECT_DOUBLE_EQ(LROPT.pin, 0.2);
                     EXPECT_DOUBLE_EQ(LROPT.pout, 0.3);
                     EXPECT_DOUBLE_EQ(LROPT.epsilon, 1E-6);
                   }},
        OptionCase{"IterateTruncated", "CRITERIA ITERATE(7.9)", {}, [] { EXPECT_EQ(LROPT.iterate, 7); }},
        OptionCase{"UnknownKeyword", "CRITERIA TOLERANCE(3)", {{18534, 3, 3}}, [] {}},
        OptionCase{"ValueNotNumber", "CRITERIA PIN(X)", {{18518, 3, 3}}, [] {}},
        OptionCase{"ValueNotClosed", "CRITERIA PIN(.1", {{18519, 3, 3}}, [] {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The list keeps the order in which the statistics were written, not the order of their codes.
// OUTLIER sets a threshold and adds no code, a repeated statistic is listed once, and a second
// CASEWISE discards the list of the first.
INSTANTIATE_TEST_SUITE_P(
    Casewise, Options,
    ::testing::Values(
        OptionCase{"DefaultList", "CASEWISE", {},
                   [] {
                     EXPECT_EQ(cases(), (std::vector<int32_t>{1, 2, 3, 7}));
                     EXPECT_TRUE(LROPT.casewise);
                     // Zero is the value when OUTLIER is not given; the bare keyword stores 2.0
                     // instead.
                     EXPECT_DOUBLE_EQ(LROPT.outlier, 0.0);
                   }},
        OptionCase{"OutlierDefault", "CASEWISE OUTLIER", {},
                   [] {
                     // OUTLIER names no statistic, so the default list is still filled in.
                     EXPECT_EQ(cases(), (std::vector<int32_t>{1, 2, 3, 7}));
                     EXPECT_DOUBLE_EQ(LROPT.outlier, 2.0);
                   }},
        OptionCase{"DfbetaAlone", "CASEWISE DFBETA", {},
                   [] {
                     // DFBETA has its own switch. Given alone it neither brings in the default
                     // list nor turns on the casewise flag.
                     EXPECT_TRUE(cases().empty());
                     EXPECT_FALSE(LROPT.casewise);
                     EXPECT_TRUE(LROPT.casedfbeta);
                   }},
        OptionCase{"ListInOrder", "CASEWISE COOK LEVER OUTLIER(3) DEV", {},
                   [] {
                     // COOK, LEVER and DEV become 6, 5 and 8 as written; OUTLIER(3) between them
                     // leaves no gap.
                     EXPECT_EQ(cases(), (std::vector<int32_t>{6, 5, 8}));
                     EXPECT_DOUBLE_EQ(LROPT.outlier, 3.0);
                   }},
        OptionCase{"StatisticRepeated", "CASEWISE PRED PRED", {{18503, 1, 2}},
                   [] { EXPECT_EQ(cases(), (std::vector<int32_t>{1})); }},
        OptionCase{"OutlierRepeated", "CASEWISE OUTLIER(1) OUTLIER(2)", {{18503, 3, 2}},
                   [] { EXPECT_DOUBLE_EQ(LROPT.outlier, 2.0); }},
        OptionCase{"UnknownKeyword", "CASEWISE RESIDUALS", {{18526, 3, 3}}, [] {}},
        OptionCase{"SecondReplacesFirst", "CASEWISE COOK /CASEWISE LEVER", {{18503, 1, 2}},
                   [] { EXPECT_EQ(cases(), (std::vector<int32_t>{5})); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Warning 18503 marks a repeat and 18504 a conflict, and in both cases parsing goes on. ALL does
// not overwrite an ITER interval given before it: ITER(5) ALL stays at 5, while ALL alone gives 1.
INSTANTIATE_TEST_SUITE_P(
    Print, Options,
    ::testing::Values(
        OptionCase{"All", "PRINT ALL", {},
                   [] {
                     EXPECT_EQ(LROPT.iter, 1);
                     EXPECT_TRUE(LROPT.corr);
                   }},
        OptionCase{"IterBeforeAllKept", "PRINT ITER(5) ALL", {}, [] { EXPECT_EQ(LROPT.iter, 5); }},
        OptionCase{"SummaryThenDefault", "PRINT SUMMARY DEFAULT", {{18504, 3, 2}},
                   [] { EXPECT_FALSE(LROPT.summary); }},
        OptionCase{"AllThenSummary", "PRINT ALL SUMMARY", {{18504, 3, 2}},
                   [] {
                     // SUMMARY after ALL is reported as a conflict but still takes effect, and
                     // what ALL had switched on stays on. In the opposite case above, a later
                     // DEFAULT switches SUMMARY off.
                     EXPECT_TRUE(LROPT.summary);
                     EXPECT_TRUE(LROPT.corr);
                   }},
        OptionCase{"NoKeyword", "PRINT", {{18531, 1, 2}}, [] { EXPECT_FALSE(LROPT.corr); }},
        OptionCase{"IterDefault", "PRINT ITER", {}, [] { EXPECT_EQ(LROPT.iter, 1); }},
        OptionCase{"Repeated", "PRINT CORR CORR", {{18503, 3, 2}}, [] { EXPECT_TRUE(LROPT.corr); }},
        OptionCase{"Unknown", "PRINT EVERYTHING", {{18532, 3, 3}}, [] {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Empty parentheses count as no root, so LEVER() gets the default root. A repeated keyword is only
// a warning and is stored once, but one root used for two statistics, or a root that is already a
// variable, is an error.
INSTANTIATE_TEST_SUITE_P(
    Save, Options,
    ::testing::Values(
        OptionCase{"DefaultRoots", "SAVE PRED COOK DFBETA", {},
                   [] {
                     EXPECT_EQ(saves(), (std::vector<T>{{1, 2, "PRED"}, {6, 2, "COOK"}, {10, 2, "DFBETA"}}));
                     // DFBETA appears among the items but is not counted here: three keywords give
                     // a count of 2, and the flag below stands for the third.
                     EXPECT_EQ(LROPT.nsave, 2);
                     EXPECT_TRUE(LROPT.savedfb);
                   }},
        OptionCase{"GivenRoot", "SAVE PRED(P1) LEVER()", {},
                   [] { EXPECT_EQ(saves(), (std::vector<T>{{1, 1, "P1"}, {5, 2, "LEVER"}})); }},
        OptionCase{"SameRootTwice", "SAVE PRED(P1) RESID(P1)", {{18539, 1, 3}}, [] {}},
        OptionCase{"KeywordTwice", "SAVE PRED PRED", {{18503, 3, 2}},
                   [] { EXPECT_EQ(saves(), (std::vector<T>{{1, 2, "PRED"}})); }},
        OptionCase{"RootIsAVariable", "SAVE PRED(A)", {{18538, 3, 3}}, [] {}},
        OptionCase{"RootNotAName", "SAVE PRED(3)", {{18537, 3, 3}}, [] {}},
        OptionCase{"RootNotClosed", "SAVE PRED(P1", {{18519, 3, 3}}, [] {}},
        OptionCase{"NoKeyword", "SAVE", {{18536, 3, 3}}, [] {}},
        OptionCase{"Unknown", "SAVE FITTED", {{18535, 3, 3}}, [] {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ORIGIN and NOCONST set the same switch, so one after the other is a repeat (18503), whereas
// ORIGIN followed by NOORIGIN is a conflict (18504) that the later one wins. A long string as ID
// draws a warning only and is still recorded, unlike a number or an unknown name.
INSTANTIATE_TEST_SUITE_P(
    Others, Options,
    ::testing::Values(
        OptionCase{"Select", "SELECT A GT 3", {},
                   [] {
                     EXPECT_TRUE(LROPT.select);
                     // Looking the name up keeps the case independent of where the fixture puts A
                     // in its dictionary.
                     EXPECT_EQ(LROPT.selvar, host::DICSCH("A"));
                     EXPECT_EQ(LROPT.selrel, lgr::kRelGt);
                     EXPECT_DOUBLE_EQ(LROPT.selvalue, 3.0);
                   }},
        OptionCase{"SelectAllSwitchesOff", "SELECT A EQ 1 /SELECT ALL", {{18503, 1, 2}},
                   [] { EXPECT_FALSE(LROPT.select); }},
        // The condition compares numbers: a string variable is refused, never compared as one.
        OptionCase{"SelectStringRefused", "SELECT SEX EQ 1", {{18522, 3, 3}}, [] {}},
        OptionCase{"SelectNoRelation", "SELECT A 3", {{18523, 3, 3}}, [] {}},
        OptionCase{"SelectNoNumber", "SELECT A NE B", {{18524, 3, 3}}, [] {}},
        OptionCase{"OriginThenNoorigin", "ORIGIN /NOORIGIN", {{18504, 1, 2}},
                   [] { EXPECT_TRUE(LROPT.constant); }},
        OptionCase{"NoconstIsOrigin", "NOCONST /ORIGIN", {{18503, 1, 2}},
                   [] { EXPECT_FALSE(LROPT.constant); }},
        OptionCase{"Id", "ID GRP", {}, [] { EXPECT_EQ(LROPT.idvar, host::DICSCH("GRP")); }},
        OptionCase{"IdLongString", "ID LONGSTR", {{704, 3, 2}},
                   [] { EXPECT_EQ(LROPT.idvar, host::DICSCH("LONGSTR")); }},
        OptionCase{"IdNotAName", "ID 3", {{18529, 3, 3}}, [] {}},
        OptionCase{"IdUnknown", "ID NOSUCH", {{18530, 3, 3}}, [] {}},
        OptionCase{"MissingInclude", "MISSING INCLUDE", {}, [] { EXPECT_TRUE(LROPT.include); }},
        OptionCase{"MissingUnknown", "MISSING LISTWISE", {{18525, 3, 3}}, [] {}},
        OptionCase{"ExternalTwice", "EXTERNAL /EXTERNAL", {{18503, 1, 2}},
                   [] { EXPECT_TRUE(LROPT.external); }},
        OptionCase{"Classplot", "CLASSPLOT", {}, [] { EXPECT_TRUE(LROPT.classplot); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lrcmd
