// Scenario fixture of the repeated-measures dialogs: Define Factors (30) handing over to the
// main dialog (181), user events delivered to the dialog in front as the headless driver does,
// sub-dialogs run modally with their own steps, the invariant checker after every event and
// the leak check at the end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/repeated/callback.h"
#include "host/dialog.h"

namespace repeatedtest {
using namespace host::dlg;

// One user event: select items of a list, press a control (an arrow moves forward, `back`
// moves back), type a text, choose a list-button item, or press a button that opens a
// sub-dialog whose own steps then run.
struct Step {
  enum Kind { Select, Press, Back, Type, Choose, Open, Probe } kind;
  int32_t id;
  std::vector<std::string> items = {};
  std::string text = {};
  std::vector<Step> inner = {};
  std::function<void()> probe = {};  // assertions on the state in the middle of the steps
};
using Steps = std::vector<Step>;
inline Step sel(int32_t id, std::vector<std::string> items) { return {Step::Select, id, std::move(items)}; }
inline Step press(int32_t id) { return {Step::Press, id}; }
inline Step back(int32_t id) { return {Step::Back, id}; }
inline Step type(int32_t id, std::string text) { return {Step::Type, id, {}, std::move(text)}; }
inline Step choose(int32_t id, std::string item) { return {Step::Choose, id, {}, std::move(item)}; }
inline Step open(int32_t button, Steps inner) { return {Step::Open, button, {}, {}, std::move(inner)}; }
inline Step probe(std::function<void()> f) { return {Step::Probe, 0, {}, {}, {}, std::move(f)}; }

inline Steps operator+(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Adds factors "name(levels)" and measures in Define Factors.
inline Steps factors(std::vector<std::pair<std::string, std::string>> list, std::vector<std::string> measures = {}) {
  Steps s;
  for (auto& [name, levels] : list) s = s + Steps{type(101, name), type(103, levels), press(104)};
  if (!measures.empty()) s.push_back(press(113));
  for (auto& m : measures) s = s + Steps{type(105, m), press(107)};
  return s;
}
// Variables moved into the slots, in this order.
inline Steps place(std::vector<std::string> vars) { return {sel(100, std::move(vars)), press(110)}; }

class RepeatedDialog : public ::testing::Test {
 protected:
  std::vector<DictEntry> variables = {{"W1", 0, kTypeNumeric},  {"W2", 1, kTypeNumeric},  {"W3", 2, kTypeNumeric},
                                      {"W4", 3, kTypeNumeric},  {"W5", 4, kTypeNumeric},  {"W6", 5, kTypeNumeric},
                                      {"AGE", 6, kTypeNumeric}, {"GROUP", 7, kTypeNumeric}, {"SEX", 8, kTypeString}};

  void SetUp() override {
    resetDialogManager();
    clearBoxLog();
    clearAnswers();
    setDefaultAnswer(1);
    setMirror(variables);
    for (const char* name : {"repeated30.json", "repeated181.json"}) {
      std::string problem;
      ASSERT_TRUE(loadTemplateFile(std::string(VELK_DIALOG_TEMPLATES) + "/" + name, problem)) << problem;
    }
    registerCallback("VREPEATEDMEASURESANOVA", velkdlg::VREPEATEDMEASURESANOVA);
    setModalRunner([this](int32_t, int32_t) {
      Steps steps = std::move(pending_);
      pending_.clear();
      for (const Step& s : steps) run(s);
    });
    std::string problem;
    ASSERT_TRUE(openDialog(30, problem)) << problem;
  }
  void TearDown() override {
    resetDialogManager();
    EXPECT_TRUE(leakReport().empty()) << leakReport().front();
  }

  int32_t front() { return frontDialog() ? frontDialog() : 181; }

  void run(const Steps& steps) {
    for (const Step& s : steps) run(s);
  }
  void run(const Step& s) {
    if (s.kind == Step::Probe) return s.probe();
    int32_t dialog = front();
    ControlRecord* c = findControl(dialog, s.id);
    ASSERT_NE(c, nullptr) << "dialog " << dialog << " has no " << s.id;
    ASSERT_TRUE(c->onScreen) << s.id << " is not on screen";
    ASSERT_TRUE(c->current().enabled || s.kind == Step::Select) << s.id << " is disabled";
    switch (s.kind) {
      case Step::Select:
        std::fill(c->box.selected.begin(), c->box.selected.end(), false);
        for (const std::string& t : s.items) {
          auto it = std::find(c->box.texts.begin(), c->box.texts.end(), t);
          ASSERT_NE(it, c->box.texts.end()) << "list " << s.id << " has no " << t;
          c->box.selected[static_cast<size_t>(it - c->box.texts.begin())] = true;
        }
        for (ControlRecord& a : DlgDialogTable(dialog)->controls)
          if (a.kind == ControlKind::Arrow && a.onScreen && (a.tmpl.from == s.id || a.tmpl.to == s.id))
            a.current().state = a.tmpl.from == s.id ? kArrowForward : kArrowBack;
        userEvent(dialog, s.id, s.items.empty() ? kEventSelectionLost : kEventSelection);
        break;
      case Step::Probe: break;
      case Step::Open:
        pending_ = s.inner;
        userEvent(dialog, s.id, kEventPressed);
        break;
      case Step::Press:
      case Step::Back: {
        int32_t event = kEventPressed;
        if (c->kind == ControlKind::Check) {
          c->current().state = c->current().state ? 0 : 1;
          event = c->current().state ? kEventOn : kEventOff;
        } else if (c->kind == ControlKind::Option) {
          DlgSelectOption(dialog, s.id);
          event = kEventOn;
        } else if (c->kind == ControlKind::Arrow) {
          event = s.kind == Step::Back ? kEventTransferOut : kEventTransferIn;
          c->current().state = s.kind == Step::Back ? kArrowBack : kArrowForward;
        }
        userEvent(dialog, s.id, event);
        break;
      }
      case Step::Type:
        c->current().text = s.text;
        userEvent(dialog, s.id, kEventTextChanged);
        break;
      case Step::Choose: {
        auto it = std::find(c->choices.begin(), c->choices.end(), s.text);
        ASSERT_NE(it, c->choices.end()) << s.text;
        c->current().state = static_cast<int16_t>(it - c->choices.begin());
        userEvent(dialog, s.id, kEventSelection);
        break;
      }
    }
    for (int32_t d : {30, 181})
      for (const std::string& p : checkDialogInvariants(d))
        ADD_FAILURE() << "dialog " << d << " after an event of " << s.id << ": " << p;
  }

  std::vector<std::string> texts(int32_t dialog, int32_t id) {
    ControlRecord* c = findControl(dialog, id);
    return c && c->current().items ? DlgListText(*c->current().items) : std::vector<std::string>{};
  }
  std::string text(int32_t dialog, int32_t id) { return findControl(dialog, id)->current().text; }
  bool enabled(int32_t dialog, int32_t id) { return findControl(dialog, id)->current().enabled; }
  bool onScreen(int32_t dialog) { return DlgDialogHandle(dialog) != 0; }
  std::vector<int32_t> messages() {
    std::vector<int32_t> out;
    for (const MessageEntry& e : boxLog()) out.push_back(e.number);
    return out;
  }

 private:
  Steps pending_;
};

}  // namespace repeatedtest
