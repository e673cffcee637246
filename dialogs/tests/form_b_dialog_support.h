// Scenario fixture of the form B dialogs (probit, general factorial and multivariate ANOVA): the
// templates over a small dictionary and the events of the sub-dialogs the callbacks open
// modally, on the shared scenario base (dialog_scenario.h).
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "dialogs/anova/anova.h"
#include "dialogs/categorical/catcov.h"
#include "dialogs/probit/probit.h"
#include "dialogs/tests/dialog_scenario.h"
#include "host/dialog.h"

namespace formbtest {
using namespace host::dlg;
using namespace dialogtest;

// The events of the next sub-dialog that a callback opens; a sub-dialog left open is cancelled.
inline Step within(Steps inner) { return {Step::Modal, 0, {}, {}, std::move(inner)}; }
// A sub-dialog opened by `button` with these events.
inline Steps opening(int32_t button, Steps inner) { return {within(std::move(inner)), press(button)}; }

class FormBDialog : public DialogScenario {
 protected:
  int32_t dialog = 0;
  std::vector<DictEntry> variables = {{"A", 0, kTypeNumeric}, {"B", 1, kTypeNumeric}, {"X", 2, kTypeNumeric},
                                      {"Y", 3, kTypeNumeric}, {"Z", 4, kTypeNumeric}, {"W", 5, kTypeNumeric}};

  void SetUp() override {
    freshManager(variables, {"anova28.json", "anova29.json", "probit37.json"});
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
    DialogScenario::TearDown();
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
    ASSERT_TRUE(deliverUserEvent(dialog, s, EnabledRule::EveryEvent));
    expectInvariants({dialog}, s.id);
  }

  std::vector<std::string> texts(int32_t id) {
    StringList* l = velkdlg::ListOf(dialog, id);
    return l ? DlgListText(*l) : std::vector<std::string>{};
  }
  std::string text(int32_t id) { return findControl(dialog, id)->current().text; }
  bool enabled(int32_t id) { return findControl(dialog, id)->current().enabled; }
  bool on(int32_t id) { return findControl(dialog, id)->current().state != 0; }
  bool isOpen() { return DlgDialogTable(dialog)->window != 0; }
  const std::string& command() { return dialogOutcome(dialog).command; }
  int32_t openings(int32_t number) { return openings_[number]; }

 private:
  std::deque<Steps> modal_;
  std::map<int32_t, int32_t> openings_;
};

}  // namespace formbtest
