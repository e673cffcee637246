// Scenario fixture of the loglinear dialogs: the templates over a small dictionary, user events
// as the headless driver delivers them, the invariant checker after every event, scripted range
// sub-dialogs, and the leak check at the end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "dialogs/categorical/catcov.h"
#include "dialogs/loglinear/cbloglinear.h"
#include "dialogs/terms/terms.h"
#include "host/dialog.h"

namespace loglineartest {
using namespace host::dlg;

// One user event: select items of a list, press a control (an arrow moves forward, `back` moves
// back), type a text, or choose a list-button item.
struct Step {
  enum Kind { Select, Press, Back, Type, Choose } kind;
  int32_t id;
  std::vector<std::string> items = {};
  std::string text = {};
};
using Steps = std::vector<Step>;
inline Step sel(int32_t id, std::vector<std::string> items) { return {Step::Select, id, std::move(items)}; }
inline Step press(int32_t id) { return {Step::Press, id}; }
inline Step back(int32_t id) { return {Step::Back, id}; }
inline Step type(int32_t id, std::string text) { return {Step::Type, id, {}, std::move(text)}; }
inline Step choose(int32_t id, std::string item) { return {Step::Choose, id, {}, std::move(item)}; }

// Define Range over the selected items of list 140 (or `list`), the edits typed and Continue
// pressed; a range the check refuses leaves the sub-dialog open, and it is cancelled.
inline Steps range(std::vector<std::string> items, std::string lo, std::string hi, int32_t list = 140) {
  return {sel(list, std::move(items)), press(150), type(300, std::move(lo)), type(301, std::move(hi)), press(20)};
}

class LoglinearDialog : public ::testing::Test {
 protected:
  int32_t dialog = 0;

  std::vector<DictEntry> variables = {{"A", 0, kTypeNumeric}, {"B", 1, kTypeNumeric}, {"C", 2, kTypeNumeric},
                                      {"D", 3, kTypeNumeric}, {"X", 4, kTypeNumeric}, {"SIMPLE", 5, kTypeNumeric}};

  void open(int32_t number) {
    dialog = number;
    resetDialogManager();
    clearBoxLog();
    clearAnswers();
    setDefaultAnswer(1);
    setMirror(variables);
    for (const char* name : {"loglinear43.json", "loglinear100.json", "hiloglinear44.json"}) {
      std::string problem;
      ASSERT_TRUE(loadTemplateFile(std::string(VELK_DIALOG_TEMPLATES) + "/" + name, problem)) << problem;
    }
    registerCallback("CBLOGLINEAR", velkdlg::CBLOGLINEAR);
    // A range sub-dialog runs the events queued for it; one left open is cancelled.
    setModalRunner([this](int32_t, int32_t) {
      Steps steps = std::move(subDialog_.front());
      subDialog_.pop_front();
      for (const Step& s : steps) run(s);
    });
    std::string problem;
    ASSERT_TRUE(openDialog(number, problem)) << problem;
  }
  void TearDown() override {
    resetDialogManager();
    EXPECT_TRUE(leakReport().empty()) << leakReport().front();
  }

  // Runs the steps; a press of 150 takes the following edits and Continue as its sub-dialog's.
  void run(const Steps& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps[i].kind == Step::Press && steps[i].id == 150 && i + 3 < steps.size()) {
        subDialog_.push_back(Steps(steps.begin() + static_cast<long>(i) + 1, steps.begin() + static_cast<long>(i) + 4));
        run(steps[i]);
        i += 3;
        continue;
      }
      run(steps[i]);
    }
  }
  void run(const Step& s) {
    ControlRecord* c = findControl(dialog, s.id);
    ASSERT_NE(c, nullptr) << s.id;
    ASSERT_TRUE(c->onScreen) << s.id << " is not on screen";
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
    }
    for (const std::string& p : checkDialogInvariants(dialog)) ADD_FAILURE() << "after an event of " << s.id << ": " << p;
    for (int32_t order = 1; order <= 5; ++order)
      EXPECT_EQ(orderCount(order), termsOfOrder(order)) << "order " << order << " after an event of " << s.id;
  }

  // The order-count list's count of one order, and the terms of that order in the terms list.
  int32_t orderList() { return dialog == velkdlg::kHierarchicalLoglinearDialog ? 74 : 80; }
  int32_t orderCount(int32_t order) {
    int32_t upTo = velkdlg::TermOrderPosition(orderList(), static_cast<int16_t>(order), dialog);
    int32_t below = order == 1 ? 0 : velkdlg::TermOrderPosition(orderList(), static_cast<int16_t>(order - 1), dialog);
    return upTo - below;
  }
  int32_t termsOfOrder(int32_t order) {
    StringList* terms = velkdlg::ListOf(dialog, 250);
    if (!terms) return 0;
    return static_cast<int32_t>(std::count_if(terms->elements.begin(), terms->elements.end(), [&](const Element& e) {
      return static_cast<int32_t>(velkdlg::TermKeys(e).size()) == order;
    }));
  }

  std::vector<std::string> texts(int32_t id) {
    StringList* l = velkdlg::ListOf(dialog, id);
    return l ? DlgListText(*l) : std::vector<std::string>{};
  }
  std::string text(int32_t id) { return findControl(dialog, id)->current().text; }
  bool enabled(int32_t id) { return findControl(dialog, id)->current().enabled; }
  bool isOpen(int32_t window) {
    const auto& w = openWindows(dialog);
    return std::find(w.begin(), w.end(), window) != w.end();
  }
  std::vector<int32_t> messages() {
    std::vector<int32_t> out;
    for (const MessageEntry& e : boxLog()) out.push_back(e.number);
    return out;
  }
  const std::string& command() { return dialogOutcome(dialog).command; }

 private:
  std::deque<Steps> subDialog_;
};

}  // namespace loglineartest
