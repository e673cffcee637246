// The COXREG parser's messages for bad input: number, context and severity of each, in the
// order reported, over every subcommand. A message of severity 3 stops the command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coxreg/command/cox_block.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "parser_fixture.h"

namespace coxtest {
namespace {

// The parts of a LoggedMessage that the table below compares. The token is left out here and
// checked by separate tests further down. The defaulted equality is what lets whole vectors of
// these be compared, so a missing, extra or misplaced message fails a row just as a wrong number
// does.
struct Expected {
  int32_t number, context, severity;
  bool operator==(const Expected&) const = default;
};
// GoogleTest finds this by argument lookup when a comparison fails. Without it the two lists would
// be printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const Expected& e) {
  return os << "{" << e.number << ", ctx " << e.context << ", sev " << e.severity << "}";
}

// One row of the table. The name also becomes the last part of the test's name, so it has to be
// unique within the table and made of letters, digits and underscores only, as GoogleTest
// requires.
struct BadInput {
  const char* name;
  std::string text;  // after "COXREG TIME WITH AGE /STATUS=STATUS(1)" unless it starts with '!'
  // An empty list is a real expectation: the command must be accepted without a single message and
  // without the error flag. Rows such as RepeatedMethodIsFine rely on this.
  std::vector<Expected> messages;
};

// Printing the name alone keeps the row's text and message list out of the parameter shown with a
// failure; the parsed text is added by the checks themselves.
std::ostream& operator<<(std::ostream& os, const BadInput& b) { return os << b.name; }

// Terms of the model, then the subcommand under test.
const char* kBase = "TIME WITH AGE /STATUS=STATUS(1) ";

class CoxParserMessages : public CoxParserTest, public ::testing::WithParamInterface<BadInput> {};

// Builds the command for one row, parses it, reduces the logged messages to number, context and
// severity, and compares them with the row in order. The error flag is then checked against a
// value worked out from the same row, so a row needs no separate field for it.
TEST_P(CoxParserMessages, ReportsTheRightMessage) {
  const BadInput& b = GetParam();
  // A leading '!' is cut off and the rest is the whole command, for rows that need other
  // covariates, another time variable or no STATUS. Other rows are appended to kBase, whose
  // trailing blank separates them from STATUS: "/SAVE" becomes "TIME WITH AGE /STATUS=STATUS(1)
  // /SAVE". Even an empty row text could be indexed here, since a std::string yields a null
  // character at its end.
  const std::string text = b.text[0] == '!' ? b.text.substr(1) : kBase + b.text;
  parse(text);
  std::vector<Expected> got;
  for (const auto& m : messages()) got.push_back({m.number, m.context, m.severity});
  EXPECT_EQ(got, b.messages) << text;
  bool fatal = false;
  // One message of severity 3 anywhere in the row is enough to expect the flag. PlotRepeated, with
  // a severity 2 warning, and SaveHazardAndResidual, with severity 1, must leave it clear, which
  // shows that the command goes on after them.
  for (const auto& e : b.messages) fatal = fatal || e.severity == 3;
  EXPECT_EQ(errorFlag(), fatal) << text;
}

// Context 3 messages carry the word they complain about. With severity 3 the command is stopped as
// well, so a row using this also expects the error flag.
Expected tok3(int32_t n) { return {n, 3, 3}; }
// Same context as tok3 but severity 2: the parse carries on and the flag stays clear.
// RepeatedStatus expects two of these in sequence, 18820 for the repeated subcommand and then
// 18806.
Expected warn3(int32_t n) { return {n, 3, 2}; }
// Context 2 with severity 3, used by the rows for checks made once the whole command has been
// read, such as a time variable that is also a covariate. The subcommands are well formed there;
// it is their combination that is refused.
Expected cmd3(int32_t n) { return {n, 2, 3}; }

// Each row parses a fresh command, so rows don't depend on one another. Most errors give one
// message, but reading can go on after an error: in "/ENTER(WALD) AGE" the "(" gives 18542, WALD
// gives 18514 and ")" gives 18543, in that order. The pattern checks against the model are
// expected with context 1 in place of 3. The closing lambda uses the row's name as the test
// suffix, so a single row can be run with a filter ending in, say, "/SaveEmpty".
INSTANTIATE_TEST_SUITE_P(
    CoxParse, CoxParserMessages,
    ::testing::Values(
        // The subcommand loop.
        BadInput{"LeftOver", "/MISSING=INCLUDE EXCLUDE", {tok3(18505)}},
        BadInput{"UnknownWord", "/NOSUCH X", {tok3(18807)}},
        BadInput{"RepeatedStatus", "/STATUS=STATUS(2)", {warn3(18820), warn3(18806)}},
        BadInput{"RepeatedMethodIsFine", "/ENTER AGE /ENTER AGE", {}},
        BadInput{"RepeatedAtTheEnd", "/PLOT=NONE /PLOT", {warn3(18820)}},
        BadInput{"AbbreviatedSubcommands", "/STRAT=GROUP /CRIT=ITER(5) /MISS=INCL /CAT=GROUP", {}},
        // Term lists.
        BadInput{"NotAVariable", "!TIME WITH NOSUCH /STATUS=STATUS(1)", {tok3(18514)}},
        // A long name is refused by the host's 657, which names what its first 8 characters name.
        BadInput{"LongNameIsNoVariable", "!TIME WITH AGEXXXXXX /STATUS=STATUS(1)", {tok3(657)}},
        BadInput{"ReversedRange", "!TIME WITH X4 TO X1 /STATUS=STATUS(1)", {tok3(18540)}},
        BadInput{"ByAfterRange", "!TIME WITH X1 TO X3 BY X4 /STATUS=STATUS(1)", {tok3(18542)}},
        BadInput{"RepeatInInteraction", "!TIME WITH X1 BY X2 BY X1 /STATUS=STATUS(1)",
                 {tok3(18509)}},
        BadInput{"LongString", "!TIME WITH LONGSTR /STATUS=STATUS(1)", {tok3(18541)}},
        BadInput{"LongStringInsideRange", "!TIME WITH X4 TO CITY /STATUS=STATUS(1)",
                 {tok3(18541)}},
        BadInput{"StartsWithBy", "!TIME WITH BY X1 /STATUS=STATUS(1)", {tok3(18542)}},
        BadInput{"NumberAfterName", "!TIME WITH X1 3 /STATUS=STATUS(1)", {tok3(18543)}},
        BadInput{"ToInInteraction", "!TIME WITH X1 BY X2 TO X3 /STATUS=STATUS(1)",
                 {tok3(18544)}},
        BadInput{"ByAtEnd", "!TIME WITH X1 BY /STATUS=STATUS(1)", {tok3(18542)}},
        BadInput{"ToAtEnd", "!TIME WITH X1 TO /STATUS=STATUS(1)", {tok3(18542)}},
        // ENTER takes no criterion: "(" and ")" are no terms and WALD is no variable.
        BadInput{"EnterTakesNoCriterion", "/ENTER(WALD) AGE",
                 {tok3(18542), tok3(18514), tok3(18543)}},
        // CONTRAST.
        BadInput{"ContrastNoParen", "/CONTRAST AGE", {tok3(18512)}},
        BadInput{"ContrastNoName", "/CONTRAST(3)", {tok3(18513)}},
        BadInput{"ContrastNotVariable", "/CONTRAST(NOSUCH)", {tok3(18514)}},
        BadInput{"ContrastNoClose", "/CONTRAST(AGE=SIMPLE", {tok3(18515)}},
        BadInput{"ContrastUnknown", "/CONTRAST(AGE)=WRONG", {tok3(18516)}},
        BadInput{"SpecialWithoutValues", "/CONTRAST(AGE)=SPECIAL", {tok3(18517)}},
        BadInput{"SpecialEmpty", "/CONTRAST(AGE)=SPECIAL()", {tok3(18517)}},
        BadInput{"ValueNotNumber", "/CONTRAST(AGE)=POLYNOMIAL(1 X 3)", {tok3(18518)}},
        BadInput{"ValueListOpen", "/CONTRAST(AGE)=POLYNOMIAL(1 2", {tok3(18519)}},
        BadInput{"PolynomialString", "/CONTRAST(SEX)=POLYNOMIAL(1 2)", {tok3(18527)}},
        BadInput{"PolynomialNotIncreasing", "/CONTRAST(AGE)=POLYNOMIAL(1 1 2)", {tok3(18928)}},
        BadInput{"ReferenceNotNumber", "/CONTRAST(AGE)=INDICATOR(X)", {tok3(18518)}},
        BadInput{"ReferenceNotClosed", "/CONTRAST(AGE)=INDICATOR(1", {tok3(18519)}},
        // Method subcommands.
        BadInput{"MethodWithoutKeyword", "/METHOD=AGE", {tok3(18520)}},
        BadInput{"UnknownCriterion", "/FSTEP(SCORE) AGE", {tok3(18521)}},
        BadInput{"CriterionNotClosed", "/BSTEP(LR AGE", {tok3(18519)}},
        // STRATA and MISSING.
        BadInput{"StrataNotName", "/STRATA=3", {tok3(18801)}},
        BadInput{"StrataNotVariable", "/STRATA=NOSUCH", {tok3(18802)}},
        BadInput{"StrataLongString", "/STRATA=LONGSTR", {tok3(18927)}},
        BadInput{"StrataTwoNames", "/STRATA=GROUP DOSE", {tok3(18505)}},
        BadInput{"MissingUnknown", "/MISSING=LISTWISE", {tok3(18525)}},
        // PLOT.
        BadInput{"PlotUnknown", "/PLOT=SURVIVAL CURVE", {tok3(18803)}},
        BadInput{"PlotRepeated", "/PLOT=LML LML", {warn3(18804)}},
        // STATUS.
        BadInput{"StatusNotVariable", "!TIME WITH AGE /STATUS=NOSUCH(1)", {tok3(18808)}},
        BadInput{"StatusValueFirst", "!TIME WITH AGE /STATUS=1", {tok3(18809)}},
        BadInput{"StatusNoValues", "!TIME WITH AGE /STATUS=STATUS", {tok3(18810)}},
        BadInput{"StatusOtherName", "!TIME WITH AGE /STATUS=STATUS CENSOR(1)", {warn3(18811)}},
        // LOST before any event value would turn the lost values into events.
        BadInput{"StatusLostFirst", "!TIME WITH AGE /STATUS=STATUS LOST(1)", {tok3(18812)}},
        BadInput{"StatusNameAfterValue", "!TIME WITH AGE /STATUS=STATUS(1 AGE)", {tok3(18812)}},
        BadInput{"StatusToAfterLost", "!TIME WITH AGE /STATUS=STATUS(1) LOST(2 TO 4)",
                 {tok3(18812)}},
        BadInput{"StatusReversedRange", "!TIME WITH AGE /STATUS=STATUS(3 THRU 1)", {tok3(18813)}},
        BadInput{"StatusOpenRange", "!TIME WITH AGE /STATUS=STATUS(1 THRU)", {tok3(18814)}},
        BadInput{"StatusLostEmpty", "!TIME WITH AGE /STATUS=STATUS(1) LOST", {tok3(18815)}},
        BadInput{"StatusLongString", "!TIME WITH AGE /STATUS=LONGSTR('a')", {tok3(18816)}},
        BadInput{"StatusWrongType", "!TIME WITH AGE /STATUS=STATUS('a')", {tok3(18817)}},
        BadInput{"StatusStringForString", "!TIME WITH AGE /STATUS=CITY('dead')", {}},
        BadInput{"StatusStrayToken", "!TIME WITH AGE /STATUS=STATUS(1) +", {tok3(18819)}},
        // OUTFILE (no file is opened for these).
        BadInput{"OutfileNotName", "/OUTFILE=(\"x\")", {tok3(18913)}},
        BadInput{"OutfileUnknown", "/OUTFILE=MODEL(\"x\")", {tok3(18909)}},
        BadInput{"OutfileNoParen", "/OUTFILE=COEFF \"x\"", {tok3(18911)}},
        BadInput{"OutfileEmpty", "/OUTFILE=TABLE()", {tok3(18914)}},
        BadInput{"OutfileUndefinedHandle", "/OUTFILE=TABLE(NOHANDLE)", {tok3(751)}},
        // PRINT.
        BadInput{"PrintUnknown", "/PRINT=ITERATIONS", {tok3(18863)}},
        BadInput{"PrintCiZero", "/PRINT=CI(0)", {tok3(18861)}},
        BadInput{"PrintCiHundred", "/PRINT=CI(100)", {tok3(18861)}},
        BadInput{"PrintCiNotNumber", "/PRINT=CI(X)", {tok3(18518)}},
        BadInput{"PrintCiNotClosed", "/PRINT=CI(95", {tok3(18519)}},
        BadInput{"PrintDefaultAfterAll", "/PRINT=ALL DEFAULT", {warn3(18504)}},
        // CRITERIA.
        BadInput{"CriteriaUnknown", "/CRITERIA=MAXSTEP(3)", {tok3(18936)}},
        BadInput{"CriteriaRepeated", "/CRITERIA=BCON(1) PCON(2)", {warn3(18503)}},
        BadInput{"CriteriaNotNumber", "/CRITERIA=PIN(X)", {tok3(18518)}},
        BadInput{"CriteriaEmpty", "/CRITERIA", {warn3(18533)}},
        // An unclosed parenthesis is refused wherever a value in parentheses is read.
        BadInput{"CriteriaNotClosed", "/CRITERIA=PIN(0.1", {tok3(18519)}},
        BadInput{"CriteriaNotClosedBeforeNext", "/CRITERIA=PIN(0.1 POUT(0.2)", {tok3(18519)}},
        BadInput{"CriteriaNotClosedBeforeSlash", "/CRITERIA=ITERATE(3 /PRINT=DEFAULT",
                 {tok3(18519)}},
        // SAVE.
        BadInput{"SaveEmpty", "/SAVE", {warn3(18900)}},
        BadInput{"SaveUnknown", "/SAVE=SURVIVAL ODDS", {tok3(18891)}},
        BadInput{"SaveRepeated", "/SAVE=SURVIVAL SURVIVAL", {tok3(18892)}},
        BadInput{"SaveBadRoot", "/SAVE=SURVIVAL(TO)", {tok3(18893)}},
        BadInput{"SaveRootTwice", "/SAVE=SURVIVAL(S) HAZARD(S)", {tok3(18894)}},
        BadInput{"SaveRootExists", "/SAVE=SURVIVAL(AGE)", {tok3(18895)}},
        BadInput{"SaveRootFirst", "/SAVE=(S)", {tok3(18896)}},
        BadInput{"SaveCloseAfterKeyword", "/SAVE=SURVIVAL)", {tok3(18897)}},
        BadInput{"SaveNoRoot", "/SAVE=SURVIVAL()", {tok3(18898)}},
        BadInput{"SaveRootNotClosed", "/SAVE=SURVIVAL(S1", {tok3(18899)}},
        BadInput{"SaveHazardAndResidual", "/SAVE=HAZARD RESIDUAL", {{18931, 3, 1}}},
        // PATTERN.
        BadInput{"PatternStray", "/PATTERN=AGE(1) +", {tok3(18875)}},
        BadInput{"PatternNotVariable", "/PATTERN=NOSUCH(1)", {tok3(18876)}},
        BadInput{"PatternLongString", "/PATTERN=LONGSTR('a')", {tok3(18877)}},
        BadInput{"PatternValueFirst", "/PATTERN=(1)", {tok3(18878)}},
        BadInput{"PatternByTwice", "/PATTERN=BY BY SEX", {tok3(18879)}},
        BadInput{"PatternNameForValue", "/PATTERN=AGE DOSE", {tok3(18880), tok3(18883)}},
        BadInput{"PatternWrongType", "/PATTERN=AGE('a')", {tok3(18881)}},
        BadInput{"PatternByWithoutValue", "/PATTERN=AGE BY SEX", {tok3(18882)}},
        BadInput{"PatternNoValue", "/PATTERN=AGE", {tok3(18883)}},
        BadInput{"PatternAfterBy", "/PATTERN=AGE(1) BY SEX DOSE", {tok3(18884)}},
        BadInput{"PatternByAtEnd", "/PATTERN=AGE(1) BY", {tok3(18885)}},
        BadInput{"PatternEmpty", "/PATTERN", {}},
        // Post-parse checks of the special variables.
        BadInput{"StrataIsStatus", "/STRATA=STATUS", {cmd3(18854)}},
        BadInput{"StrataIsCovariate", "/STRATA=AGE", {cmd3(18855)}},
        BadInput{"NoStatus", "!TIME WITH AGE", {cmd3(18856)}},
        BadInput{"StatusIsTime", "!TIME WITH AGE /STATUS=TIME(1)", {cmd3(18857)}},
        BadInput{"StatusIsCovariate", "!TIME WITH AGE /STATUS=AGE(1)", {cmd3(18858)}},
        BadInput{"NoTime", "!/STATUS=STATUS(1) /ENTER AGE", {cmd3(18859)}},
        BadInput{"TimeIsCovariate", "!TIME WITH TIME /STATUS=STATUS(1)", {cmd3(18860)}},
        BadInput{"TimeInEnter", "!TIME /STATUS=STATUS(1) /ENTER TIME AGE", {cmd3(18860)}},
        // A string time would be fitted on its character codes.
        BadInput{"StringTime", "!SEX WITH AGE /STATUS=STATUS(1)", {tok3(18941)}},
        BadInput{"StringTimeAfterKeyword", "!VARIABLES=CITY WITH AGE /STATUS=STATUS(1)",
                 {tok3(18941)}},
        BadInput{"StringStatusIsFine", "!TIME WITH AGE /STATUS=SEX('d')", {}},
        BadInput{"StringStrataIsFine", "/STRATA=CITY", {}},
        // Pattern checks against the model.
        BadInput{"PatternNotCovariate", "/PATTERN=TIME(3)", {{18886, 1, 3}}},
        BadInput{"PatternByNotCovariate", "/PATTERN=AGE(1) BY GROUP", {{18887, 1, 3}}},
        BadInput{"PatternByNotCategorical", "!TIME WITH AGE GROUP /STATUS=STATUS(1)"
                                            " /PATTERN=AGE(1) BY GROUP",
                 {{18888, 1, 3}}},
        BadInput{"PatternByListed", "!TIME WITH AGE SEX /STATUS=STATUS(1)"
                                    " /PATTERN=SEX('m') BY SEX",
                 {{18919, 1, 3}}}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// The unknown name follows a valid covariate and comes before another subcommand, so the expected
// token can be neither the first nor the last word of the list's surroundings.
TEST_F(CoxParserTest, ContextThreeMessagesNameTheToken) {
  parse("TIME WITH AGE NOSUCH /STATUS=STATUS(1)");
  // This has to be an ASSERT: the next line indexes the first message, which is undefined
  // behaviour on an empty vector.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].token, "NOSUCH");
}

// The time variable can be given in a bare list, after VARIABLES with an equals sign, or after
// VARIABLES without one and behind STATUS. In the first two forms other words follow SEX, so the
// expected token distinguishes the time variable from whatever was read last.
TEST_F(CoxParserTest, StringTimeMessageNamesTheTimeVariable) {
  for (const char* text : {"SEX WITH AGE /STATUS=STATUS(1)", "VARIABLES = SEX WITH AGE /STATUS=STATUS(1)",
                           "/STATUS=STATUS(1) /VARIABLES SEX"}) {
    // The loop parses three commands within one test. Expecting exactly one message each time also
    // requires that messages from the previous pass are gone.
    parse(text);
    ASSERT_EQ(messages().size(), 1u) << text;
    EXPECT_EQ(messages()[0].number, 18941) << text;
    EXPECT_EQ(messages()[0].token, "SEX") << text;
  }
}

// The token must be the subcommand's keyword, not its argument EXCLUDE. The two arguments are
// opposites on purpose: INCLUDE sets inclmiss, so finding it clear at the end means the second
// MISSING took effect.
TEST_F(CoxParserTest, RepeatWarningPointsAtTheKeyword) {
  parse("TIME WITH AGE /STATUS=STATUS(1) /MISSING=INCLUDE /MISSING=EXCLUDE");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].number, 18820);
  EXPECT_EQ(messages()[0].token, "MISSING");
  EXPECT_FALSE(cox::CXBLK.inclmiss);  // the repeated subcommand is still processed
}

// The first command shows that the same terms do produce a term table. The second adds a bad PRINT
// keyword at the very end, when the terms have already been read, so the zeros below mean that
// nothing usable remains after the error.
TEST_F(CoxParserTest, ErrorsLeaveNoTablesBehind) {
  parse("TIME WITH AGE DOSE /STATUS=STATUS(1)");
  // Without this check the zeros expected later would prove little, since they would also be found
  // if the table were never built.
  ASSERT_NE(cox::CXBLK.trmtab, 0);
  parse("TIME WITH AGE DOSE /STATUS=STATUS(1) /PRINT=NOSUCH");
  EXPECT_EQ(cox::CXBLK.trmtab, 0);
  EXPECT_EQ(cox::CXBLK.ntrm, 0);
  EXPECT_EQ(cox::CXBLK.methtab, 0);
}

// The dictionary runs X4, LONGSTR, CITY, so the refused variable lies strictly between the two
// names that the command spells out.
TEST_F(CoxParserTest, StringInsideRangeIsNamedInItsMessage) {
  // X4 TO CITY passes over LONGSTR, which the message names although it is no token.
  parse("TIME WITH X4 TO CITY /STATUS=STATUS(1)");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].token, "LONGSTR");
}

// The model holds AGE alone: TIME is the time variable and DOSE is not used elsewhere in the
// command. The check must not stop at the first variable that fails.
TEST_F(CoxParserTest, PatternCheckListsTheVariable) {
  parse("TIME WITH AGE /STATUS=STATUS(1) /PATTERN=TIME(3) DOSE(2)");
  // Both variables are looked up; each gets its line.
  EXPECT_EQ(messageNumbers(), (std::vector<int32_t>{18886, 18886}));
  // The message numbers come from the log, but the variable names are looked for in the listing
  // text. The whole sentence is matched for TIME and only its ending for DOSE, so a change of
  // wording has to be made here too.
  EXPECT_NE(listingText().find("The following pattern variable is not a covariate: TIME"),
            std::string::npos)
      << listingText();
  EXPECT_NE(listingText().find("not a covariate: DOSE"), std::string::npos);
}

// Loading is asserted first, because looking up texts says nothing useful if the catalogue file
// could not be read.
TEST_F(CoxParserTest, EveryMessageHasACatalogueText) {
  ASSERT_TRUE(host::loadMessageCatalogue(host::catalogueDir() + "/messages.txt"));
  // This list is kept by hand and isn't derived from the parser. A new message number has to be
  // added here, or a missing text for it will go unnoticed. Numbers such as 657, 751 and 753,
  // which the tests also expect, are not in it.
  const std::vector<int32_t> numbers = {
      18502, 18503, 18504, 18505, 18507, 18509, 18511, 18512, 18513, 18514, 18515, 18516,
      18517, 18518, 18519, 18520, 18521, 18525, 18527, 18531, 18533, 18540, 18541, 18542,
      18543, 18544, 18801, 18802, 18803, 18804, 18806, 18807, 18808, 18809, 18810, 18811,
      18812, 18813, 18814, 18815, 18816, 18817, 18818, 18819, 18820, 18821, 18822, 18823,
      18824, 18825, 18826, 18827, 18828, 18829, 18854, 18855, 18856, 18857, 18858, 18859,
      18860, 18861, 18863, 18875, 18876, 18877, 18878, 18879, 18880, 18881, 18882, 18883,
      18884, 18885, 18886, 18887, 18888, 18891, 18892, 18893, 18894, 18895, 18896, 18897,
      18898, 18899, 18900, 18901, 18909, 18910, 18911, 18912, 18913, 18914, 18915, 18916,
      18917, 18918, 18919, 18921, 18922, 18923, 18925, 18926, 18927, 18928, 18931, 18935,
      18936, 18937, 18940, 18941, 18942};
  // EXPECT with the number streamed in lets one run report every number that lacks a text.
  for (int32_t n : numbers) EXPECT_FALSE(host::messageText(n).empty()) << n;
}

}  // namespace
}  // namespace coxtest
