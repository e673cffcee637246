// Scenario fixture of the form B dialogs (probit, general factorial and multivariate ANOVA): the
// templates over a small dictionary, user events as the headless driver delivers them, the events
// of the sub-dialogs the callbacks open modally, the invariant checker after every event and the
// leak check at the end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialogs/anova/anova.h"
#include "dialogs/categorical/catcov.h"
#include "dialogs/probit/probit.h"
#include "host/dialog.h"

namespace formbtest {
using namespace host::dlg;

// One user event: select items of a list, press a control (an arrow moves forward, `back` moves
// it back), type a text, choose a list-button item, or give the events of the next sub-dialog a
// callback opens.
struct Step {
  enum Kind { Select, Press, Back, Type, Choose, Modal, Probe } kind;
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
// The events of the next sub-dialog that a callback opens; a sub-dialog left open is cancelled.
inline Step within(Steps inner) { return {Step::Modal, 0, {}, {}, std::move(inner)}; }
// Looks at the controls at this point (inside a sub-dialog, while it is on screen).
inline Step probe(std::function<void()> f) { return {Step::Probe, 0, {}, {}, {}, std::move(f)}; }
// A sub-dialog opened by `button` with these events.
inline Steps opening(int32_t button, Steps inner) { return {within(std::move(inner)), press(button)}; }

inline Steps operator+(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class FormBDialog : public ::testing::Test {
 protected:
  int32_t dialog = 0;
  std::vector<DictEntry> variables = {{"A", 0, kTypeNumeric}, {"B", 1, kTypeNumeric}, {"X", 2, kTypeNumeric},
                                      {"Y", 3, kTypeNumeric}, {"Z", 4, kTypeNumeric}, {"W", 5, kTypeNumeric}};

  void SetUp() override {
    resetDialogManager();
    clearBoxLog();
    clearAnswers();
    clearEngineLog();
    setDefaultAnswer(1);
    setMirror(variables);
    for (const char* name : {"anova28.json", "anova29.json", "probit37.json"}) {
      std::string problem;
      ASSERT_TRUE(loadTemplateFile(std::string(VELK_DIALOG_TEMPLATES) + "/" + name, problem)) << problem;
    }
    registerCallback("GENFACTANOVA", velkdlg::GENFACTANOVA);
    registerCallback("MULTIVARANOVA", velkdlg::MULTIVARANOVA);
    registerCallback("PROBITANALYSIS", velkdlg::PROBITANALYSIS);
    setModalRunner([this](int32_t, int32_t number) {
      ++openings_[number];
      if (modal_.empty()) return;
      Steps steps = std::move(modal_.front());
      modal_.pop_front();
      run(steps);
    });
  }
  void TearDown() override {
    EXPECT_TRUE(modal_.empty()) << "events were left for a sub-dialog that never opened";
    resetDialogManager();
    EXPECT_TRUE(leakReport().empty()) << leakReport().front();
  }

  void open(int32_t number) {
    dialog = number;
    std::string problem;
    ASSERT_TRUE(openDialog(number, problem)) << problem;
  }

  // The dialog afresh, as if it had never been opened (a table's next case).
  void reopen(int32_t number) {
    disposeDialog(number);
    clearBoxLog();
    clearEngineLog();
    open(number);
  }

  void run(const Steps& steps) {
    for (const Step& s : steps) run(s);
  }
  void run(const Step& s) {
    if (s.kind == Step::Modal) {
      modal_.push_back(s.inner);
      return;
    }
    if (s.kind == Step::Probe) {
      s.probe();
      return;
    }
    ControlRecord* c = findControl(dialog, s.id);
    ASSERT_NE(c, nullptr) << s.id;
    ASSERT_TRUE(c->onScreen) << s.id << " is not on screen";
    ASSERT_TRUE(c->current().enabled) << s.id << " is disabled";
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
      case Step::Modal:
      case Step::Probe: break;
    }
    for (const std::string& p : checkDialogInvariants(dialog)) ADD_FAILURE() << "after an event of " << s.id << ": " << p;
  }

  std::vector<std::string> texts(int32_t id) {
    StringList* l = velkdlg::ListOf(dialog, id);
    return l ? DlgListText(*l) : std::vector<std::string>{};
  }
  std::string text(int32_t id) { return findControl(dialog, id)->current().text; }
  bool enabled(int32_t id) { return findControl(dialog, id)->current().enabled; }
  bool on(int32_t id) { return findControl(dialog, id)->current().state != 0; }
  bool isOpen() { return DlgDialogTable(dialog)->window != 0; }
  std::vector<int32_t> messages() {
    std::vector<int32_t> out;
    for (const MessageEntry& e : boxLog()) out.push_back(e.number);
    return out;
  }
  const std::string& command() { return dialogOutcome(dialog).command; }
  int32_t openings(int32_t number) { return openings_[number]; }

 private:
  std::deque<Steps> modal_;
  std::map<int32_t, int32_t> openings_;
};

}  // namespace formbtest
