// The Kaplan-Meier and logistic regression callbacks on their own templates: the output check,
// the status variable's Define Event button, and the interaction button's selection threshold.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/km_logistic/callbacks.h"
#include "host/dialog.h"

using namespace host::dlg;

namespace {

// The tests open the Kaplan-Meier dialog (78) or the logistic regression dialog (79) and check
// which buttons the callbacks leave enabled. SetUp loads both templates and registers both
// callbacks but opens nothing, so each test calls open() before it touches a control. select()
// only marks items; an event must follow for a callback to see them. The Kaplan-Meier checks call
// CBKMEI directly after setting the controls by hand.
class KmLogistic : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDialogManager();
    clearBoxLog();
    setMirror({{"TIME", 0, kTypeNumeric}, {"STATUS", 1, kTypeNumeric}, {"GROUP", 2, kTypeString}, {"AGE", 3, kTypeNumeric}});
    for (const char* name : {"km78.json", "logistic79.json"}) {
      std::string problem;
      ASSERT_TRUE(loadTemplateFile(std::string(VELK_DIALOG_TEMPLATES) + "/" + name, problem)) << problem;
    }
    registerCallback("CBKMEI", velkdlg::CBKMEI);
    registerCallback("CBLREG", velkdlg::CBLREG);
  }
  void TearDown() override {
    resetDialogManager();
    EXPECT_TRUE(leakReport().empty()) << leakReport().front();
  }
  void open(int32_t dialog) {
    std::string problem;
    ASSERT_TRUE(openDialog(dialog, problem)) << problem;
  }
  void select(int32_t dialog, int32_t list, const std::vector<std::string>& names) {
    ControlRecord& c = *findControl(dialog, list);
    std::fill(c.box.selected.begin(), c.box.selected.end(), false);
    for (const auto& n : names)
      for (size_t i = 0; i < c.box.texts.size(); ++i)
        if (c.box.texts[i] == n) c.box.selected[i] = true;
  }
  bool enabled(int32_t dialog, int32_t id) { return findControl(dialog, id)->current().enabled; }
};

TEST_F(KmLogistic, KaplanMeierOutputCheck) {
  struct Case {
    bool compareEnabled;
    std::vector<int32_t> checked;
    bool enabled;
  } cases[] = {
      {false, {340}, false}, {false, {470}, true}, {true, {340}, true}, {true, {}, false}, {false, {390}, true},
  };
  open(78);
  for (const Case& c : cases) {
    // The dialog stays open across the cases, so the boxes checked by the previous one must be
    // cleared first.
    for (int32_t id : {340, 350, 360, 390, 400, 410, 420, 430, 440, 450, 460, 470, 480}) DlgUncheck(78, id);
    for (int32_t id : c.checked) DlgCheck(78, id);
    (c.compareEnabled ? DlgEnableControl : DlgDisableControl)(78, 220);
    velkdlg::CBKMEI(1, 0, 230, 0, 0, 78, 78);
    EXPECT_EQ(enabled(78, 230), c.enabled) << "first checked " << (c.checked.empty() ? 0 : c.checked.front());
  }
}

TEST_F(KmLogistic, DefineEventFollowsTheStatusVariable) {
  struct Case {
    const char* status;  // nullptr: the list is empty
    int32_t event;
    // The button needs a numeric status variable: GROUP is a string and leaves it disabled. In the
    // third case STATUS is still in the list, and the empty event alone disables the button.
    bool buttonEnabled;
  } cases[] = {{"STATUS", kEventFirstItem, true}, {"GROUP", kEventFirstItem, false}, {"STATUS", kEventEmpty, false},
               {nullptr, kEventSelection, false}};
  for (const Case& c : cases) {
    open(78);
    // Each case starts from an empty status list, whatever the previous one moved there.
    DlgClearList(78, 140);
    if (c.status) {
      select(78, 100, {c.status});
      userEvent(78, 141, kEventTransferIn);
    }
    // Enabled beforehand, so a disabled button afterwards is the callback's doing.
    DlgEnableControl(78, 251);
    velkdlg::CBKMEI(140, c.event, 0, 0, 0, 78, 78);
    EXPECT_EQ(enabled(78, 251), c.buttonEnabled) << (c.status ? c.status : "empty");
    EXPECT_TRUE(checkDialogInvariants(78).empty());
    cancelWindow(*DlgDialogTable(78), 78);
  }
  EXPECT_TRUE(boxLog().empty());
}

TEST_F(KmLogistic, InteractionButtonNeedsTwoSelectedVariables) {
  open(79);
  struct Case {
    std::vector<std::string> selected;
    bool enabled;
  } cases[] = {{{"AGE", "TIME"}, true}, {{"AGE"}, false}, {{}, false}, {{"AGE", "TIME", "STATUS"}, true}};
  for (const Case& c : cases) {
    select(79, 100, c.selected);
    userEvent(79, 100, kEventSelection);
    EXPECT_EQ(enabled(79, 134), c.enabled) << c.selected.size() << " selected";
  }
}

}  // namespace
