// The dialog manager's text helpers, field checks, kept dialog states and range steps.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "dialogs/common/listbox.h"
#include "host/dialog.h"

using namespace host::dlg;

namespace {

// Runs the dialog manager's functions on tables of cases, first the two text helpers alone, then
// the checks and range steps on an open dialog. The fixture opens dialog 910 from a JSON template
// and moves three variables into factor list 150, so its tests start with A, B and C without
// ranges. A test sets control values, calls the function and then reads back control texts, list
// items, return values and logged message numbers. The teardown resets the manager before it asks
// for leaks, so state that a test leaves behind must be released by that reset.
TEST(DialogText, NamesAreWholeTokensOutsideQuotes) {
  struct Case {
    const char* text;
    const char* name;
    int32_t uses;
  } cases[] = {
      {"age*LN(T_)", "T_", 1},
      {"age*ln(t_)", "T_", 1},          // any case
      {"age*LN(T_2)", "T_", 0},         // a longer name is another name
      {"XT_ + 1", "T_", 0},
      {"'T_' + age", "T_", 0},          // inside a quoted text
      {"\"it''s T_\" + x", "T_", 0},
      {"'it''s' + T_", "T_", 1},        // a doubled apostrophe does not end the text
      {"x = T_.", "T_", 1},             // the terminator is not part of the name
      {"a.b + c", "a.b", 1},            // a period inside a name belongs to it
      {"1.5E3*b", "E3", 0},             // a number is not a name
      {"", "T_", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DlgTextUsesName(c.text, c.name), c.uses) << c.text << " / " << c.name;
}

TEST(DialogText, QuotingDoublesApostrophesAndGivesTheLengthFirst) {
  struct Case {
    const char* text;
    const char* quoted;
  } cases[] = {{"abc", "'abc'"}, {"it's", "'it''s'"}, {"", "''"}, {"''", "''''''"}};
  for (const Case& c : cases) {
    // A null block asks for the length only, terminator included: it's becomes 'it''s', 7
    // characters, so 8 is returned.
    int32_t need = DlgQuoteString(c.text, nullptr);
    ASSERT_EQ(need, static_cast<int32_t>(std::strlen(c.quoted)) + 1) << c.text;
    // The block has exactly the announced size and starts full of x, so the comparison holds only
    // if the function writes its own terminator.
    std::vector<char> block(static_cast<size_t>(need), 'x');
    EXPECT_EQ(DlgQuoteString(c.text, block.data()), need);
    EXPECT_STREQ(block.data(), c.quoted);
  }
}

// Dialog 910 with sub-dialog 911, whose edits 300 and 301 take the lower and upper bound. Hidden
// control 71 is the accept flag: the range step applies the bounds only if it is enabled when the
// sub-dialog ends.
constexpr const char* kRangeDialog = R"({
  "dialog": 910, "windows": [{"number": 910}, {"number": 911}],
  "controls": [
    {"id": 100, "kind": "list", "source": true},
    {"id": 150, "kind": "list", "factorList": true},
    {"id": 151, "kind": "arrow", "from": 100, "to": 150, "factorList": true},
    {"id": 101, "kind": "edit", "field": "expression"},
    {"id": 102, "kind": "edit"},
    {"id": 71, "kind": "hidden"},
    {"id": 300, "kind": "edit", "window": 911},
    {"id": 301, "kind": "edit", "window": 911},
    {"id": 20, "kind": "button", "action": "continue", "window": 911},
    {"id": 21, "kind": "button", "action": "cancel", "window": 911},
    {"id": 1, "kind": "button", "action": "ok"}
  ]
})";

class Services : public ::testing::Test {
 protected:
  // The variables are set before the dialog opens, because the template gives source list 100 no
  // items of its own. The transfer at the end empties 100 into 150, where the items read A(? ?),
  // B(? ?) and C(? ?).
  void SetUp() override {
    resetDialogManager();
    clearBoxLog();
    setMirror({{"A", 0, kTypeNumeric}, {"B", 1, kTypeNumeric}, {"C", 2, kTypeNumeric}});
    Json j;
    std::string problem;
    ASSERT_TRUE(parseJson(kRangeDialog, j, problem)) << problem;
    DialogRecord d;
    ASSERT_TRUE(dialogFromTemplate(j, d, problem)) << problem;
    registerDialog(std::move(d));
    ASSERT_TRUE(openDialog(910, problem)) << problem;
    select(100, {"A", "B", "C"});
    userEvent(910, 151, kEventTransferIn);
  }
  // The runner is dropped because the one set in the range test captures that test's locals by
  // reference. The front() call is evaluated only when the check fails, so an empty report is no
  // problem.
  void TearDown() override {
    setModalRunner(nullptr);
    resetDialogManager();
    EXPECT_TRUE(leakReport().empty()) << leakReport().front();
  }
  // Replaces the selection. Names are compared up to the first parenthesis, so "A" finds both a
  // plain A and A(1 3); a name that is not in the list is silently passed over.
  void select(int32_t list, std::vector<std::string> items) {
    ControlRecord* c = findControl(910, list);
    std::fill(c->box.selected.begin(), c->box.selected.end(), false);
    for (const auto& t : items)
      for (size_t i = 0; i < c->box.texts.size(); ++i)
        if (c->box.texts[i].substr(0, c->box.texts[i].find('(')) == t) c->box.selected[i] = true;
  }
  std::string text(int32_t id) { return findControl(910, id)->current().text; }
  // Reads the item list of the current state, not the box texts; the two are separate copies that
  // must agree.
  std::vector<std::string> items(int32_t id) { return DlgListText(*findControl(910, id)->current().items); }
  // Sets the texts of the factor items directly, as if ranges had been applied earlier.
  void ranges(std::vector<std::string> texts) {
    // Both copies of the text are written, since changing one alone would leave box and list in
    // disagreement. No more texts may be given than the list has items.
    ControlRecord* c = findControl(910, 150);
    for (size_t i = 0; i < texts.size(); ++i) c->live.items->elements[i].text = c->box.texts[i] = texts[i];
  }
};

// The edges are pinned from both sides: eight characters pass and nine fail, 99 passes and 100
// fails. Blanks around a name are accepted, a blank inside it is not.
TEST_F(Services, NameAndNumberFieldsVetoWithTheirMessage) {
  struct Case {
    bool number;
    const char* text;
    bool valid;
  } cases[] = {
      {false, "dose", true},     {false, "@x.1_#$", true}, {false, "ABCDEFGH", true},
      {false, "ABCDEFGHI", false}, {false, "1dose", false}, {false, "", false},
      {false, "do se", false},   {false, "dose.", false},  {false, "by", false},  // reserved
      {false, "_a", false},      {false, " dose ", true},
      {true, "1", true},         {true, "99", true},       {true, "0", false},
      {true, "100", false},      {true, "2.5", false},     {true, "-3", false},
      {true, "", false},         {true, "x", false},
  };
  for (const Case& c : cases) {
    clearBoxLog();
    // A veto leaves stayOpen at 1, so it is cleared per case; otherwise one refused text would
    // make the next valid one look refused.
    DlgDialogTable(910)->stayOpen = 0;
    DlgSetControlText(910, 101, c.text);
    if (c.number)
      DlgCheckNumberField(910, 101);
    else
      DlgCheckNameField(910, 101);
    EXPECT_EQ(DlgDialogTable(910)->stayOpen, c.valid ? 0 : 1) << c.text;
    // A fatal check, because the message number is read from entry 0 below and that entry must
    // exist.
    ASSERT_EQ(boxLog().size(), c.valid ? 0u : 1u) << c.text;
    if (!c.valid) {
      EXPECT_EQ(boxLog()[0].number, c.number ? 4661 : 4660);
    }
  }
}

// The result is 1 with nothing logged, or 0 with the message that names the reason: 4662 for a
// blank or incomplete expression, 4664 for an unclosed quote, 4663 for an empty required field.
TEST_F(Services, ConfirmRefusesIncompleteExpressionsAndEmptyRequiredFields) {
  struct Case {
    const char* expression;
    const char* required;
    int32_t result;
    int32_t message;
  } cases[] = {
      {"age*LN(T_)", "x", 1, 0},
      {"(a+b)*(c", "x", 0, 4662},
      {"a+b)", "x", 0, 4662},
      {"a +", "x", 0, 4662},
      {"'abc", "x", 0, 4664},  // refused as typing refuses it: the quoted text would run on
      {"'a)b' + c", "x", 1, 0},  // a parenthesis inside a quoted text does not count
      {"   ", "x", 0, 4662},
      {"a", "", 0, 4663},
  };
  for (const Case& c : cases) {
    clearBoxLog();
    DlgSetControlText(910, 101, c.expression);
    DlgSetControlText(910, 102, c.required);
    // The required field comes before the expression in the argument list; swapping them would
    // still compile.
    EXPECT_EQ(DlgConfirmDialog(910, 102, 101), c.result) << c.expression;
    // Message 0 in the table stands for an empty log.
    EXPECT_EQ(boxLog().empty() ? 0 : boxLog()[0].number, c.message) << c.expression;
  }
  DlgSetControlText(910, 101, "a");
  EXPECT_EQ(DlgConfirmDialog(910, 71, 101), 1) << "a control that is not an edit or list is no required field";
}

// StateA keeps a copy, StateC puts it back and StateB releases it. The steps change both an edit
// and the lists in between, so a restore that covers only one kind of control fails.
TEST_F(Services, KeptStateIsRestoredOrReleased) {
  DlgSetControlText(910, 101, "before");
  DlgDialogStateA(910, 1);
  ASSERT_TRUE(hasKeptState(910));
  DlgSetControlText(910, 101, "after");
  // Moving B out changes two lists at once, 150 and the source list 100.
  select(150, {"B"});
  userEvent(910, 151, kEventTransferOut);
  ASSERT_EQ(items(150), (std::vector<std::string>{"A(? ?)", "C(? ?)"}));
  DlgDialogStateC(910, 1);  // back to the kept values, box and list alike
  EXPECT_EQ(text(101), "before");
  EXPECT_EQ(items(150), (std::vector<std::string>{"A(? ?)", "B(? ?)", "C(? ?)"}));
  // List 100 was empty when the copy was taken, so B must leave it again; otherwise B would stand
  // in both lists.
  EXPECT_EQ(items(100), std::vector<std::string>{});
  EXPECT_TRUE(checkDialogInvariants(910).empty()) << checkDialogInvariants(910).front();
  EXPECT_TRUE(hasKeptState(910)) << "restoring keeps the copy until it is released";
  DlgSetControlText(910, 101, "later");
  DlgDialogStateB(910, 1);
  EXPECT_FALSE(hasKeptState(910));
  DlgDialogStateC(910, 1);  // nothing kept: nothing changes
  EXPECT_EQ(text(101), "later");
  DlgDialogStateA(910, 1);  // a copy still kept when the dialog goes is released with it
}

// Edits are filled when the selected factors all carry the same defined range. A(1 3) with B(1 3)
// gives 1 and 3; A(1 3) with C(0 2), or an undefined B, gives two empty edits.
TEST_F(Services, RangeEditsAreFilledOnlyFromOneSharedRange) {
  struct Case {
    std::vector<std::string> texts;
    std::vector<std::string> selected;
    const char* lo;
    const char* hi;
  } cases[] = {
      {{"A(1 3)", "B(1 3)", "C(0 2)"}, {"A", "B"}, "1", "3"},
      {{"A(1 3)", "B(1 3)", "C(0 2)"}, {"C"}, "0", "2"},
      {{"A(1 3)", "B(1 3)", "C(0 2)"}, {"A", "C"}, "", ""},
      {{"A(1 3)", "B(? ?)", "C(0 2)"}, {"B"}, "", ""},
      {{"A(1 3)", "B(? ?)", "C(0 2)"}, {"A", "B"}, "", ""},
      {{"A(-2 3)", "B(? ?)", "C(0 2)"}, {"A"}, "-2", "3"},
      {{"A(1 3)", "B(1 3)", "C(0 2)"}, {}, "", ""},
  };
  for (const Case& c : cases) {
    ranges(c.texts);
    select(150, c.selected);
    // Junk goes in first, so an expected empty text proves that the edits were cleared and not
    // just left alone.
    DlgSetControlText(910, 300, "junk");
    DlgSetControlText(910, 301, "junk");
    // Only 300 is passed, yet 301 is filled too: the upper bound's edit is the one with the next
    // id.
    DlgBeforeSubDialog(910, 150, 300);
    EXPECT_EQ(text(300), c.lo) << c.selected.size();
    EXPECT_EQ(text(301), c.hi) << c.selected.size();
  }
}

TEST_F(Services, DefineRangeRunAppliesOnlyAfterContinue) {
  const std::vector<std::string> undefined = {"A(? ?)", "B(? ?)", "C(? ?)"};
  const std::vector<std::string> defined = {"A(1 2)", "B(? ?)", "C(1 2)"};
  struct Case {
    std::vector<std::string> before;
    const char* lo;  // typed into the range dialog
    const char* hi;
    bool accept;     // Continue (which enables the accept flag) or Cancel
    int32_t applied;
    std::vector<std::string> after;
  } cases[] = {
      {undefined, "1", "2", true, 2, defined},
      {undefined, "1", "2", false, 0, undefined},
      {defined, "5", "6", false, 0, defined},  // the filled range is not applied either
      {defined, "0", "4", true, 2, {"A(0 4)", "B(? ?)", "C(0 4)"}},
      {undefined, "", "2", true, 0, undefined},
      {undefined, "3", "2", true, 0, undefined},
      {undefined, "x", "2", true, 0, undefined},
  };
  for (const Case& c : cases) {
    ranges(c.before);
    select(150, {"A", "C"});
    // The flag starts enabled so that the runner can see whether the range step disabled it before
    // opening the window. If it stayed enabled, Cancel would count as Continue.
    DlgEnableControl(910, 71);
    bool flagWasDisabled = false;
    // Plays the user at the modal window: checks what was filled in, types the bounds and presses
    // a button. A failed ASSERT in here leaves only the lambda, not the test.
    setModalRunner([&](int32_t dialog, int32_t number) {
      ASSERT_EQ(number, 911);
      flagWasDisabled = !findControl(dialog, 71)->current().enabled;
      EXPECT_EQ(text(300), c.before == defined ? "1" : "") << "the shared range, else empty";
      DlgSetControlText(dialog, 300, c.lo);
      DlgSetControlText(dialog, 301, c.hi);
      if (c.accept) DlgEnableControl(dialog, 71);  // what the range dialog's Continue does
      userEvent(dialog, c.accept ? 20 : 21, kEventPressed);
    });
    // The result counts the factors that got the range: 2 for A and C, and 0 after Cancel, an
    // empty or non-numeric bound, or a lower bound above the upper one.
    EXPECT_EQ(velkdlg::DefineRangeRun(150, 300, 71, 911, 910), c.applied) << c.lo << " " << c.hi;
    EXPECT_TRUE(flagWasDisabled);
    EXPECT_EQ(items(150), c.after);
    EXPECT_TRUE(checkDialogInvariants(910).empty()) << checkDialogInvariants(910).front();
  }
}

// No control 999 exists in the template, so the run has no flag to clear and must stop before it
// opens the sub-dialog.
TEST_F(Services, DefineRangeRunWithoutItsFlagStopsWithMessage1068) {
  EXPECT_EQ(velkdlg::DefineRangeRun(150, 300, 999, 911, 910), 0);
  ASSERT_EQ(boxLog().size(), 1u);
  EXPECT_EQ(boxLog()[0].number, 1068);
  EXPECT_TRUE(openWindows(910) == std::vector<int32_t>{910}) << "no sub-dialog opened";
}

}  // namespace
