// What a dialog's fields and lists give its command: a field holds one value on one line (so
// a dialog composes exactly the one command its Paste shows), OK and Paste wait until the
// command is complete, Define Event marks the status variable, and the logistic dialog marks
// its categorical covariates once the categorical sub-dialog is accepted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dialogs/cox/cbcox.h"
#include "dialogs/km_logistic/callbacks.h"
#include "dialogs/tests/dialog_scenario.h"
#include "host/dialog.h"
#include "test_files.h"

namespace {
using namespace host::dlg;
using namespace dialogtest;

// The text of the issue's attack: a value, a line end and a command of its own.
const std::string kInjected = "2).\nSTORE CSV '/tmp/velk-injected.csv'.\nCOXREG TIME WITH AGE /STATUS=STATUS(2";

TEST(FieldText, AFieldHoldsOneValueOnOneLine) {
  enum Kind { Value, Numbers, Text, Expression, Quoted };
  struct Case {
    Kind kind;
    const char* text;
    bool refused;
  } cases[] = {
      {Value, "KARNO * LN(T_)", false},
      {Value, "PH.ECOG * 2", false},        // a period inside a name
      {Value, "1.5E3 + .5", false},
      {Value, "'a. b' + c", false},         // a period inside a quoted text
      {Value, "a\tb", false},               // a tab is a blank
      {Value, "T_\nSTORE CSV 'x'", true},
      {Value, "T_\r", true},
      {Value, "T_\x01", true},
      {Value, "T_\xE2\x80\xA8x", true},     // Unicode's line separator
      {Value, "T_. STORE CSV 'x'", true},   // a period and a blank end a command
      {Value, "T_ * 2.", true},
      {Value, "'abc", true},                // the quoted text would run on
      {Numbers, "2", false},
      {Numbers, " -1.5E3 ", false},
      {Numbers, ".5", false},
      {Numbers, "", false},
      {Numbers, "2) /PLOT SURVIVAL", true},
      {Numbers, "1 2", true},
      {Numbers, "E5", true},
      {Numbers, kInjected.c_str(), true},
      {Numbers, "1.", true},                // a number, but its period would end the command
      {Numbers, "1. ", true},
      {Text, "it's done. Really", false},   // quoted by the composer
      {Text, "two\nlines", true},
      // A value stands inside what the template opened: no subcommand, no parenthesis of the
      // template closed, whatever the input mode.
      {Value, "2) /OUTFILE=TABLE('x.sav') /STATUS=status(2", true},
      {Value, "2 /PLOT SURVIVAL", true},
      {Value, "2)", true},
      {Value, "(2", true},
      {Value, "LN(2) * (3)", false},
      {Value, "'a/b' + 'c)'", false},       // inside quotes they are text
      {Numbers, "2/", true},
      // An expression's slashes and parentheses are its own: the dialog checks it whole.
      {Expression, "a/b", false},
      {Expression, "a*exp(b*AGE) /OUTFILE='x.sav'", false},
      {Expression, "a*(b", false},
      {Expression, "a/b. SAVE OUTFILE='x.sav'", true},
      {Expression, "a/b\nSAVE OUTFILE='x.sav'", true},
      {Expression, "a/'b", true},
      // A string value the callback quotes: any text of one line.
      {Quoted, "N/A) /OUTFILE='x.sav'", false},
      {Quoted, "o'k.", false},
      {Quoted, "a\nb", true},
  };
  for (const Case& c : cases) {
    ControlRecord field;
    field.kind = ControlKind::Edit;
    field.tmpl.quoted = c.kind == Text;
    field.tmpl.expression = c.kind == Expression;
    field.stored.inputMode = c.kind == Numbers ? kInputNumbers : c.kind == Quoted ? kInputQuoted : 0;
    EXPECT_EQ(!fieldTextFault(field, c.text).empty(), c.refused) << c.text;
  }
}

TEST(FieldText, TemplatesThatMisnameWhatTheCommandNeedsAreRefused) {
  struct Case {
    const char* extra;     // into the dialog object
    const char* control;   // the edit's own keys
    const char* window;    // the window's own keys
    const char* problem;
  } cases[] = {
      {R"("requires": [101, 999],)", "", "", "requires names control 999"},
      {"", R"(, "field": "words")", "", "field is text, value or expression"},
      {"", "", R"(, "marksOnAccept": [[101]])", "marksOnAccept holds pairs"},
      {"", "", R"(, "marksOnAccept": [["101", "{101}"]])", "marksOnAccept holds pairs"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path folder = velktest::makeTestFolder("velk-fields");
    const std::string path = (folder / "921.json").string();
    std::ofstream(path) << R"({"dialog": 921, )" << c.extra << R"( "windows": [{"number": 921)" << c.window
                        << R"(}], "controls": [{"id": 101, "kind": "edit")" << c.control << "}]}";
    std::string problem;
    EXPECT_FALSE(loadTemplateFile(path, problem)) << c.problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    std::filesystem::remove_all(folder);
  }
  resetDialogManager();
}

// A dialog of the test's own: a value field, a text field and a numbers field.
class FieldComposing : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDialogManager();
    clearBoxLog();
    setMirror({{"A", 0, kTypeNumeric}});
    // A folder of its own: the tests of this fixture run side by side, each in a process.
    const std::filesystem::path folder = velktest::makeTestFolder("velk-fields");
    const std::string path = (folder / "920.json").string();
    std::ofstream(path) << R"({"dialog": 920, "windows": [{"number": 920}],
      "controls": [{"id": 101, "kind": "edit", "label": "Expression"},
                   {"id": 102, "kind": "edit", "label": "Title", "field": "text"},
                   {"id": 103, "kind": "edit", "label": "Value", "input": "numbers"},
                   {"id": 6, "kind": "button", "action": "paste"}],
      "command": ["SHOW {101}", "  /TITLE={102} /VALUE={103}"]})";
    std::string problem;
    ASSERT_TRUE(loadTemplateFile(path, problem)) << problem;
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(openDialog(920, problem)) << problem;
  }
  void TearDown() override {
    resetDialogManager();
    EXPECT_TRUE(leakReport().empty()) << leakReport().front();
  }
  std::string text(int32_t id) { return findControl(920, id)->current().text; }
};

TEST_F(FieldComposing, TypingRefusesWhatCannotStandInTheCommandAndTheTextIsQuoted) {
  EXPECT_TRUE(DlgTypeText(920, 101, "A + 1"));
  EXPECT_FALSE(DlgTypeText(920, 101, "A.\nSTORE CSV 'x'"));
  EXPECT_EQ(text(101), "A + 1") << "a refused text leaves the field as it was";
  EXPECT_FALSE(DlgTypeText(920, 103, "2 /X"));
  EXPECT_TRUE(DlgTypeText(920, 102, "it's A. Then B"));
  ASSERT_EQ(boxLog().size(), 2u);
  for (const MessageEntry& e : boxLog()) EXPECT_EQ(e.number, 4664);
  userEvent(920, 6, kEventPressed);
  EXPECT_EQ(dialogOutcome(920).command, "SHOW A + 1\n  /TITLE='it''s A. Then B' /VALUE=.");
}

TEST_F(FieldComposing, AValueThatReachedAFieldAnotherWayStopsTheCommand) {
  findControl(920, 101)->current().text = "A.\nSTORE CSV 'x'";  // as a callback could set it
  userEvent(920, 6, kEventPressed);
  // Refused in the dialog, which stays open with the field named.
  ASSERT_EQ(boxLog().size(), 1u);
  EXPECT_EQ(boxLog()[0].number, kCommandRefused);
  EXPECT_NE(boxLog()[0].argument.find("the field \"Expression\""), std::string::npos) << boxLog()[0].argument;
  EXPECT_EQ(DlgDialogTable(920)->window, 920);
  EXPECT_TRUE(dialogOutcome(920).command.empty()) << dialogOutcome(920).command;
}

// The Cox, Kaplan-Meier and logistic dialogs over a small dictionary, driven as the driver
// delivers events; a disabled control refuses every event but a selection.
class SurvivalDialogs : public DialogScenario {
 protected:
  int32_t dialog = 0;
  void open(int32_t number) {
    dialog = number;
    freshManager({{"AGE", 0, kTypeNumeric}, {"SEX", 1, kTypeNumeric}, {"TIME", 2, kTypeNumeric}, {"STATUS", 3, kTypeNumeric},
                  {"GROUP", 4, kTypeString}},
                 {"cox76.json", "cox22.json", "km78.json", "logistic79.json"});
    registerCallback("CBCOX", velkdlg::CBCOX);
    registerCallback("CBKMEI", velkdlg::CBKMEI);
    registerCallback("CBLREG", velkdlg::CBLREG);
    setEngineBusy(false);
    std::string problem;
    ASSERT_TRUE(openDialog(number, problem)) << problem;
  }
  void run(const Steps& steps) {
    for (const Step& s : steps) {
      if (s.kind == Step::Probe) {
        s.probe();
        continue;
      }
      ASSERT_TRUE(deliverUserEvent(dialog, s, EnabledRule::AllButSelection)) << "event of " << s.id;
      expectInvariants({dialog}, s.id);
    }
  }
  std::vector<std::string> texts(int32_t id) {
    const ControlRecord* c = findControl(dialog, id);
    return c && c->current().items ? DlgListText(*c->current().items) : std::vector<std::string>{};
  }
  bool enabled(int32_t id) { return findControl(dialog, id)->current().enabled; }
  std::string text(int32_t id) { return findControl(dialog, id)->current().text; }
};

TEST_F(SurvivalDialogs, AnEventValueWithALineEndIsRefusedAndPasteShowsOneCommand) {
  struct Case {
    int32_t dialog, time, timeArrow, statusArrow, defineEvent, value, accept;
    const char* pasted;
  } cases[] = {
      {76, 130, 131, 141, 241, 250, 21, "COXREG TIME\n  /STATUS=STATUS(2)\n  /METHOD=ENTER AGE."},
      {78, 110, 111, 141, 251, 260, 21, "KM TIME\n  /STATUS=STATUS(2)\n  /PRINT TABLE MEAN."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    open(c.dialog);
    run({sel(100, {"TIME"}), press(c.timeArrow), sel(100, {"STATUS"}), press(c.statusArrow), press(c.defineEvent),
         type(c.value, kInjected)});
    EXPECT_EQ(messages(), std::vector<int32_t>{4664});
    EXPECT_EQ(text(c.value), "");
    run({type(c.value, "2"), press(c.accept)});
    if (c.dialog == 76) run({sel(100, {"AGE"}), press(163)});
    run({press(6)});
    EXPECT_EQ(dialogOutcome(c.dialog).command, c.pasted);
  }
}

// Define Event of a numeric status: both fields take one number (the range one too), so that
// the event never carries a subcommand into the command; a text that reached a field another
// way is refused at Paste, in the dialog, which stays open.
TEST_F(SurvivalDialogs, TheEventFieldsOfANumericStatusTakeNumbersOnly) {
  const std::string subcommand = "2) /OUTFILE=TABLE('x.sav') /STATUS=status(2";
  struct Case {
    int32_t dialog, time, timeArrow, statusArrow, defineEvent, single, range, accept;
    const char* pasted;
  } cases[] = {
      {76, 130, 131, 141, 241, 250, 254, 21, "COXREG TIME\n  /STATUS=STATUS(1 THRU 2)\n  /METHOD=ENTER AGE."},
      {78, 110, 111, 141, 251, 260, 264, 21, "KM TIME\n  /STATUS=STATUS(1 THRU 2)\n  /PRINT TABLE MEAN."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    open(c.dialog);
    run({sel(100, {"TIME"}), press(c.timeArrow), sel(100, {"STATUS"}), press(c.statusArrow), press(c.defineEvent)});
    for (int32_t field : {c.single, c.range}) {
      EXPECT_EQ(findControl(c.dialog, field)->current().inputMode, kInputNumbers) << field;
      clearBoxLog();
      run({type(field, subcommand)});
      EXPECT_EQ(messages(), std::vector<int32_t>{4664}) << field;
      EXPECT_EQ(text(field), "") << field;
    }
    run({type(c.single, "1"), type(c.range, "2"), press(c.accept)});
    if (c.dialog == 76) run({sel(100, {"AGE"}), press(163)});
    findControl(c.dialog, c.range)->stored.text = "2 /OUTFILE='x.sav'";  // as a callback could set it
    clearBoxLog();
    run({press(6)});
    EXPECT_EQ(messages(), std::vector<int32_t>{kCommandRefused});
    EXPECT_NE(boxLog()[0].argument.find("\"Range\""), std::string::npos) << boxLog()[0].argument;
    EXPECT_EQ(DlgDialogTable(c.dialog)->window, c.dialog) << "the dialog stays open";
    EXPECT_TRUE(dialogOutcome(c.dialog).command.empty());
    findControl(c.dialog, c.range)->stored.text = "2";
    run({press(6)});
    EXPECT_EQ(dialogOutcome(c.dialog).command, c.pasted);
  }
}

TEST_F(SurvivalDialogs, TheTimeProgramRefusesAnExpressionThatCarriesASecondCommand) {
  open(22);
  run({type(704, "KARNO * LN(T_)\nSTORE CSV '/tmp/x.csv'")});
  EXPECT_EQ(messages(), std::vector<int32_t>{4664});
  // Set as another route could set it: the submission's own check refuses it.
  findControl(22, 704)->current().text = "T_.\nSTORE CSV '/tmp/x.csv'";
  clearBoxLog();
  run({press(790)});
  EXPECT_EQ(messages(), std::vector<int32_t>{4664});
  EXPECT_TRUE(submissions().empty()) << submissions().front().text;
  EXPECT_EQ(openWindows(22).back(), 5303) << "the compute window stays in front";
}

TEST_F(SurvivalDialogs, OkAndPasteWaitForACompleteCommandAndTheStatusShowsItsEvent) {
  struct Stage {
    const char* what;
    Steps steps;
    std::vector<std::string> status;
    bool complete;
  };
  const Steps coxStatus = {sel(100, {"TIME"}), press(131), sel(100, {"STATUS"}), press(141)};
  const Steps kmStatus = {sel(100, {"TIME"}), press(111), sel(100, {"STATUS"}), press(141)};
  struct Case {
    int32_t dialog;
    std::vector<Stage> stages;
  } cases[] = {
      {76,
       {{"empty", {}, {}, false},
        {"time and status", coxStatus, {"STATUS"}, false},
        {"the event", {press(241), type(250, "1"), type(254, "2"), press(21)}, {"STATUS(1 THRU 2)"}, false},
        {"a covariate", {sel(100, {"AGE"}), press(163)}, {"STATUS(1 THRU 2)"}, true},
        {"Define Event cancelled", {press(241), type(250, "3"), press(22)}, {"STATUS(1 THRU 2)"}, true},
        {"the event emptied", {press(241), type(250, ""), type(254, ""), press(21)}, {"STATUS"}, false},
        {"the event again", {press(241), type(250, "2"), press(21)}, {"STATUS(2)"}, true},
        {"the status back and in again", {sel(140, {"STATUS(2)"}), back(141), sel(100, {"STATUS"}), press(141)}, {"STATUS"}, false},
        {"the covariate gone", {press(241), press(21), sel(165, {"AGE"}), back(163)}, {"STATUS(2)"}, false}}},
      {78,
       {{"empty", {}, {}, false},
        {"time and status", kmStatus, {"STATUS"}, false},
        {"the event", {press(251), type(260, "2"), press(21)}, {"STATUS(2)"}, true},
        {"no time", {sel(110, {"TIME"}), back(111)}, {"STATUS(2)"}, false}}},
  };
  for (const Case& c : cases) {
    open(c.dialog);
    for (const Stage& s : c.stages) {
      SCOPED_TRACE(std::to_string(c.dialog) + ": " + s.what);
      run(s.steps);
      EXPECT_EQ(texts(140), s.status);
      EXPECT_EQ(enabled(1), s.complete);
      EXPECT_EQ(enabled(6), s.complete);
    }
  }
}

TEST_F(SurvivalDialogs, LogisticCategoricalCovariatesAreMarkedOnContinue) {
  open(79);
  run({sel(100, {"STATUS"}), press(121), sel(100, {"AGE", "SEX"}), press(133)});
  EXPECT_TRUE(enabled(1));
  run({press(150), sel(210, {"SEX"}), press(220), press(21)});
  EXPECT_EQ(texts(135), (std::vector<std::string>{"AGE", "SEX(Cat)"}));
  run({press(150), sel(230, {"SEX(INDICATOR)"}), back(220), press(22)});
  EXPECT_EQ(texts(135), (std::vector<std::string>{"AGE", "SEX(Cat)"})) << "a cancelled sub-dialog changes nothing";
  run({press(150), sel(230, {"SEX(INDICATOR)"}), back(220), press(21)});
  EXPECT_EQ(texts(135), (std::vector<std::string>{"AGE", "SEX"}));
  // The left list's arrow serves a new selection there although the emptied right list had
  // disabled it.
  run({press(150), sel(210, {"AGE"}), press(220), press(21)});
  EXPECT_EQ(texts(135), (std::vector<std::string>{"AGE(Cat)", "SEX"}));
  run({press(6)});
  EXPECT_EQ(dialogOutcome(79).command,
            "LOGISTIC REGRESSION STATUS WITH AGE SEX\n  /CATEGORICAL=AGE\n  /CONTRAST (AGE)=INDICATOR\n  /METHOD=ENTER AGE SEX.");
}

}  // namespace
