// The Cox dialogs driven through their callback: covariate terms and the categorical lists,
// contrast fragments, plot values and patterns, the status checks and the time program.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/categorical/catcov.h"
#include "dialogs/cox/cbcox.h"
#include "dialogs/cox/plots.h"
#include "host/dialog.h"

using namespace host::dlg;

namespace {

// These tests open a dialog from its template, play user actions on its controls and read back
// list texts, use counts, messages and recorded calls. SetUp opens dialog 76, and a test may call
// open() again to start afresh with another dialog number or other variables; the helpers then act
// on the dialog opened last. select() only marks items and sends no event, so press(), back() or
// userEvent() has to follow before the callback can react. TearDown checks the dialog's invariants
// while it still exists, then resets the manager and looks for leaks.
class CoxDialog : public ::testing::Test {
 protected:
  int32_t dialog = 76;
  // open() hands these to setMirror, so a test that changes them must call open() again before
  // they count. SEX is the only string variable here, which is why it alone gets the string
  // treatment in the lists.
  std::vector<DictEntry> variables = {{"AGE", 0, kTypeNumeric}, {"SEX", 1, kTypeString}, {"TIME", 2, kTypeNumeric},
                                      {"STATUS", 3, kTypeNumeric}, {"B", 4, kTypeNumeric}, {"A", 5, kTypeNumeric}};
  void open(int32_t number) {
    dialog = number;
    resetDialogManager();
    clearBoxLog();
    clearEngineLog();
    clearAnswers();
    clearCallTrace();
    setEngineBusy(false);
    setDefaultAnswer(1);
    setMirror(variables);
    std::string problem;
    ASSERT_TRUE(loadTemplateFile(std::string(VELK_DIALOG_TEMPLATES) + "/cox" + std::to_string(number) + ".json", problem)) << problem;
    registerCallback("CBCOX", velkdlg::CBCOX);
    ASSERT_TRUE(openDialog(number, problem)) << problem;
  }
  void SetUp() override { open(76); }
  void TearDown() override {
    EXPECT_TRUE(checkDialogInvariants(dialog).empty()) << checkDialogInvariants(dialog).front();
    resetDialogManager();
    EXPECT_TRUE(leakReport().empty()) << leakReport().front();
  }
  // Replaces the whole selection. An item the list does not hold is skipped without an error: with
  // "AGE(Mean)" in the list, asking for "AGE" leaves nothing selected.
  void select(int32_t list, std::vector<std::string> items) {
    ControlRecord* c = findControl(dialog, list);
    std::fill(c->box.selected.begin(), c->box.selected.end(), false);
    for (const auto& t : items)
      for (size_t i = 0; i < c->box.texts.size(); ++i)
        if (c->box.texts[i] == t) c->box.selected[i] = true;
  }
  // An arrow's event depends on its current direction, so the direction must be set before the
  // press; other controls get the plain pressed event.
  void press(int32_t id) {
    ControlRecord* c = findControl(dialog, id);
    int32_t event = kEventPressed;
    if (c->kind == ControlKind::Arrow) event = c->current().state == kArrowBack ? kEventTransferOut : kEventTransferIn;
    userEvent(dialog, id, event);
  }
  // press() reads the arrow's state to choose transfer out. Forward is restored afterwards, so
  // that a later press() of the same arrow moves items in again.
  void back(int32_t arrow) {
    findControl(dialog, arrow)->current().state = kArrowBack;
    press(arrow);
    findControl(dialog, arrow)->current().state = kArrowForward;
  }
  // A missing list and an empty one both give an empty vector.
  std::vector<std::string> texts(int32_t id) {
    StringList* l = velkdlg::ListOf(dialog, id);
    return l ? DlgListText(*l) : std::vector<std::string>{};
  }
  // The use count hangs on the list element's data; -1 means the text is not in the list, which
  // differs from any count of uses.
  int32_t count(int32_t id, const std::string& text) {
    StringList* l = velkdlg::ListOf(dialog, id);
    int32_t at = DlgListFind(*l, text);
    return at < 0 ? -1 : *velkdlg::UseCountOf(l->elements[static_cast<size_t>(at)].data);
  }
  int32_t messages(int32_t number) {
    return static_cast<int32_t>(std::count_if(boxLog().begin(), boxLog().end(), [&](const MessageEntry& e) { return e.number == number; }));
  }
  // Only calls recorded at a depth above 0 count.
  bool sent(int32_t control, int32_t event) {
    return std::any_of(callTrace().begin(), callTrace().end(), [&](const CallRecord& r) { return r.control == control && r.event == event && r.depth > 0; });
  }
};

// One-character suffix that the items of string variables carry in lists 340 and 399; expected
// texts must include it to match.
const std::string kMark(1, DlgStringMark());

TEST_F(CoxDialog, TermsKeepTheCategoricalListsInStep) {
  select(100, {"AGE", "SEX"});
  press(163);
  EXPECT_EQ(texts(165), (std::vector<std::string>{"AGE", "SEX(Cat)"}));
  // A string variable is categorical at once, never in the left list.
  EXPECT_EQ(texts(320), std::vector<std::string>{"AGE"});
  EXPECT_EQ(texts(340), std::vector<std::string>{"SEX(INDICATOR)" + kMark});
  select(100, {"SEX", "AGE"});
  press(164);
  EXPECT_EQ(texts(165).back(), "AGE*SEX(Cat)");
  // Two terms now use AGE, the main effect and the interaction, so its single entry in list 320
  // counts 2. Removing one term lowers the count, and the entry goes only with the last term.
  EXPECT_EQ(count(320, "AGE"), 2);
  // Adding a variable already there only selects it.
  select(100, {"AGE"});
  press(163);
  EXPECT_EQ(texts(165).size(), 3u);
  select(165, {"AGE"});
  back(163);
  EXPECT_EQ(texts(320), std::vector<std::string>{"AGE"});  // still used by the interaction
  EXPECT_EQ(count(320, "AGE"), 1);
  select(165, {"SEX(Cat)", "AGE*SEX(Cat)"});
  back(163);
  EXPECT_TRUE(texts(165).empty());
  EXPECT_TRUE(texts(320).empty());
  EXPECT_TRUE(texts(340).empty());
  // The test sends neither event to 165 itself; they are found only if moving terms out through
  // the arrow raised them.
  EXPECT_TRUE(sent(165, kEventSelectionLost));
  EXPECT_TRUE(sent(165, kEventEmpty));
  EXPECT_EQ(messages(3346), 0);
}

// The dictionary order is TIME, B, A, so the expected A*B*TIME shows that names are sorted
// alphabetically within a term. The second press must not add the same term again.
TEST_F(CoxDialog, InteractionVariablesAreSortedAndNotRepeated) {
  select(100, {"A", "TIME", "B"});
  press(164);
  press(164);
  EXPECT_EQ(texts(165), std::vector<std::string>{"A*B*TIME"});
}

// A fragment is the name in parentheses, an equals sign and the contrast. The string mark is
// dropped, "(first)" becomes "(1)", and an item without a contrast, such as PH, gets INDICATOR.
TEST_F(CoxDialog, ContrastFragmentsFollowTheRightList) {
  struct Case {
    std::string item, fragment;
  } cases[] = {{"AGE(INDICATOR)", "(AGE)=INDICATOR"},
               {"RACE(DEVIATION(first))", "(RACE)=DEVIATION(1)"},
               {"SEX(INDICATOR(first))" + kMark, "(SEX)=INDICATOR(1)"},
               {"SEX(SIMPLE)" + kMark, "(SEX)=SIMPLE"},
               {"PH", "(PH)=INDICATOR"}};
  // Items go straight into the list, so names such as RACE and PH need not be in the dictionary.
  for (const Case& c : cases) addListItem(dialog, 340, c.item, nullptr);
  velkdlg::vBuildContrastFragments(dialog, 340, 75);
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.fragment);
  EXPECT_EQ(texts(75), expected);
  // The control's state holds the number of fragments built, here 5 for five items.
  EXPECT_EQ(findControl(dialog, 75)->current().state, 5);
}

TEST_F(CoxDialog, ContrastChangeAndReferenceCategory) {
  // Set before open(), which passes them on. Two string variables are needed to show that the
  // message below comes once and not once per variable.
  variables = {{"SEX", 0, kTypeString}, {"GRP", 1, kTypeString}, {"AGE", 2, kTypeNumeric}};
  open(76);
  select(100, {"SEX", "GRP", "AGE"});
  press(163);
  press(190);
  // AGE is the one variable still to be moved by hand: SEX and GRP, being strings, entered list
  // 340 when their terms were added.
  select(320, {"AGE"});
  press(330);
  EXPECT_EQ(texts(340).back(), "AGE(INDICATOR)");
  ControlRecord* contrast = findControl(dialog, 350);
  contrast->current().state = 6;  // POLYNOMIAL
  select(340, {"SEX(INDICATOR)" + kMark, "GRP(INDICATOR)" + kMark, "AGE(INDICATOR)"});
  press(360);
  EXPECT_EQ(messages(4550), 1);  // once per Change, whatever the number of string variables
  EXPECT_EQ(texts(340).back(), "AGE(POLYNOMIAL)");
  contrast->current().state = 1;  // SIMPLE, reference first
  // Option 366 puts the reference category inside the contrast, giving SIMPLE(first).
  DlgSelectOption(dialog, 366);
  press(360);
  EXPECT_EQ(texts(340), (std::vector<std::string>{"SEX(SIMPLE(first))" + kMark, "GRP(SIMPLE(first))" + kMark, "AGE(SIMPLE(first))"}));
  // AGE became categorical through the lists, so its term now gains the (Cat) that the string
  // variables' terms also carry.
  press(23);
  EXPECT_EQ(texts(165), (std::vector<std::string>{"SEX(Cat)", "GRP(Cat)", "AGE(Cat)"}));
  // String variables may not go back to the left list.
  select(340, {"SEX(SIMPLE(first))" + kMark});
  userEvent(dialog, 340, kEventSelection);
  EXPECT_FALSE(findControl(dialog, 330)->current().enabled);
}

TEST_F(CoxDialog, PlotValuesAndPatterns) {
  // With a decimal comma in force, the value entered as 61,5 must still reach the list and the
  // pattern as 61.5.
  setDecimalChar(',');
  select(100, {"AGE", "SEX", "TIME"});
  press(163);
  press(300);
  EXPECT_EQ(texts(399), (std::vector<std::string>{"AGE(Mean)", "SEX(Cat)(Mean)" + kMark, "TIME(Mean)"}));
  DlgSelectOption(dialog, 411);
  select(399, {"AGE"});
  select(399, {"AGE(Mean)"});
  DlgSetControlText(dialog, 430, "61,5");
  press(440);
  select(399, {"SEX(Cat)(Mean)" + kMark});
  userEvent(dialog, 399, kEventSelection);
  // A string value is quoted by the callback: it takes any text of one line.
  EXPECT_EQ(findControl(dialog, 430)->current().inputMode, kInputQuoted);
  // The apostrophe is doubled when the value is quoted, so o'k becomes 'o''k'.
  EXPECT_TRUE(DlgTypeText(dialog, 430, "o'k"));
  press(440);
  EXPECT_EQ(texts(399), (std::vector<std::string>{"AGE(61.5)", "SEX(Cat)('o''k')" + kMark, "TIME(Mean)"}));
  // Patterns keep only the covariates given a value: TIME(Mean) is left out, and SEX loses both
  // its (Cat) and its string mark.
  velkdlg::vCoxBuildPatterns(dialog, 399, 76);
  EXPECT_EQ(texts(76), (std::vector<std::string>{"AGE(61.5)", "SEX('o''k')"}));
  setDecimalChar('.');
}

TEST_F(CoxDialog, StatusVariableChecks) {
  // An empty status list leaves Define Event disabled and the event fields as they were.
  DlgEnableControl(dialog, 241);
  userEvent(dialog, 140, kEventSelection);
  EXPECT_FALSE(findControl(dialog, 241)->current().enabled);
  velkdlg::vSetEventInputMode(dialog, 140, 250, 254);
  EXPECT_EQ(findControl(dialog, 250)->stored.inputMode, kInputNumbers);
  EXPECT_EQ(findControl(dialog, 254)->stored.inputMode, 0);
  select(100, {"STATUS"});
  press(141);
  userEvent(dialog, 140, kEventSelection);
  EXPECT_TRUE(findControl(dialog, 241)->current().enabled);
  // STATUS is still in the list; the empty event alone is enough to disable the button.
  userEvent(dialog, 140, kEventEmpty);
  EXPECT_FALSE(findControl(dialog, 241)->current().enabled);
}

TEST(CoxTimeProgram, TextHasTwoLineFeedsAndNoFinalOne) {
  EXPECT_EQ(velkdlg::CoxTimeProgram("KARNO * LN(T_)"), "TIMEVARS.\nLET T_COV_ = KARNO * LN(T_).\nEND TIMEVARS.");
}

TEST_F(CoxDialog, TimeCovariateSubmission) {
  struct Case {
    const char* what;
    std::string expression;
    bool busy;
    int32_t answer;
    int32_t message;
    bool submitted;
  } cases[] = {{"busy engine", "KARNO*LN(T_)", true, 1, 3405, false},
               {"no T_, go back", "KARNO*2", false, 1, 4534, false},
               {"no T_, go on", "KARNO*2", false, 0, 4534, true},
               {"t_ in lower case", "karno*ln(t_)", false, 1, 0, true},
               {"T_ inside a longer name", "XT_ + 1", false, 1, 4534, false}};
  for (const Case& c : cases) {
    // Reopening gives each case a fresh dialog, so that stayOpen and the message count owe nothing
    // to the case before.
    open(22);
    setEngineBusy(c.busy);
    queueAnswer(c.answer);
    DlgSetControlText(dialog, 704, c.expression);
    velkdlg::CBCOX(790, 704, 0, 1, 0, dialog, 5303);
    EXPECT_EQ(c.message == 0 ? 0 : messages(c.message), c.message == 0 ? 0 : 1) << c.what;
    EXPECT_EQ(submissions().size(), c.submitted ? 1u : 0u) << c.what;
    // A refused submission must keep the dialog open for correction, and an accepted one must let
    // it close.
    EXPECT_EQ(DlgDialogTable(dialog)->stayOpen, c.submitted ? 0 : 1) << c.what;
    setEngineBusy(false);
    // A case that asks no question, such as t_ in lower case, leaves its queued answer unused; it
    // must not answer a later question.
    clearAnswers();
  }
}

TEST_F(CoxDialog, TimeNamesClashInAnyLetterCase) {
  // Both T_COV_ and T_ are reserved names. open() clears the message log, so each name starts from
  // zero: one message on opening and a second from the direct call.
  for (const char* name : {"t_cov_", "T_COV_", "T_"}) {
    variables = {{"AGE", 0, kTypeNumeric}, {name, 1, kTypeNumeric}};
    open(22);  // its compute window opens first, with notice 75: the check runs at once
    EXPECT_EQ(messages(4535), 1) << name;
    velkdlg::vCoxCheckTimeNames(dialog, 4532, 4533);
    EXPECT_EQ(messages(4535), 2) << name;
    EXPECT_EQ(DlgDialogTable(dialog)->stayOpen, 1) << name;
  }
}

}  // namespace
