// The nonlinear regression dialog driven through its callback: parameter names, the hidden
// parameter syntax, what removing a parameter gives up, the method rule, the constraint scan
// and records, the model program handed to the engine, the PRED_ clash and OK/Paste.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "dialogs/nlr/nlr.h"
#include "host/activefile.h"
#include "host/dialog.h"
#include "host/dlg/messages.h"
#include "host/session.h"

using namespace host::dlg;

namespace {

constexpr int32_t kDialog = 36;

// Drives the callback over a loaded template. Controls are changed in their current or stored
// values and the matching event is then sent; a test that writes stored values directly stands for
// what an earlier Continue would have left there.
class NlrDialog : public ::testing::Test {
 protected:
  std::vector<DictEntry> variables = {{"AGE", 0, kTypeNumeric}, {"x", 1, kTypeNumeric}, {"Y", 2, kTypeNumeric}};
  // Can be called again inside a test for a fresh dialog: the manager, logs, answers and busy
  // state would otherwise carry over from row to row. Variables and callback must be in place
  // before openDialog, because opening already sends the notice that looks for PRED_. An
  // unanswered box gets 1, the answer that goes back. A failed ASSERT here leaves open, not the
  // calling test.
  void open() {
    resetDialogManager();
    clearBoxLog();
    clearEngineLog();
    clearAnswers();
    setEngineBusy(false);
    setDefaultAnswer(1);
    setMirror(variables);
    std::string problem;
    ASSERT_TRUE(loadTemplateFile(std::string(VELK_DIALOG_TEMPLATES) + "/nlr36.json", problem)) << problem;
    registerCallback("CBNLRE", velkdlg::CBNLRE);
    ASSERT_TRUE(openDialog(kDialog, problem)) << problem;
  }
  void SetUp() override { open(); }
  // The invariants need the live dialog, so they come before the reset, and the leak report comes
  // after it. The print setting and the decimal character outlive the fixture, so the values
  // changed by some tests are put back here.
  void TearDown() override {
    EXPECT_TRUE(checkDialogInvariants(kDialog).empty()) << checkDialogInvariants(kDialog).front();
    resetDialogManager();
    EXPECT_TRUE(leakReport().empty()) << leakReport().front();
    host::settings().printback = true;
    setDecimalChar('.');
  }
  ControlRecord& control(int32_t id) { return *findControl(kDialog, id); }
  // A user event, followed by the invariant check the driver runs after every event.
  void event(int32_t id, int32_t e) {
    userEvent(kDialog, id, e);
    std::vector<std::string> problems = checkDialogInvariants(kDialog);
    EXPECT_TRUE(problems.empty()) << "after control " << id << ": " << problems.front();
  }
  // Does the host's part before the notice: an option is selected and a check box flipped, and the
  // event then says on or off by the new state. Other kinds of control just get the pressed event.
  void press(int32_t id) {
    ControlRecord& c = control(id);
    if (c.kind == ControlKind::Option) {
      DlgSelectOption(kDialog, id);
      return event(id, kEventOn);
    }
    if (c.kind == ControlKind::Check) {
      c.current().state = c.current().state ? 0 : 1;
      return event(id, c.current().state ? kEventOn : kEventOff);
    }
    event(id, kEventPressed);
  }
  void type(int32_t id, const std::string& text) {
    control(id).current().text = text;
    event(id, kEventTextChanged);
  }
  // Selects by the whole item text and drops the earlier selection. A text that is not in the list
  // leaves nothing selected, but the event is sent all the same.
  void select(int32_t list, const std::string& item) {
    ControlRecord& c = control(list);
    std::fill(c.box.selected.begin(), c.box.selected.end(), false);
    for (size_t i = 0; i < c.box.texts.size(); ++i)
      if (c.box.texts[i] == item) c.box.selected[i] = true;
    event(list, kEventSelection);
  }
  std::vector<std::string> texts(int32_t id) {
    StringList* l = control(id).current().items;
    return l ? DlgListText(*l) : std::vector<std::string>{};
  }
  int32_t messages(int32_t number) {
    return static_cast<int32_t>(std::count_if(boxLog().begin(), boxLog().end(), [&](const MessageEntry& e) { return e.number == number; }));
  }
  bool isOpen(int32_t window) {
    const auto& w = openWindows(kDialog);
    return std::find(w.begin(), w.end(), window) != w.end();
  }
  // The parameters sub-dialog: each "name(value)" entered with Add, then Continue.
  void addParameters(const std::vector<std::pair<std::string, std::string>>& params) {
    press(130);
    for (const auto& [name, value] : params) {
      type(440, name);
      type(401, value);
      press(410);
    }
    press(20);
  }
  // Sets the text without an event: the callback reads the expression when a button needs it.
  void setExpression(const std::string& text) { control(150).current().text = text; }
  // Submissions the engine runs (not the checks of the model program).
  int32_t runs() {
    return static_cast<int32_t>(std::count_if(submissions().begin(), submissions().end(),
                                              [](const SubmissionRecord& s) { return s.mode != kSubmitCheck; }));
  }
  // Operators by position: 0 is <=, 1 is = and 2 is >=.
  void choose(int16_t item) {
    control(260).current().state = item;
    event(260, kEventSelection);
  }
};

// Names are compared without regard to case. PRED_, SSE and NCASES are reserved (4653); a variable
// or a parameter already entered gives 2012; a name that begins with a digit or holds a blank
// gives 4660. The rows share one sub-dialog and their order matters: A is refused because a was
// added first.
TEST_F(NlrDialog, ParameterNamesAreChecked) {
  struct Case {
    const char* name;
    int32_t message;  // 0: added
  } cases[] = {{"a", 0},     {"pred_", 4653}, {"Sse", 4653}, {"ncases", 4653}, {"age", 2012},
               {"X", 2012},  {"A", 2012},     {"b2", 0},     {"1x", 4660},     {"a b", 4660}};
  press(130);
  size_t count = 0;
  for (const Case& c : cases) {
    clearBoxLog();
    type(440, c.name);
    type(401, "1");
    ASSERT_TRUE(control(410).current().enabled) << c.name;  // the host offers Add for a full entry
    press(410);
    EXPECT_EQ(messages(c.message), c.message ? 1 : 0) << c.name;
    EXPECT_EQ(DlgDialogTable(kDialog)->stayOpen, c.message ? 1 : 0) << c.name;
    if (c.message) {
      EXPECT_TRUE(control(440).focused) << c.name;
      // The refused entry stays in the edits; clear them for the next case.
      type(440, "");
    }
    count += c.message ? 0 : 1;
    EXPECT_EQ(texts(431).size(), count) << c.name;
  }
  EXPECT_EQ(texts(431), (std::vector<std::string>{"a(1)", "b2(1)"}));
  press(20);
  EXPECT_EQ(texts(120), (std::vector<std::string>{"a(1)", "b2(1)"}));  // the main list follows at Continue
}

// With previous estimates asked for, the names alone are written; otherwise name=value, with a
// point whatever the decimal character is: 1,5 becomes a=1.5.
TEST_F(NlrDialog, HiddenParameterSyntax) {
  struct Case {
    bool previous, useLast;
    char decimal;
    std::vector<std::string> hidden;
  } cases[] = {{false, false, '.', {"a=1.5", "b=-2"}},
               {false, false, ',', {"a=1.5", "b=-2"}},
               {true, true, '.', {"a", "b"}},
               // Without previous estimates the check box is disabled and cannot ask for them.
               {false, true, '.', {"a=1.5", "b=-2"}}};
  for (const Case& c : cases) {
    open();
    setDecimalChar(c.decimal);
    control(76).current().state = c.previous ? 1 : 0;
    std::string half = std::string("1") + c.decimal + "5";
    addParameters({{"a", half}, {"b", "-2"}});
    press(130);
    if (c.useLast) {
      // The state is forced even where 450 is disabled; the last row shows that a disabled box is
      // then ignored.
      control(450).current().state = 1;
      event(450, kEventOn);
    }
    EXPECT_EQ(control(450).current().enabled, c.previous);
    press(20);
    select(100, "Y");
    event(161, kEventTransferIn);
    setExpression("a + b*x");
    // The dependent and the expression are given first because OK checks the model; the callback
    // is then called for control 1 and fills 73.
    velkdlg::CBNLRE(1, 0, 0, 0, 0, kDialog, kDialog);
    EXPECT_EQ(texts(73), c.hidden);
  }
}

// The item is taken apart again into name and value without shortening either. The same name on
// Change is no duplicate of itself, so 2012 stays away.
TEST_F(NlrDialog, LongStartingValueIsShownWhole) {
  addParameters({{"alpha", "1.23456789012"}, {"b", "3"}});
  press(130);
  select(431, "alpha(1.23456789012)");
  EXPECT_EQ(control(440).current().text, "alpha");
  EXPECT_EQ(control(401).current().text, "1.23456789012");
  // A new value for the same name changes the item in place.
  type(401, "2.5");
  ASSERT_TRUE(control(420).current().enabled);
  press(420);
  EXPECT_EQ(texts(431), (std::vector<std::string>{"alpha(2.5)", "b(3)"}));
  EXPECT_EQ(messages(2012), 0);
  press(20);
}

// Two questions come in turn, 4627 for the loss and 4628 for the constraints, and 2 goes on. Going
// on drops each constraint that names a, so a >= 0 and a + b <= 3 leave and b <= 5 stays; it also
// empties the loss and selects the sum of squares again. Going back at the first question changes
// nothing, and the second is not asked.
TEST_F(NlrDialog, RemovingAParameterGivesUpItsLossAndConstraints) {
  struct Case {
    const char* what;
    int32_t answer;     // to the first question
    bool removed;       // the host's Remove goes ahead
    std::vector<std::string> constraints;
    bool lossKept;
  } cases[] = {{"go on", 2, true, {"b <= 5"}, false}, {"go back", 1, false, {"a >= 0", "b <= 5", "a + b <= 3"}, true}};
  for (const Case& c : cases) {
    open();
    addParameters({{"a", "1"}, {"b", "2"}});
    control(370).stored.text = "(Y - PRED_)**2 * a";
    control(351).stored.state = 1;
    control(350).stored.state = 0;
    ControlRecord& list = control(280);
    for (const char* t : {"a >= 0", "b <= 5", "a + b <= 3"}) SlistAdd(*list.stored.items, t, nullptr);
    // The list's state is set to the number of items added by hand.
    list.stored.state = 3;
    control(241).stored.state = 1;
    control(240).stored.state = 0;
    press(130);
    select(431, "a(1)");
    queueAnswer(c.answer);
    queueAnswer(2);
    press(430);
    EXPECT_EQ(messages(4627), 1) << c.what;
    EXPECT_EQ(messages(4628), c.removed ? 1 : 0) << c.what;
    EXPECT_EQ(texts(431).size(), c.removed ? 1u : 2u) << c.what;
    EXPECT_EQ(DlgListText(*control(280).stored.items), c.constraints) << c.what;
    EXPECT_EQ(control(370).stored.text.empty(), !c.lossKept) << c.what;
    EXPECT_EQ(control(350).stored.state, c.lossKept ? 0 : 1) << c.what;
    EXPECT_EQ(control(351).stored.state, c.lossKept ? 1 : 0) << c.what;
    press(25);
  }
}

// With the loss out of play one answer is enough, the one about the constraint. Once the list is
// empty, 241 gives way to 240.
TEST_F(NlrDialog, RemovingTheLastConstraintSelectsUnconstrained) {
  addParameters({{"a", "1"}, {"b", "2"}});
  SlistAdd(*control(280).stored.items, "a >= 0", nullptr);
  control(280).stored.state = 1;
  control(241).stored.state = 1;
  control(240).stored.state = 0;
  press(130);
  select(431, "a(1)");
  queueAnswer(2);
  press(430);
  EXPECT_TRUE(texts(280).empty());
  EXPECT_EQ(control(240).stored.state, 1);
  EXPECT_EQ(control(241).stored.state, 0);
  EXPECT_EQ(messages(4627), 0);  // the loss expression does not use it
  press(20);
}

// The loss writes the parameter as A and it is still found. Renaming a to c takes away the name
// the loss uses, so after 2 the loss is emptied as at a removal.
TEST_F(NlrDialog, RenamingAParameterUsedInTheLossAsksFirst) {
  addParameters({{"a", "1"}});
  control(370).stored.text = "abs(Y - PRED_) * A";
  control(351).stored.state = 1;
  control(350).stored.state = 0;
  press(130);
  select(431, "a(1)");
  type(440, "c");
  queueAnswer(2);
  press(420);
  EXPECT_EQ(messages(4627), 1);
  EXPECT_EQ(texts(431), std::vector<std::string>{"c(1)"});
  EXPECT_TRUE(control(370).stored.text.empty());
  EXPECT_EQ(control(350).stored.state, 1);
  press(20);
}

// The question is 4626 for a new entry and 4625 for a changed item. Answer 1 keeps the sub-dialog
// open with the entry still in its edits, so the second Continue asks again; 2 then leaves and
// drops the entry, and the main list still has a(1).
TEST_F(NlrDialog, ContinueWithAnUnaddedEntryAsks) {
  struct Case {
    bool selected;  // an item selected: its name typed again leaves only Change
    int32_t message;
  } cases[] = {{false, 4626}, {true, 4625}};
  for (const Case& c : cases) {
    open();
    addParameters({{"a", "1"}});
    press(130);
    if (c.selected) {
      select(431, "a(1)");
      type(401, "5");
      type(440, "a");
      EXPECT_FALSE(control(410).current().enabled);
      EXPECT_TRUE(control(420).current().enabled);
    } else {
      type(440, "b");
      type(401, "2");
    }
    queueAnswer(1);
    press(20);
    EXPECT_EQ(messages(c.message), 1);
    EXPECT_TRUE(isOpen(5520));
    queueAnswer(2);
    press(20);
    EXPECT_FALSE(isOpen(5520));
    EXPECT_EQ(texts(120), std::vector<std::string>{"a(1)"});
  }
}

// Levenberg-Marquardt (520) allows neither a user loss (351) nor constraints (241). The check asks
// with 4629: 1 sets stayOpen and keeps the method, 2 selects 521. If 521 is already on, nothing is
// asked.
TEST_F(NlrDialog, MethodRule) {
  struct Case {
    const char* what;
    bool userLoss, constrained, lm;
    int32_t answer;
    bool asked, stays, sqpAfter;
  } cases[] = {{"neither", false, false, true, 2, false, false, false},
               {"user loss, go back", true, false, true, 1, true, true, false},
               {"user loss, switch", true, false, true, 2, true, false, true},
               {"constraints, switch", false, true, true, 2, true, false, true},
               {"already SQP", true, true, false, 2, false, false, true}};
  for (const Case& c : cases) {
    open();
    control(351).stored.state = c.userLoss;
    control(350).stored.state = !c.userLoss;
    control(241).stored.state = c.constrained;
    control(240).stored.state = !c.constrained;
    control(520).stored.state = c.lm;
    control(521).stored.state = !c.lm;
    control(500).stored.text = "100000";  // out of its limits: emptied at a switch
    queueAnswer(c.answer);
    // Cleared so that a 1 afterwards can come only from the check.
    DlgDialogTable(kDialog)->stayOpen = 0;
    velkdlg::MethodCheck(kDialog, 351, 520, 521, 241);
    EXPECT_EQ(messages(4629), c.asked ? 1 : 0) << c.what;
    EXPECT_EQ(DlgDialogTable(kDialog)->stayOpen, c.stays ? 1 : 0) << c.what;
    EXPECT_EQ(control(521).stored.state, c.sqpAfter ? 1 : 0) << c.what;
    EXPECT_EQ(control(520).stored.state, c.sqpAfter ? 0 : 1) << c.what;
    EXPECT_EQ(control(500).stored.text.empty(), c.asked && !c.stays) << c.what;
  }
}

// The names are written to the list directly, past the name check of Add. The argument lists the
// clashing names in capitals, each followed by a blank; b is no variable and is missing from it.
TEST_F(NlrDialog, ParametersNamedLikeVariablesStopTheMethodCheck) {
  ControlRecord& params = control(431);
  for (const char* t : {"age(1)", "b(2)", "y(3)"}) SlistAdd(*params.stored.items, t, nullptr);
  params.stored.state = 3;
  velkdlg::MethodCheck(kDialog, 351, 520, 521, 241);
  ASSERT_EQ(messages(4654), 1);
  EXPECT_EQ(boxLog().back().argument, "AGE Y ");
  EXPECT_EQ(DlgDialogTable(kDialog)->stayOpen, 1);
}

// Quoted text, quotes included, becomes as many blanks, so positions in the result still hold for
// the expression: "it's" in double quotes is six characters and gives six blanks. The other kind
// of quote inside does not end it, 'a''b' is blanked whole, and a quote that is not closed leaves
// the text unchanged.
TEST(NlrText, BlankQuotedText) {
  struct Case {
    std::string in, out;
  } cases[] = {{"a + 'x' + b", "a +     + b"},
               {"\"it's\" a", "       a"},
               {"a 'open", "a 'open"},
               {"'a''b'", "      "}};
  for (const Case& c : cases) {
    std::string t = c.in;
    velkdlg::vBlankQuotedText(t);
    EXPECT_EQ(t, c.out) << c.in;
  }
}

// The name ends at the first parenthesis, blank or tab. Letters are raised but the byte E9 stays
// as it is, and an item without a name gives an empty string.
TEST(NlrText, NormalisedNames) {
  struct Case {
    std::string item, name;
  } cases[] = {{"alpha(1.5)", "ALPHA"}, {"Be ta(2)", "BE"}, {"g\tx", "G"}, {"\xe9t\xe9(1)", "\xe9T\xe9"}, {"(1)", ""}};
  for (const Case& c : cases) EXPECT_EQ(velkdlg::NormalisedName(c.item), c.name) << c.item;
}

// A constraint must name at least one parameter (4640) and no other variable-like name (4642).
// Function names before a parenthesis, the word TO, quoted text and a token that begins with a
// digit are passed over. The selected range is half open: in a + x the x is 4 to 5, and in b*age1
// the name is 2 to 6.
TEST_F(NlrDialog, ConstraintScan) {
  struct Case {
    const char* left;
    int32_t message;
    int32_t from, to;  // the token selected for 4642
  } cases[] = {{"a + exp(b)", 0, -1, -1},  {"a + x", 4642, 4, 5},    {"A TO b", 0, -1, -1},
               {"a to B", 0, -1, -1},      {"'x' + a", 0, -1, -1},   {"exp (a) + ln(2)", 0, -1, -1},
               {"2 * 3.5", 4640, -1, -1},  {"exp(2)", 4640, -1, -1}, {"b*age1", 4642, 2, 6},
               {"a + 1_x   ", 0, -1, -1}};
  for (const Case& c : cases) {
    open();
    addParameters({{"a", "1"}, {"b", "2"}});
    // 216 opens the sub-dialog only for a whole expression, so the expression comes first.
    setExpression("a*exp(b*x)");
    press(216);
    ASSERT_TRUE(isOpen(5500)) << c.left;
    press(241);
    type(250, c.left);
    choose(2);
    type(230, "0");
    ASSERT_TRUE(control(285).current().enabled) << c.left;
    // Opening by 216 has already submitted the model; clearing the log leaves only the
    // constraint's own check to be counted.
    clearEngineLog();
    press(285);
    EXPECT_EQ(messages(c.message), c.message ? 1 : 0) << c.left;
    EXPECT_EQ(control(250).selectFrom, c.from) << c.left;
    EXPECT_EQ(control(250).selectTo, c.to) << c.left;
    EXPECT_EQ(texts(280).size(), c.message ? 0u : 1u) << c.left;
    // A constraint that passes is checked by the engine through its own model program.
    ASSERT_EQ(submissions().size(), c.message ? 0u : 1u) << c.left;
    if (!c.message) {
      EXPECT_EQ(submissions()[0].text, "MODEL PROGRAM a b .\nLET C_1_ = " + std::string(c.left) + ".\nNONLINEAR REGRESSION.")
          << c.left;
    }
    press(27);
  }
}

// Each item carries a record that holds its operator and value. Selecting an item fills the fields
// again, and a Change reaches the stored list only at Continue.
TEST_F(NlrDialog, ConstraintRecordsKeepTheOperator) {
  addParameters({{"a", "1"}, {"b", "2"}});
  setExpression("a*exp(b*x)");
  press(216);
  press(241);
  for (auto [left, op, value] : {std::tuple{"a", 2, "0"}, std::tuple{"b", 0, "10"}}) {
    type(250, left);
    choose(op);
    type(230, value);
    press(285);
  }
  EXPECT_EQ(texts(280), (std::vector<std::string>{"a >= 0", "b <= 10"}));
  queueAnswer(2);  // constraints rule Levenberg-Marquardt out: switch
  press(22);
  EXPECT_FALSE(isOpen(5500));
  // Reopened: the items and their records are copies that live on.
  press(216);
  // Moves the operator away from >= first, so the 2 found below must come from the selected item.
  choose(1);
  select(280, "a >= 0");
  EXPECT_EQ(control(260).current().state, 2);
  EXPECT_EQ(control(250).current().text, "a");
  EXPECT_EQ(control(230).current().text, "0");
  // Change: the item found by its new text gets a record with the new operator.
  type(230, "1");
  choose(1);
  ASSERT_TRUE(control(290).current().enabled);
  press(290);
  EXPECT_EQ(texts(280), (std::vector<std::string>{"a = 1", "b <= 10"}));
  choose(0);
  select(280, "a = 1");
  EXPECT_EQ(control(260).current().state, 1);
  const velkdlg::ConstraintExpr* e = velkdlg::ConstraintOf(control(280).current().items->elements[0].data);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->value, "1");
  press(27);  // cancelled: the stored records are those of the first Continue
  EXPECT_EQ(DlgListText(*control(280).stored.items), (std::vector<std::string>{"a >= 0", "b <= 10"}));
}

// Loss declares PRED_ and, if the active file has no variable of that name, RESID_. Constraints
// declares the parameters alone, which leaves a blank before the point. A busy engine (3405) or an
// expression that is missing or not closed (4662) stops the press before anything is submitted.
TEST_F(NlrDialog, ModelProgramSubmission) {
  struct Case {
    const char* what;
    int32_t button;
    bool residualsTaken, busy;
    const char* expression;
    int32_t message;
    std::string text;  // "" nothing submitted
  } cases[] = {
      {"loss, RESID_ free", 215, false, false, "a*exp(b*x)", 0,
       "MODEL PROGRAM a b PRED_ RESID_.\nLET PRED_ = a*exp(b*x).\nNONLINEAR REGRESSION."},
      {"loss, RESID_ taken", 215, true, false, "a*exp(b*x)", 0,
       "MODEL PROGRAM a b PRED_.\nLET PRED_ = a*exp(b*x).\nNONLINEAR REGRESSION."},
      {"constraints", 216, false, false, "a + b*x", 0, "MODEL PROGRAM a b .\nLET PRED_ = a + b*x.\nNONLINEAR REGRESSION."},
      {"engine busy", 215, false, true, "a*x", 3405, ""},
      {"no expression", 216, false, false, "", 4662, ""},
      {"expression open", 215, false, false, "a*(x", 4662, ""}};
  for (const Case& c : cases) {
    open();
    // The active file is shared between tests, so it is emptied before and after each row.
    host::activeFile().dict.clear();
    if (c.residualsTaken) {
      host::Variable v;
      v.name = "RESID_";
      host::activeFile().dict.add(v);
    }
    addParameters({{"a", "1"}, {"b", "2"}});
    setExpression(c.expression);
    setEngineBusy(c.busy);
    press(c.button);
    EXPECT_EQ(messages(c.message), c.message ? 1 : 0) << c.what;
    EXPECT_EQ(submissions().size(), c.text.empty() ? 0u : 1u) << c.what;
    if (!c.text.empty()) {
      EXPECT_EQ(submissions()[0].text, c.text) << c.what;
    }
    // Refused before submitting, the sub-dialog does not open.
    EXPECT_EQ(isOpen(c.button == 215 ? 5510 : 5500), c.text.empty() ? false : true) << c.what;
    setEngineBusy(false);
    host::activeFile().dict.clear();
  }
}

// With the sum of squares Continue has no loss to check and submits nothing. With a user loss it
// submits a program of its own that sets LOSS_, with PRED_ and RESID_ declared beside the
// parameters.
TEST_F(NlrDialog, LossContinueSubmitsOnlyForAUserLoss) {
  addParameters({{"a", "1"}});
  setExpression("a*x");
  press(215);
  clearEngineLog();
  press(830);
  EXPECT_TRUE(submissions().empty());
  press(215);
  press(351);
  EXPECT_TRUE(control(340).current().enabled);
  control(370).current().text = "abs(Y - PRED_)";
  clearEngineLog();
  queueAnswer(2);
  press(830);
  ASSERT_EQ(submissions().size(), 1u);
  EXPECT_EQ(submissions()[0].text, "MODEL PROGRAM a PRED_ RESID_.\nLET LOSS_ = abs(Y - PRED_).\nNONLINEAR REGRESSION.");
  EXPECT_FALSE(isOpen(5510));
  // A user loss rules Levenberg-Marquardt out: switched to the other method after 4629.
  EXPECT_EQ(messages(4629), 1);
  EXPECT_EQ(control(521).stored.state, 1);
}

TEST_F(NlrDialog, RefusedSubmissionIsReported) {
  setCommandRunner([](std::string_view) { return 1; });
  addParameters({{"a", "1"}});
  setExpression("a*x");
  press(216);
  EXPECT_EQ(messages(3387), 1);
  EXPECT_EQ(abortedSubmissions(), 1);
  // The model is handed over as a check, and what it guards does not happen.
  ASSERT_EQ(submissions().size(), 1u);
  EXPECT_EQ(submissions()[0].mode, kSubmitCheck);
  EXPECT_FALSE(isOpen(5500));
  // Removed here so that later tests do not meet the refusing engine.
  setCommandRunner(nullptr);
}

// A clash is a numeric PRED_, in whatever case, with a place in the variable list; one of the
// model program type or at position -1 is none. The message alone does not close the dialog: the
// window stays until the next notice 85.
TEST_F(NlrDialog, PredClashClosesOnTheNextNoticeOfTheSameOpening) {
  struct Case {
    const char* name;
    int16_t type;
    int32_t listPos;
    bool clash;
  } cases[] = {{"pred_", kTypeNumeric, 1, true}, {"PRED_", kTypeModelProgram, 1, false}, {"Pred_", kTypeNumeric, -1, false}};
  for (const Case& c : cases) {
    variables = {{"AGE", 0, kTypeNumeric}, {c.name, c.listPos, c.type}};
    open();  // the main window's notice 85 checks at once
    EXPECT_EQ(messages(4649), c.clash ? 1 : 0) << c.name;
    // Cancelled and opened again: the clash is found again, not taken from the last opening.
    press(2);
    std::string problem;
    // Opened without a reset of the manager, so anything kept from the cancelled opening would
    // still be there. The log is not cleared either, hence the count of 2.
    ASSERT_TRUE(openDialog(kDialog, problem));
    EXPECT_EQ(messages(4649), c.clash ? 2 : 0) << c.name;
    ASSERT_EQ(DlgDialogTable(kDialog)->window, kDialog);
    event(85, 0);
    EXPECT_EQ(DlgDialogTable(kDialog)->window == 0, c.clash) << c.name;
    if (!c.clash) press(2);
  }
  variables = {{"AGE", 0, kTypeNumeric}};
}

// OK answers that the procedure is unavailable and keeps the dialog open, so Paste can follow in
// the same opening. With printback off the command is wrapped in lines that turn it on and then
// off again.
TEST_F(NlrDialog, OkIsRefusedAndPasteShowsTheCommand) {
  struct Case {
    bool printback;
    std::string command;
  } cases[] = {{true, "NONLINEAR REGRESSION Y = a*exp(b*x)\n  /PARAMETERS a=1 b=0.5\n  /STEPLIMIT = 1\n  /METHOD = LM."},
               {false,
                "SETTING PRINTBACK = ON.\nNONLINEAR REGRESSION Y = a*exp(b*x)\n  /PARAMETERS a=1 b=0.5\n  /STEPLIMIT = 1\n"
                "  /METHOD = LM.\nSETTING PRINTBACK = OFF."}};
  for (const Case& c : cases) {
    open();
    host::settings().printback = c.printback;
    select(100, "Y");
    event(161, kEventTransferIn);
    setExpression("a*exp(b*x)");
    addParameters({{"a", "1"}, {"b", "0.5"}});
    press(1);
    EXPECT_EQ(messages(host::dlg::kProcedureUnavailable), 1);
    EXPECT_EQ(DlgDialogTable(kDialog)->window, kDialog);  // still open
    EXPECT_EQ(runs(), 0);
    press(6);
    EXPECT_EQ(dialogOutcome(kDialog).command, c.command);
    EXPECT_TRUE(dialogOutcome(kDialog).pasted);
    EXPECT_EQ(runs(), 0) << "the model is only checked";
  }
}

// OK and Paste check the model as Loss... and Constraints... do: the equation needs its
// dependent, the expression must be whole and the engine must accept it as a model program;
// a refusal keeps the dialog open and pastes nothing.
TEST_F(NlrDialog, OkAndPasteCheckTheModelFirst) {
  // The dependent is needed for the equation only, so a user loss does without it. Equal numbers
  // of parentheses are not enough: a*x) + (b has one of each but closes before it opens, and is
  // refused.
  struct Case {
    const char* what;
    bool dependent, userLoss, engineRefuses;
    const char* expression;
    int32_t message;  // 0: pasted
  } cases[] = {
      {"sound", true, false, false, "a/b*x", 0},
      {"no dependent", false, false, false, "a*x", 4663},
      {"no dependent with a loss of the user's own", false, true, false, "a*x", 0},
      {"a parenthesis left open", true, false, false, "a*exp(b*x", 4662},
      {"a parenthesis of its own closing", true, false, false, "a*x) + (b", 4662},
      {"refused by the engine", true, false, true, "a*exp(b*x) /OUTFILE='x.sav' /SAVE PRED RESID", 3387},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    if (c.dependent) {
      select(100, "Y");
      event(161, kEventTransferIn);
    }
    addParameters({{"a", "1"}, {"b", "2"}});
    setExpression(c.expression);
    if (c.userLoss) {
      setExpression("a*x");
      press(215);
      press(351);
      control(370).current().text = "abs(Y - PRED_)";
      queueAnswer(2);
      press(830);
    }
    // Installed after the loss sub-dialog has made its own submissions, so only the check at Paste
    // can be refused.
    setCommandRunner([&](std::string_view) { return c.engineRefuses ? 1 : 0; });
    clearEngineLog();
    clearBoxLog();
    press(6);
    // Removed before the assertions, since a failed ASSERT leaves the test and the runner refers
    // to the row.
    setCommandRunner(nullptr);
    EXPECT_EQ(messages(c.message), c.message ? 1 : 0);
    EXPECT_EQ(dialogOutcome(kDialog).pasted && !dialogOutcome(kDialog).command.empty(), c.message == 0);
    EXPECT_EQ(DlgDialogTable(kDialog)->window == kDialog, c.message != 0) << "a refusal keeps the dialog open";
    EXPECT_EQ(runs(), 0);
    // 4662 and 4663 are the dialog's own refusals, made before the engine sees anything; 3387 is
    // the answer to a submission the engine refused.
    bool checked = c.message == 0 || c.message == 3387;
    ASSERT_EQ(submissions().size(), checked ? 1u : 0u);
    if (checked) {
      EXPECT_EQ(submissions()[0].text, std::string("MODEL PROGRAM a b .\nLET PRED_ = ") + c.expression + ".\nNONLINEAR REGRESSION.");
    }
    if (c.message != 0) press(2);
  }
}

// With a loss of the user's own the command gives the loss with what its names stand for (the
// dependent and the model); with the sum of squares it gives the model equation alone.
TEST_F(NlrDialog, UserLossGoesIntoTheCommand) {
  // With a user loss the equation Y = a*x is split into /OBSERVED = Y and /PREDICTED = a*x, and
  // /LOSS follows.
  struct Case {
    const char* name;
    bool userLoss, backToSquares;
    std::string command;
  } cases[] = {
      {"sum of squares", false, false,
       "NONLINEAR REGRESSION Y = a*x\n  /PARAMETERS a=1\n  /ITERATE = 50  /STEPLIMIT = 1\n  /METHOD = LM."},
      {"loss of the user's own", true, false,
       "NONLINEAR REGRESSION\n  /PARAMETERS a=1\n  /OBSERVED = Y\n  /PREDICTED = a*x\n  /LOSS = abs(Y - PRED_)\n"
       "  /ITERATE = 50  /STEPLIMIT = 1\n  /METHOD = SQP."},
      // The loss typed and then given up: nothing of it is left in the command.
      {"loss given up again", true, true,
       "NONLINEAR REGRESSION Y = a*x\n  /PARAMETERS a=1\n  /ITERATE = 50  /STEPLIMIT = 1\n  /METHOD = SQP."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    select(100, "Y");
    event(161, kEventTransferIn);
    setExpression("a*x");
    addParameters({{"a", "1"}});
    if (c.userLoss) {
      press(215);
      press(351);
      control(370).current().text = "abs(Y - PRED_)";
      queueAnswer(2);
      press(830);
    }
    // Going back to the sum of squares drops the loss but not the method it forced: the command
    // still has /METHOD = SQP.
    if (c.backToSquares) {
      press(215);
      press(350);
      press(830);
    }
    // The iteration limit is set after the loss steps, so the switch of method cannot empty it.
    press(217);
    control(500).current().text = "50";
    press(23);
    press(6);
    EXPECT_EQ(dialogOutcome(kDialog).command, c.command);
  }
}

}  // namespace
