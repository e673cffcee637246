// Scenario fixture of the loglinear dialogs: the templates over a small dictionary, scripted range
// sub-dialogs and, after every event, the check of the order counts against the terms, on the
// shared scenario base (dialog_scenario.h).
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "dialogs/categorical/catcov.h"
#include "dialogs/loglinear/cbloglinear.h"
#include "dialogs/terms/terms.h"
#include "dialogs/tests/dialog_scenario.h"
#include "host/dialog.h"

namespace loglineartest {
using namespace host::dlg;
using namespace dialogtest;

// Define Range over the selected items of list 140 (or `list`), the edits typed and Continue
// pressed; a range the check refuses leaves the sub-dialog open, and it is cancelled.
inline Steps range(std::vector<std::string> items, std::string lo, std::string hi, int32_t list = 140) {
  return {sel(list, std::move(items)), press(150), type(300, std::move(lo)), type(301, std::move(hi)), press(20)};
}

class LoglinearDialog : public DialogScenario {
 protected:
  int32_t dialog = 0;

  std::vector<DictEntry> variables = {{"A", 0, kTypeNumeric}, {"B", 1, kTypeNumeric}, {"C", 2, kTypeNumeric},
                                      {"D", 3, kTypeNumeric}, {"X", 4, kTypeNumeric}, {"SIMPLE", 5, kTypeNumeric}};

  void open(int32_t number) {
    dialog = number;
    freshManager(variables, {"loglinear43.json", "loglinear100.json", "hiloglinear44.json"});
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
    ASSERT_TRUE(deliverUserEvent(dialog, s, EnabledRule::None));
    expectInvariants({dialog}, s.id);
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
  const std::string& command() { return dialogOutcome(dialog).command; }

 private:
  std::deque<Steps> subDialog_;
};

}  // namespace loglineartest
