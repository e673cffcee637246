// The dialog manager's semantics: live against stored values, commit and cancel, re-entrant
// sends, the stay-open veto, item-data ownership, the composer, and every template opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "dialogs/common/listbox.h"
#include "dialogs/common/records.h"
#include "host/dialog.h"

using namespace host::dlg;

namespace {

// The small dialog that the fixture and the composer cases open. Window 900 is the main one, and
// the controls marked 901 live in its sub-dialog. Lists 100 and 300 are sources, arrows 111 and
// 311 move items from them to 110 and 310, and 110 takes at most two items, numeric only. The
// tests address controls by these ids, so changing an id, a limit or the command text changes
// their expected results.
constexpr const char* kSmall = R"({
  "dialog": 900, "callback": "TESTCB", "form": "A", "procedure": "DO",
  "windows": [{"number": 900}, {"number": 901, "openNotice": 0}],
  "controls": [
    {"id": 100, "kind": "list", "source": true},
    {"id": 110, "kind": "list", "max": 2, "filter": "numeric"},
    {"id": 111, "kind": "arrow", "from": 100, "to": 110},
    {"id": 10, "kind": "button", "args": [77, 0, 0, 0]},
    {"id": 20, "kind": "check"},
    {"id": 40, "kind": "listbutton", "choices": ["None", "Base 10", "Natural"], "state": 2},
    {"id": 30, "kind": "button", "action": "open", "target": 901},
    {"id": 300, "kind": "list", "window": 901, "source": true},
    {"id": 310, "kind": "list", "window": 901},
    {"id": 311, "kind": "arrow", "from": 300, "to": 310, "window": 901},
    {"id": 21, "kind": "button", "action": "continue", "window": 901},
    {"id": 22, "kind": "button", "action": "cancel", "window": 901},
    {"id": 75, "kind": "hiddenlist"},
    {"id": 1, "kind": "button", "action": "ok"},
    {"id": 6, "kind": "button", "action": "paste"}
  ],
  "command": ["DO {110}[ WITH {310}][?20  /FLAG]", "  {75:each:/C }"]
})";

// The callback is registered as a plain function and cannot capture anything, so a test puts its
// lambda here instead. The lambdas capture test locals by reference, so SetUp clears the hook
// before the next dialog opens.
std::function<void(int32_t control, int32_t arg2, int32_t dialog)> g_behaviour;
// The second argument depends on the control: a list's notice carries the event code there, while
// button 10 carries 77, the first of its template args. The sixth argument is the dialog number.
int32_t testCallback(int32_t control, int32_t arg2, int32_t, int32_t, int32_t, int32_t dialog, int32_t) {
  if (g_behaviour) g_behaviour(control, arg2, dialog);
  return 0;
}

class Platform : public ::testing::Test {
 protected:
  // The order matters: the mirror must be filled before openDialog, because source list 100 takes
  // its variables from it, and the dialog must be registered before it can be opened. A failed
  // ASSERT here makes gtest skip the test body.
  void SetUp() override {
    resetDialogManager();
    clearBoxLog();
    clearEngineLog();
    clearAnswers();
    g_behaviour = nullptr;
    setMirror({{"AGE", 0, kTypeNumeric}, {"SEX", 1, kTypeString}, {"TIME", 2, kTypeNumeric}});
    Json j;
    std::string problem;
    ASSERT_TRUE(parseJson(kSmall, j, problem)) << problem;
    DialogRecord d;
    ASSERT_TRUE(dialogFromTemplate(j, d, problem)) << problem;
    registerDialog(std::move(d));
    registerCallback("TESTCB", testCallback);
    ASSERT_TRUE(openDialog(900, problem)) << problem;
  }
  // The reset comes first so that everything the open dialog still owns is given back; whatever
  // leakReport lists afterwards was lost by the test.
  void TearDown() override {
    resetDialogManager();
    EXPECT_TRUE(leakReport().empty()) << leakReport().front();
  }
  // Replaces the selection in the box by item text without sending an event, so no callback runs.
  // A text that is not in the box is silently ignored, and a misspelt name shows up only as a
  // transfer that moves nothing. Controls of window 901 are also found under dialog 900.
  void select(int32_t list, std::vector<std::string> items) {
    ControlRecord* c = findControl(900, list);
    std::fill(c->box.selected.begin(), c->box.selected.end(), false);
    for (const auto& t : items)
      for (size_t i = 0; i < c->box.texts.size(); ++i)
        if (c->box.texts[i] == t) c->box.selected[i] = true;
  }
  // Reads the committed record, whereas current() below reads the working values; the two differ
  // while a sub-dialog has uncommitted changes.
  std::vector<std::string> stored(int32_t id) { return DlgListText(*findControl(900, id)->stored.items); }
  std::vector<std::string> current(int32_t id) { return DlgListText(*findControl(900, id)->current().items); }
};

// Cancel has to be tried before Continue: it leaves 310 empty and AGE back in the source for the
// second round. In the other order AGE would already be stored when the cancel round expects
// nothing.
TEST_F(Platform, SubDialogValuesAreCommittedOrDiscarded) {
  struct Case {
    int32_t closeWith;
    std::vector<std::string> storedAfter;
  } cases[] = {{22, {}}, {21, {"AGE"}}};
  for (const Case& c : cases) {
    userEvent(900, 30, 1);  // open 901
    ASSERT_TRUE(findControl(900, 310)->onScreen);
    select(300, {"AGE"});
    userEvent(900, 311, kEventTransferIn);
    EXPECT_EQ(current(310), std::vector<std::string>{"AGE"});
    EXPECT_TRUE(stored(310).empty()) << "the stored record changes only at Continue";
    userEvent(900, c.closeWith, 1);
    EXPECT_FALSE(findControl(900, 310)->onScreen);
    EXPECT_EQ(stored(310), c.storedAfter);
    EXPECT_TRUE(checkDialogInvariants(900).empty());
  }
}

// With all three variables selected, AGE and TIME pass the numeric filter and exactly fill the two
// places in 110, while SEX stays behind. The state of a list is its item count, here 2.
TEST_F(Platform, TransferKeepsBoxesListsAndCountsTogether) {
  select(100, {"AGE", "SEX", "TIME"});
  std::vector<std::pair<int32_t, int32_t>> notices;
  g_behaviour = [&](int32_t control, int32_t event, int32_t) { notices.push_back({control, event}); };
  userEvent(900, 111, kEventTransferIn);
  EXPECT_EQ(current(110), (std::vector<std::string>{"AGE", "TIME"})) << "the string variable is filtered out";
  EXPECT_EQ(current(100), std::vector<std::string>{"SEX"});
  EXPECT_EQ(findControl(900, 110)->current().state, 2);
  select(110, {"TIME"});
  // TIME has dictionary index 2 and SEX has 1, so TIME returns below SEX. AGE was not selected and
  // stays in 110.
  userEvent(900, 111, kEventTransferOut);
  EXPECT_EQ(current(100), (std::vector<std::string>{"SEX", "TIME"})) << "back in dictionary order";
  EXPECT_TRUE(checkDialogInvariants(900).empty());
  // The first item reaching 110 is noticed once, with event 10.
  EXPECT_EQ(std::count(notices.begin(), notices.end(), std::pair<int32_t, int32_t>{110, kEventFirstItem}), 1);
}

TEST_F(Platform, SendsAreReentrantAndRunNoStandardAction) {
  std::vector<CallRecord> seen;
  g_behaviour = [&](int32_t control, int32_t arg2, int32_t dialog) {
    // The guard is needed because the send below calls this same function again for control 30;
    // without it the sends would recurse without end.
    if (control == 10) {
      EXPECT_EQ(arg2, 77) << "template argument 2";
      DlgDialogTable(dialog)->stayOpen = 1;
      DlgSendEvent(30, dialog, 1);  // the Open button, sent: no sub-dialog opens
      EXPECT_EQ(DlgDialogTable(dialog)->stayOpen, 1) << "a send keeps the flag";
    }
  };
  // Drops the calls made while the dialog was opening, so the trace holds just two: the click on
  // 10, and the send of 30 nested one level inside it.
  clearCallTrace();
  userEvent(900, 10, 1);
  ASSERT_EQ(callTrace().size(), 2u);
  EXPECT_EQ(callTrace()[1].control, 30);
  EXPECT_EQ(callTrace()[1].depth, 1);
  EXPECT_FALSE(findControl(900, 300)->onScreen);
  // Holds are counted, not switched: two holds and one release leave a depth of 1. The last
  // release balances the count so that no hold outlives the test.
  DlgHoldEvents(1);
  DlgHoldEvents(1);
  DlgHoldEvents(0);
  EXPECT_EQ(holdDepth(), 1);
  DlgHoldEvents(0);
}

// The vetoed round runs first because the dialog must still be open for the second. The transfer
// and the check mark are set once and have to survive the veto, since the second round's command
// contains both.
TEST_F(Platform, StayOpenVetoesOkAndOkComposesAndSubmits) {
  struct Case {
    bool veto;
    bool closed;
    size_t submitted;
  } cases[] = {{true, false, 0}, {false, true, 1}};
  select(100, {"AGE"});
  userEvent(900, 111, kEventTransferIn);
  DlgCheck(900, 20);
  for (const Case& c : cases) {
    g_behaviour = [&](int32_t control, int32_t, int32_t dialog) {
      if (control == 1) {
        // The item is added while OK is being handled and still reaches the command, so the
        // callback runs before composing. SlistAdd is given only the list, so the count in state
        // is set by hand on the next line.
        SlistAdd(*findControl(dialog, 75)->current().items, "(AGE)=SIMPLE", nullptr);
        findControl(dialog, 75)->current().state = 1;
        if (c.veto) DlgDialogTable(dialog)->stayOpen = 1;
      }
    };
    // Removes the item that the vetoed round added; otherwise the second command would carry two
    // /C lines.
    DlgClearList(900, 75);
    userEvent(900, 1, 1);
    EXPECT_EQ(DlgDialogTable(900)->window == 0, c.closed);
    EXPECT_EQ(submissions().size(), c.submitted);
  }
  // 110 holds AGE, the WITH part drops out because 310 is empty, and check 20 is on, so /FLAG
  // appears. The second template line yields one /C entry for the single item in 75, and a period
  // ends the command.
  EXPECT_EQ(submissions().back().text, "DO AGE /FLAG\n  /C (AGE)=SIMPLE.");
}

TEST_F(Platform, ItemDataIsCopiedAndReleasedWithItsNodes) {
  VarList* v = newVariableData(0);
  velkdlg::TermInfo* term = velkdlg::NewTermInfo(2, 2);
  term->keys[0] = 3;
  term->keys[1] = 5;
  // The node carries its own free and copy functions, which is how generic list code can duplicate
  // or release a payload whose type it does not know. Once attached, the payload belongs to the
  // node and the node to v.
  VlNode* node = velkdlg::NewVlNode(velkdlg::FreeTermInfo, velkdlg::CopyTermInfo, kNodeTerm);
  node->payload = term;
  DlgAddExtension(v, node);
  VarList* copy = DlgCopyVarElement(v);
  auto* copied = static_cast<velkdlg::TermInfo*>(DlgFindExtension(copy, kNodeTerm)->payload);
  EXPECT_NE(copied, term);
  EXPECT_EQ(copied->keys[1], 5);
  // Original and copy are released separately, which works only because the payload was
  // duplicated; a shared one would be freed twice.
  releaseData(v);
  releaseData(copy);
  // A block not given back shows in the leak report with its tag.
  auto tagged = [] {
    std::vector<LiveBlock> b = liveBlocks();
    return std::count_if(b.begin(), b.end(), [](const LiveBlock& x) { return x.tag == "CoxSyntax1"; });
  };
  void* lost = DlgAlloc(4, "CoxSyntax1");
  EXPECT_EQ(tagged(), 1);
  DlgFree(lost);
  EXPECT_EQ(tagged(), 0);
  // A refused block leaves nothing behind and the copy fails whole.
  VarList* w = newVariableData(1);
  DlgAddExtension(w, velkdlg::NewVlNode(velkdlg::FreeMoreData, velkdlg::CopyMoreData, kNodeTerm));
  DlgFindExtension(w, kNodeTerm)->payload = velkdlg::CopyMoreData(nullptr);
  // With a refusal armed, the copy must return null rather than a partial list, and TearDown's
  // leak check would catch anything it had already allocated. The setting is cleared before the
  // clean-up so that it cannot affect later allocations.
  failAllocation(2);
  EXPECT_EQ(DlgCopyVarElement(w), nullptr);
  failAllocation(0);
  releaseData(w);
}

TEST_F(Platform, MoveToTopKeepsBoxAndListInStep) {
  // With 4638, PRED_ moves ahead of RESID_ but stays below A; with 4532, T_ goes to the very top.
  // The last two cases must come out unchanged: one is already in order, the other has no item to
  // move.
  struct Case {
    std::vector<std::string> items;
    int32_t string;
    std::vector<std::string> after;
  } cases[] = {
      {{"A", "RESID_", "PRED_"}, 4638, {"A", "PRED_", "RESID_"}},
      {{"A", "T_", "B"}, 4532, {"T_", "A", "B"}},
      {{"PRED_", "A"}, 4638, {"PRED_", "A"}},
      {{"A", "B"}, 4532, {"A", "B"}},
  };
  for (const Case& c : cases) {
    DlgClearList(900, 110);
    // The template allows two items in 110, but some cases need three.
    findControl(900, 110)->tmpl.maxItems = 10;
    std::vector<DictEntry> mirror;
    for (size_t i = 0; i < c.items.size(); ++i) mirror.push_back({c.items[i], static_cast<int32_t>(i), kTypeNumeric});
    // The mirror is rebuilt so that item i has dictionary index i, matching the data passed to
    // addListItem.
    setMirror(mirror);
    for (size_t i = 0; i < c.items.size(); ++i) addListItem(900, 110, c.items[i], newVariableData(static_cast<int32_t>(i)));
    velkdlg::vListMoveToTop(900, 110, c.string);
    EXPECT_EQ(current(110), c.after);
    EXPECT_EQ(findControl(900, 110)->box.texts, c.after) << "box and list agree";
    // Each dictionary entry records its variable's row in the list, so a move must update that
    // too. In the second case T_ gets row 0, A row 1 and B row 2.
    for (size_t i = 0; i < c.after.size(); ++i)
      EXPECT_EQ(DlgDictionary().entries[static_cast<size_t>(mirrorIndex(c.after[i]))].listPos, static_cast<int32_t>(i));
  }
}

TEST_F(Platform, AWindowOpenedAfterTheDictionaryChangedShowsItsNewVariables) {
  // As after dialog 22's time program: a variable added while the dialog is up.
  setMirror({{"AGE", 0, kTypeNumeric}, {"SEX", 1, kTypeString}, {"TIME", 2, kTypeNumeric}, {"T_", 3, kTypeTimeVariable},
             {"T_COV_", 4, kTypeTimeProgram}});
  userEvent(900, 30, 1);
  EXPECT_EQ(current(300), (std::vector<std::string>{"AGE", "SEX", "TIME", "T_", "T_COV_"}));
  EXPECT_EQ(current(100), (std::vector<std::string>{"AGE", "SEX", "TIME"})) << "a list on screen is left as the user sees it";
  EXPECT_TRUE(checkDialogInvariants(900).empty());
  userEvent(900, 22, 1);
}

// A lookup of an unknown id returns a negative index and raises one message box that names the id.
// SetUp emptied the box log, so the count of 1 belongs to this call.
TEST_F(Platform, MissingControlIsReportedWith1068) {
  EXPECT_LT(velkdlg::ControlIndex(900, 4242), 0);
  ASSERT_EQ(boxLog().size(), 1u);
  EXPECT_EQ(boxLog()[0].number, 1068);
  EXPECT_EQ(boxLog()[0].argument, "4242");
}

TEST(Composer, TemplateForms) {
  // Each line is composed with AGE and TIME in 110, 310 empty, check 20 off and list button 40 on
  // its third choice. So [?20 ...] drops out while [!20 ...] stays, and each repeats its prefix
  // per item. Refused are an unknown control, an unclosed bracket, a check used as a value, names
  // on a list button, and a choice list without exactly three words.
  struct Case {
    const char* line;
    const char* expect;  // nullptr: refused
  } cases[] = {
      {"X {110}", "X AGE TIME."},
      {"X[ WITH {310}]", "X."},
      {"X {110:names}[?20  /ON][!20  /OFF]", "X AGE TIME /OFF."},
      {"X{110:each: /V=}", "X /V=AGE /V=TIME."},
      {"X {999}", nullptr},
      {"X [ {110}", nullptr},
      {"X {20}", nullptr},
      // A list button's choice by a word of the template's own: the third choice is made.
      {"X {40}", "X Natural."},
      {"X[ /T={40:choice:NONE|LOG10|LN}]", "X /T=LN."},
      {"X[ /T={40:choice:|LOG10|}]", "X."},  // an empty word adds nothing
      {"X {40:choice:NONE|LOG10}", nullptr},  // a word short
      {"X {40:choice:A|B|C|D}", nullptr},
      {"X {40:names}", nullptr},
  };
  resetDialogManager();
  setMirror({{"AGE", 0, kTypeNumeric}, {"TIME", 1, kTypeNumeric}});
  for (const Case& c : cases) {
    Json j;
    std::string problem, command;
    ASSERT_TRUE(parseJson(kSmall, j, problem));
    DialogRecord d;
    ASSERT_TRUE(dialogFromTemplate(j, d, problem));
    // The line under test replaces the template's command before registration, so every case needs
    // its own registered dialog and the reset at the end of the loop.
    d.command = {c.line};
    registerDialog(std::move(d));
    ASSERT_TRUE(openDialog(900, problem));
    auto& sel = findControl(900, 100)->box.selected;
    std::fill(sel.begin(), sel.end(), true);
    DlgHandleTransfer(900, 111, kEventTransferIn);
    bool ok = composeCommand(*DlgDialogTable(900), command, problem);
    EXPECT_EQ(ok, c.expect != nullptr) << c.line << ": " << problem;
    if (ok && c.expect) {
      EXPECT_EQ(command, c.expect) << c.line;
    }
    resetDialogManager();
  }
  EXPECT_TRUE(leakReport().empty());
}

TEST(Templates, EveryDialogAndSubDialogOpensAndClosesCleanly) {
  resetDialogManager();
  setMirror({{"TIME", 0, kTypeNumeric}, {"STATUS", 1, kTypeNumeric}, {"AGE", 2, kTypeNumeric}, {"SEX", 3, kTypeString}});
  std::vector<std::string> problems = loadTemplateDir(VELK_DIALOG_TEMPLATES);
  EXPECT_TRUE(problems.empty()) << problems.front();
  std::vector<int32_t> expected = {22, 28, 29, 30, 36, 37, 43, 44, 76, 78, 79, 100, 181};
  // The match is exact and in ascending order, so adding or removing a template means updating
  // this list.
  EXPECT_EQ(knownDialogs(), expected);
  for (int32_t n : knownDialogs()) {
    std::string problem;
    ASSERT_TRUE(openDialog(n, problem)) << problem;
    DialogRecord& d = *DlgDialogTable(n);
    // A choice offered twice in one control would be ambiguous to the user, so each text must
    // occur exactly once.
    for (const ControlRecord& c : d.controls)
      for (size_t i = 0; i < c.choices.size(); ++i)
        EXPECT_EQ(std::count(c.choices.begin(), c.choices.end(), c.choices[i]), 1) << n << "/" << c.id << " offers " << c.choices[i] << " twice";
    // The loop walks a copy, so opening and cancelling windows on d cannot disturb the iteration.
    // The main window is skipped because openDialog has already opened it.
    for (const WindowTemplate& w : std::vector<WindowTemplate>(d.windows)) {
      if (w.number == d.mainWindow) continue;
      openWindow(d, w.number);
      EXPECT_TRUE(checkDialogInvariants(n).empty()) << n << "/" << w.number;
      cancelWindow(d, w.number);
    }
    std::string command;
    // A dialog without a command of its own hands over to the dialog that has one.
    bool handsOver = std::any_of(d.controls.begin(), d.controls.end(),
                                 [](const ControlRecord& c) { return c.tmpl.action == StandardAction::Handover; });
    // The command must compose from the dialog's initial values, since nothing has been selected
    // and every sub-dialog was cancelled.
    if (d.command.empty())
      EXPECT_TRUE(handsOver) << n << " has no command and hands over to no dialog";
    else
      EXPECT_TRUE(composeCommand(d, command, problem)) << n << ": " << problem;
    // Cancelling the main window closes the dialog, which shows as a window value of 0.
    cancelWindow(d, d.mainWindow);
    EXPECT_EQ(d.window, 0);
  }
  resetDialogManager();
  EXPECT_TRUE(leakReport().empty());
}

}  // namespace
