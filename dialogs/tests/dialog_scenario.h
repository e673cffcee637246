// What every dialog scenario fixture shares: the steps a scenario is written in, the delivery
// of one user event as the headless driver makes it, the invariant check after each event, a
// fresh dialog manager before the test and the leak check after it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/dialog.h"

namespace dialogtest {
using namespace host::dlg;

// One step of a scenario: select items of a list, press a control (an arrow moves forward,
// `back` moves it back), type a text, choose a list-button item; or, for the fixtures that
// run sub-dialogs, give the events of the next sub-dialog (Modal), press a button that opens
// one with these events (Open), or look at the controls at this point (Probe).
struct Step {
  enum Kind { Select, Press, Back, Type, Choose, Modal, Open, Probe } kind;
  int32_t id = 0;
  std::vector<std::string> items = {};
  std::string text = {};
  std::vector<Step> inner = {};
  std::function<void()> probe = {};
};
using Steps = std::vector<Step>;
inline Step sel(int32_t id, std::vector<std::string> items) { return {Step::Select, id, std::move(items)}; }
inline Step press(int32_t id) { return {Step::Press, id}; }
inline Step back(int32_t id) { return {Step::Back, id}; }
inline Step type(int32_t id, std::string text) { return {Step::Type, id, {}, std::move(text)}; }
inline Step choose(int32_t id, std::string item) { return {Step::Choose, id, {}, std::move(item)}; }
inline Step probe(std::function<void()> f) { return {Step::Probe, 0, {}, {}, {}, std::move(f)}; }

inline Steps operator+(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Which events a disabled control refuses: a scenario that acts on a disabled control fails.
enum class EnabledRule { EveryEvent, AllButSelection, None };

// Delivers a Select, Press, Back, Type or Choose step (an Open step as a press of its button)
// to control `s.id` of `dialog`, setting first what the user's action sets: the list's
// selection and the arrows that follow it, a check box's or option's state, an arrow's
// direction, the edit's text or the list button's item.
[[nodiscard]] inline ::testing::AssertionResult deliverUserEvent(int32_t dialog, const Step& s, EnabledRule rule) {
  ControlRecord* c = findControl(dialog, s.id);
  if (!c) return ::testing::AssertionFailure() << "dialog " << dialog << " has no " << s.id;
  if (!c->onScreen) return ::testing::AssertionFailure() << s.id << " is not on screen";
  bool mustBeEnabled = rule == EnabledRule::EveryEvent || (rule == EnabledRule::AllButSelection && s.kind != Step::Select);
  if (mustBeEnabled && !c->current().enabled) return ::testing::AssertionFailure() << s.id << " is disabled";
  switch (s.kind) {
    case Step::Select:
      std::fill(c->box.selected.begin(), c->box.selected.end(), false);
      for (const std::string& t : s.items) {
        auto it = std::find(c->box.texts.begin(), c->box.texts.end(), t);
        if (it == c->box.texts.end()) return ::testing::AssertionFailure() << "list " << s.id << " has no " << t;
        c->box.selected[static_cast<size_t>(it - c->box.texts.begin())] = true;
      }
      pointArrowsAt(dialog, s.id);
      userEvent(dialog, s.id, s.items.empty() ? kEventSelectionLost : kEventSelection);
      break;
    case Step::Open: userEvent(dialog, s.id, kEventPressed); break;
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
      DlgTypeText(dialog, s.id, s.text);
      break;
    case Step::Choose: {
      auto it = std::find(c->choices.begin(), c->choices.end(), s.text);
      if (it == c->choices.end()) return ::testing::AssertionFailure() << s.id << " offers no " << s.text;
      c->current().state = static_cast<int16_t>(it - c->choices.begin());
      userEvent(dialog, s.id, kEventSelection);
      break;
    }
    case Step::Modal:
    case Step::Probe: return ::testing::AssertionFailure() << "step " << s.kind << " is not a user event";
  }
  return ::testing::AssertionSuccess();
}

// Every record of the dialogs stays consistent after each event.
inline void expectInvariants(std::initializer_list<int32_t> dialogs, int32_t control) {
  for (int32_t d : dialogs)
    for (const std::string& p : checkDialogInvariants(d))
      ADD_FAILURE() << "dialog " << d << " after an event of " << control << ": " << p;
}

class DialogScenario : public ::testing::Test {
 protected:
  // A dialog manager as the host starts it, over these variables, with these templates and
  // every question answered 1.
  void freshManager(const std::vector<DictEntry>& variables, std::initializer_list<const char*> templates) {
    resetDialogManager();
    clearBoxLog();
    clearAnswers();
    clearEngineLog();
    setDefaultAnswer(1);
    setMirror(variables);
    for (const char* name : templates) {
      std::string problem;
      ASSERT_TRUE(loadTemplateFile(std::string(VELK_DIALOG_TEMPLATES) + "/" + name, problem)) << problem;
    }
  }
  // Nothing the dialogs allocated outlives them.
  void TearDown() override {
    resetDialogManager();
    EXPECT_TRUE(leakReport().empty()) << leakReport().front();
  }

  std::vector<int32_t> messages() {
    std::vector<int32_t> out;
    for (const MessageEntry& e : boxLog()) out.push_back(e.number);
    return out;
  }
};

}  // namespace dialogtest
