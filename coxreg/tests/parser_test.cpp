// The COXREG parser: what each subcommand's main forms leave in CXBLK and the model tables.
#include <gtest/gtest.h>

#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "host/blocks.h"
#include "parser_fixture.h"

namespace coxtest {
namespace {

using cox::CXBLK;
using Terms = std::vector<std::vector<std::string>>;
using Methods = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

using CoxParser = CoxParserTest;

TEST_F(CoxParser, BareVariableListIsTheVariablesSubcommand) {
  parse("TIME WITH AGE DOSE /STATUS=STATUS(1).");
  EXPECT_EQ(messages(), std::vector<LoggedMessage>{});
  EXPECT_EQ(CXBLK.timevar, var("TIME"));
  EXPECT_EQ(CXBLK.statvar, var("STATUS"));
  EXPECT_EQ(terms(), (Terms{{"AGE"}, {"DOSE"}}));
  // No method subcommand: one default block (code 1) with both covariates.
  EXPECT_EQ(methods(), (Methods{{1, {1, 2}}}));
  // The first place belongs to the strata variable. With no STRATA the time variable fills it, so
  // TIME appears twice; with STRATA=GROUP, as in a later test, the list starts GROUP, TIME.
  EXPECT_EQ(missingList(), (std::vector<std::string>{"TIME", "TIME", "STATUS", "AGE", "DOSE"}));
  EXPECT_EQ(CXBLK.nmissx, CXBLK.nmiss);
}

TEST_F(CoxParser, VariablesKeywordWithoutWithReadsNoCovariates) {
  parse("VARIABLES=TIME /STATUS=STATUS(1) /ENTER X1.");
  EXPECT_EQ(messages(), std::vector<LoggedMessage>{});
  EXPECT_EQ(CXBLK.timevar, var("TIME"));
  // The VARIABLES record has no terms of its own: no default block, ENTER keeps X1.
  EXPECT_EQ(terms(), (Terms{{"X1"}}));
  EXPECT_EQ(methods(), (Methods{{31, {1}}}));
}

// The command writes five terms and four remain. "*" means the same as BY, and two interactions
// are equal only if their variables come in the same order. X1 and X2 also stand alone, so no
// hidden terms are needed for the interactions.
TEST_F(CoxParser, RepeatedTermsAreStoredOnce) {
  parse("TIME WITH X1 X2 X1 BY X2 X2*X1 X1 /STATUS=STATUS(1).");
  EXPECT_EQ(messages(), std::vector<LoggedMessage>{});
  // X1 BY X2 and X2 BY X1 are different terms; the final X1 is dropped.
  EXPECT_EQ(terms(), (Terms{{"X1"}, {"X2"}, {"X1", "X2"}, {"X2", "X1"}}));
  EXPECT_EQ(hiddenFlags(), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST_F(CoxParser, ToRangeAddsEveryVariableInDictionaryOrder) {
  parse("TIME WITH X1 TO X4 /STATUS=STATUS(1).");
  EXPECT_EQ(messages(), std::vector<LoggedMessage>{});
  EXPECT_EQ(terms(), (Terms{{"X1"}, {"X2"}, {"X3"}, {"X4"}}));
}

TEST_F(CoxParser, VariablesOnlyInInteractionsBecomeHiddenTermsFirst) {
  // A and B written alone, X3 BY X1 with X1 before X3 in the dictionary: X1 and X3 are
  // hidden terms 1 and 2 (dictionary order), then AGE and DOSE, then the interaction.
  parse("TIME WITH AGE DOSE X3 BY X1 /STATUS=STATUS(1).");
  // The interaction keeps its written order, X3 then X1, although the hidden terms made from it
  // follow the dictionary. Method blocks refer to terms by position, so this order matters beyond
  // display.
  EXPECT_EQ(terms(), (Terms{{"X1"}, {"X3"}, {"AGE"}, {"DOSE"}, {"X3", "X1"}}));
  EXPECT_EQ(hiddenFlags(), (std::vector<int32_t>{1, 1, 0, 0, 0}));
  // The count includes hidden terms: two hidden and three written.
  EXPECT_EQ(CXBLK.ntrm, 5);
  // Naming X3 alone too makes it a model term; only X1 stays hidden.
  parse("TIME WITH AGE DOSE X3 X3 BY X1 /STATUS=STATUS(1).");
  // X3 moves behind DOSE, to the place where it was written, and no longer sits among the hidden
  // terms at the front.
  EXPECT_EQ(terms(), (Terms{{"X1"}, {"AGE"}, {"DOSE"}, {"X3"}, {"X3", "X1"}}));
  EXPECT_EQ(hiddenFlags(), (std::vector<int32_t>{1, 0, 0, 0, 0}));
}

// Hidden X1, X2 and X3 come first, then AGE and DOSE in written order, then the pair and the
// triple, although the triple was written first.
TEST_F(CoxParser, TermsAreOrderedByLength) {
  parse("TIME WITH X1 BY X2 BY X3 AGE X1 BY X2 DOSE /STATUS=STATUS(1).");
  EXPECT_EQ(terms(), (Terms{{"X1"}, {"X2"}, {"X3"}, {"AGE"}, {"DOSE"}, {"X1", "X2"},
                            {"X1", "X2", "X3"}}));
}

// The text goes between the slash and " X1 X2.", so it holds the subcommand and an optional
// criterion but no variables.
struct MethodCase {
  const char* methodText;
  int32_t code;
};

class CoxMethodCodes : public CoxParserTest, public ::testing::WithParamInterface<MethodCase> {};

// There is no WITH list, so both terms come from the method subcommand itself and are numbered 1
// and 2.
TEST_P(CoxMethodCodes, MethodAndCriterionGiveTheCode) {
  parse(std::string("TIME /STATUS=STATUS(1) /") + GetParam().methodText + " X1 X2.");
  EXPECT_EQ(messages(), std::vector<LoggedMessage>{});
  ASSERT_EQ(methods().size(), 1u);
  // The units digit tells the method: 1 ENTER, 2 FSTEP, 3 BSTEP. The tens digit tells the
  // criterion: 1 WALD, 2 LR, 3 COND. FSTEP(LR) is therefore 22 and BSTEP(WALD) 13, while a method
  // with no criterion gets the 30s, the same as COND.
  EXPECT_EQ(methods()[0].first, GetParam().code);
  EXPECT_EQ(methods()[0].second, (std::vector<int32_t>{1, 2}));
}

INSTANTIATE_TEST_SUITE_P(
    CoxMethodForms, CoxMethodCodes,
    ::testing::Values(MethodCase{"ENTER", 31}, MethodCase{"METHOD=ENTER", 31},
                      MethodCase{"FSTEP", 32}, MethodCase{"STEP", 32},
                      MethodCase{"FSTEP(WALD)", 12}, MethodCase{"FSTEP(LR)", 22},
                      MethodCase{"FSTEP(COND)", 32}, MethodCase{"FSTEP()", 32},
                      MethodCase{"BSTEP", 33}, MethodCase{"METHOD=BSTEP(LR)", 23},
                      MethodCase{"METHOD BSTEP(WALD)", 13}, MethodCase{"METHOD=FSTEP(LR)", 22},
                      MethodCase{"METHOD=STEP", 32}));

TEST_F(CoxParser, MethodBlocksGetTheModelTermsAndJoinTheUnion) {
  // ENTER X1 and FSTEP X2 after VARIABLES with X1: X2 joins the model after X1.
  parse("TIME WITH X1 /STATUS=STATUS(1) /ENTER X1 /FSTEP X2.");
  EXPECT_EQ(terms(), (Terms{{"X1"}, {"X2"}}));
  // Term numbers count from 1 and index the term table: X2, added by FSTEP, is term 2.
  EXPECT_EQ(methods(), (Methods{{31, {1}}, {32, {2}}}));
  // An empty BSTEP and BSTEP ALL take the VARIABLES terms only; X3 joins afterwards.
  parse("TIME WITH X1 /STATUS=STATUS(1) /METHOD=BSTEP /BSTEP ALL /ENTER X3.");
  EXPECT_EQ(messages(), std::vector<LoggedMessage>{});
  EXPECT_EQ(terms(), (Terms{{"X1"}, {"X3"}}));
  // Both BSTEP blocks keep term 1 alone. Adding X3 as term 2 for the last block must not widen the
  // earlier ones.
  EXPECT_EQ(methods(), (Methods{{33, {1}}, {33, {1}}, {31, {2}}}));
}

TEST_F(CoxParser, NoCovariatesGiveNoBlocks) {
  parse("TIME /STATUS=STATUS(1).");
  EXPECT_FALSE(errorFlag());
  EXPECT_EQ(CXBLK.ntrm, 0);
  EXPECT_EQ(CXBLK.nblock, 0);
  // These are the three places used without covariates; AGE and DOSE in the first test bring the
  // list to five.
  EXPECT_EQ(CXBLK.nmiss, 3);
}

TEST_F(CoxParser, CategoricalAndContrastMakeTheCategoricalTable) {
  // SEX is a string covariate (categorical without being named); GROUP is named; DOSE has
  // a contrast; X1 is named on CATEGORICAL but is no covariate and is dropped.
  parse("TIME WITH AGE SEX GROUP DOSE /STATUS=STATUS(1) /CATEGORICAL=GROUP X1"
        " /CONTRAST(DOSE)=POLYNOMIAL(1 2 4) /CONTRAST(GROUP)=INDICATOR(1).");
  EXPECT_EQ(messages(), std::vector<LoggedMessage>{});
  const auto cats = categorical();
  ASSERT_EQ(cats.size(), 3u);
  // Code 0 marks a categorical variable for which no contrast was given. Entries follow the order
  // of the terms, not that of the subcommands: DOSE's contrast is written before GROUP's, yet
  // GROUP comes first here.
  EXPECT_EQ(cats[0], (Categorical{"SEX", 0, 0, 0}));
  EXPECT_EQ(cats[1], (Categorical{"GROUP", cox::tbl::kCtrIndicator, 1, 0}));
  EXPECT_EQ(cats[2].name, "DOSE");
  EXPECT_EQ(cats[2].code, cox::tbl::kCtrPolynomial);
  EXPECT_EQ(cats[2].nvalues, 3);
  // The parameter cell of a POLYNOMIAL entry names its value list.
  EXPECT_EQ(contrastValues("DOSE"), (std::vector<double>{1, 2, 4}));
  EXPECT_EQ(CXBLK.ncatv, 3);
  // Only DOSE and GROUP have a contrast, so this is one less than the number of categorical
  // variables.
  EXPECT_EQ(CXBLK.nctr, 2);
}

struct ContrastCase {
  const char* text;
  int32_t code;
  int32_t param;  // reference category, or value count for lists
  std::vector<double> values;
};

class CoxContrastForms : public CoxParserTest, public ::testing::WithParamInterface<ContrastCase> {};

// GROUP isn't named on CATEGORICAL in these commands, so the contrast alone must make it
// categorical.
TEST_P(CoxContrastForms, EveryKindIsStored) {
  const ContrastCase& c = GetParam();
  parse(std::string("TIME WITH GROUP /STATUS=STATUS(1) /CONTRAST(GROUP)") + c.text + ".");
  EXPECT_EQ(messages(), std::vector<LoggedMessage>{});
  ASSERT_EQ(CXBLK.ncatv, 1);
  const auto cat = categorical()[0];
  EXPECT_EQ(cat.code, c.code);
  // For a row without values the parameter is compared directly: 0 when no category was given,
  // otherwise the reference category. For a row with values the parameter is not compared, and the
  // list is read back and checked in its place.
  if (c.values.empty()) {
    EXPECT_EQ(cat.param, c.param);
    EXPECT_EQ(cat.nvalues, 0);
  } else {
    EXPECT_EQ(contrastValues("GROUP"), c.values);
  }
}

// An empty text gives DEVIATION, code 1. The equals sign may be replaced by a blank, keywords may
// be shortened as in POLY and IND, and "=INDICATOR=2" stores the same as "=IND(2)". Commas and
// blanks both separate list values.
INSTANTIATE_TEST_SUITE_P(
    CoxContrastKinds, CoxContrastForms,
    ::testing::Values(ContrastCase{"", 1, 0, {}}, ContrastCase{"=DEVIATION", 1, 0, {}},
                      ContrastCase{"=DEVIATION(3)", 1, 3, {}}, ContrastCase{"=SIMPLE", 3, 0, {}},
                      ContrastCase{" SIMPLE(1)", 3, 1, {}}, ContrastCase{"=DIFFERENCE", 2, 0, {}},
                      ContrastCase{"=HELMERT", 4, 0, {}}, ContrastCase{"=REPEATED", 6, 0, {}},
                      ContrastCase{"=POLYNOMIAL", 5, 0, {}},
                      ContrastCase{"=POLY(1, 2, 5.5)", 5, 0, {1, 2, 5.5}},
                      ContrastCase{"=SPECIAL(1 0 -1 0 1 -1)", 8, 0, {1, 0, -1, 0, 1, -1}},
                      ContrastCase{"=INDICATOR", 7, 0, {}}, ContrastCase{"=IND(2)", 7, 2, {}},
                      ContrastCase{"=INDICATOR=2", 7, 2, {}}));

// The warning has severity 2, so the command remains valid. The single entry with HELMERT shows
// that the later contrast overwrote the first and was not added beside it.
TEST_F(CoxParser, LaterContrastReplacesTheEarlierOneWithAWarning) {
  parse("TIME WITH GROUP /STATUS=STATUS(1) /CONTRAST(GROUP)=SIMPLE /CONTRAST(GROUP)=HELMERT.");
  EXPECT_EQ(messageNumbers(), (std::vector<int32_t>{18511}));
  EXPECT_EQ(messages()[0].severity, 2);
  EXPECT_FALSE(errorFlag());
  ASSERT_EQ(categorical().size(), 1u);
  EXPECT_EQ(categorical()[0].code, cox::tbl::kCtrHelmert);
}

// Uses a list of 33 values, much longer than in the other tests. Comparing the full list shows
// that early values keep their place and content however storage is enlarged while reading.
TEST_F(CoxParser, LongValueListGrowsByHalf) {
  std::string list;
  std::vector<double> expected;
  for (int k = 1; k <= 33; ++k) {
    list += std::to_string(k) + " ";
    expected.push_back(k);
  }
  parse("TIME WITH GROUP /STATUS=STATUS(1) /CONTRAST(GROUP)=POLYNOMIAL(" + list + ").");
  EXPECT_EQ(messages(), std::vector<LoggedMessage>{});
  EXPECT_EQ(contrastValues("GROUP"), expected);
}

TEST_F(CoxParser, StrataMissingPlotPrintCriteria) {
  parse("TIME WITH AGE /STATUS=STATUS(1) /STRATA=GROUP /MISSING=INCLUDE /PLOT=SURVIVAL LML"
        " /PRINT=CORR CI(90) /CRITERIA=ITERATE(7.9) LCON(0.001) BCON(1e-3) PIN(.1) POUT(.2)"
        " TOLER(1e-6) ACON(5).");
  EXPECT_EQ(messages(), std::vector<LoggedMessage>{});
  EXPECT_EQ(CXBLK.stratvar, var("GROUP"));
  EXPECT_TRUE(CXBLK.inclmiss);
  // The flags stand for SURVIVAL, HAZARD and LML in that order, so this command sets the first and
  // last only.
  EXPECT_TRUE(CXBLK.plotflag[0]);
  EXPECT_FALSE(CXBLK.plotflag[1]);
  EXPECT_TRUE(CXBLK.plotflag[2]);
  EXPECT_TRUE(CXBLK.wantsurv);  // a plot needs the baseline functions
  EXPECT_TRUE(CXBLK.prtcorr);
  EXPECT_DOUBLE_EQ(CXBLK.cilevel, 0.90);
  // The fraction is cut off, not rounded: 7.9 gives 7.
  EXPECT_EQ(CXBLK.maxiter, 7);
  // LCON is read as a percentage, so 0.001 is stored as 0.001 / 100 = 0.00001. BCON in the same
  // command is stored as written.
  EXPECT_DOUBLE_EQ(CXBLK.lcon, 0.00001);
  EXPECT_DOUBLE_EQ(CXBLK.bcon, 0.001);
  EXPECT_DOUBLE_EQ(CXBLK.pin, 0.1);
  EXPECT_DOUBLE_EQ(CXBLK.pout, 0.2);
  EXPECT_DOUBLE_EQ(CXBLK.toler, 1e-6);
  // STRATA comes first in the missing list.
  EXPECT_EQ(missingList(), (std::vector<std::string>{"GROUP", "TIME", "STATUS", "AGE"}));
}

// CXBLK outlives a command. The first parse moves settings away from their defaults, and the
// second must bring them back though it mentions none of them.
TEST_F(CoxParser, DefaultsAreRestoredByEveryCommand) {
  parse("TIME WITH AGE /STATUS=STATUS(1) /PLOT=ALL /PRINT=ALL /CRITERIA=ITERATE(3) PIN(.2)"
        " /EXTERNAL /MISSING=INCLUDE.");
  EXPECT_TRUE(CXBLK.plotflag[1]);
  EXPECT_TRUE(CXBLK.prtbase);
  EXPECT_TRUE(CXBLK.external);
  EXPECT_DOUBLE_EQ(CXBLK.cilevel, 0.95);
  parse("TIME WITH AGE /STATUS=STATUS(1).");
  EXPECT_FALSE(CXBLK.plotflag[0] || CXBLK.plotflag[1] || CXBLK.plotflag[2]);
  EXPECT_FALSE(CXBLK.prtbase || CXBLK.prtcorr || CXBLK.prtsumm || CXBLK.prtall);
  EXPECT_TRUE(CXBLK.prtdef);
  EXPECT_FALSE(CXBLK.external || CXBLK.inclmiss || CXBLK.wantsurv || CXBLK.wantse);
  EXPECT_EQ(CXBLK.maxiter, 20);
  EXPECT_DOUBLE_EQ(CXBLK.pin, 0.05);
  EXPECT_DOUBLE_EQ(CXBLK.pout, 0.1);
  EXPECT_DOUBLE_EQ(CXBLK.bcon, 0.0001);
  EXPECT_DOUBLE_EQ(CXBLK.lcon, 0.0000001);
  EXPECT_DOUBLE_EQ(CXBLK.toler, 0.00001);
  // -1 means that no confidence interval was asked for; PRINT=ALL had set 0.95 in the first
  // command.
  EXPECT_DOUBLE_EQ(CXBLK.cilevel, -1.0);
  EXPECT_EQ(CXBLK.nsave, 0);
  EXPECT_EQ(CXBLK.svnvar, 0);
  EXPECT_EQ(CXBLK.stratvar, 0);
}

TEST_F(CoxParser, PlotNoneClearsAndEmptyPlotKeeps) {
  // A repeated PLOT draws a warning and is processed: NONE clears what ALL set.
  parse("TIME WITH AGE /STATUS=STATUS(1) /PLOT=ALL /PLOT=NONE.");
  EXPECT_EQ(messageNumbers(), (std::vector<int32_t>{18820}));
  EXPECT_FALSE(CXBLK.plotflag[0] || CXBLK.plotflag[1] || CXBLK.plotflag[2]);
  // The request for the baseline functions came from the plots alone, so it has to go when they
  // are cleared.
  EXPECT_FALSE(CXBLK.wantsurv);
  parse("TIME WITH AGE /STATUS=STATUS(1) /PLOT=HAZARD /PLOT.");
  // The second PLOT names nothing and must leave HAZARD from the first one set.
  EXPECT_TRUE(CXBLK.plotflag[1]);
}

// The base column serves three checks: the PRINT flag itself and the two requests for baseline
// functions and their standard errors.
struct PrintCase {
  const char* text;
  bool summ, corr, base, def, all;
  double ci;
  std::vector<int32_t> messages;
};

class CoxPrintForms : public CoxParserTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(CoxPrintForms, FlagsAndWarnings) {
  const PrintCase& c = GetParam();
  parse(std::string("TIME WITH AGE /STATUS=STATUS(1) /PRINT") + c.text + ".");
  EXPECT_EQ(messageNumbers(), c.messages);
  EXPECT_EQ(CXBLK.prtsumm, c.summ);
  EXPECT_EQ(CXBLK.prtcorr, c.corr);
  EXPECT_EQ(CXBLK.prtbase, c.base);
  EXPECT_EQ(CXBLK.prtdef, c.def);
  EXPECT_EQ(CXBLK.prtall, c.all);
  EXPECT_DOUBLE_EQ(CXBLK.cilevel, c.ci);
  EXPECT_EQ(CXBLK.wantsurv, c.base);
  EXPECT_EQ(CXBLK.wantse, c.base);
}

// ALL turns on correlations, baseline and a 0.95 interval but not the summary. A keyword after ALL
// clears the ALL flag with warning 18504, yet what ALL had set stays on. SUMMARY replaces the
// default output, while BASELINE, CORR and CI are added to it. CI takes a percentage or a
// fraction: 95 becomes 0.95 and .8 stays 0.8. An empty PRINT warns and leaves the defaults.
INSTANTIATE_TEST_SUITE_P(
    CoxPrintKeywords, CoxPrintForms,
    ::testing::Values(
        PrintCase{"=ALL", false, true, true, false, true, 0.95, {}},
        PrintCase{"=SUMMARY", true, false, false, false, false, -1.0, {}},
        PrintCase{"=BASELINE", false, false, true, true, false, -1.0, {}},
        PrintCase{"=DEFAULT", false, false, false, true, false, -1.0, {}},
        PrintCase{"=CI", false, false, false, true, false, 0.95, {}},
        PrintCase{"=CI(95)", false, false, false, true, false, 0.95, {}},
        PrintCase{"=CI(.8)", false, false, false, true, false, 0.8, {}},
        PrintCase{"=ALL SUMMARY", true, true, true, false, false, 0.95, {18504}},
        PrintCase{"=CORR CORR", false, true, false, true, false, -1.0, {18503}},
        PrintCase{"", false, false, false, true, false, -1.0, {18531}}));

}  // namespace
}  // namespace coxtest
