// Scenario fixture of the repeated-measures dialogs: Define Factors (30) handing over to the
// main dialog (181), user events delivered to the dialog in front, sub-dialogs run modally with
// their own steps and both dialogs checked after every event, on the shared scenario base
// (dialog_scenario.h).
#pragma once

#include <string>
#include <vector>

#include "dialogs/repeated/callback.h"
#include "dialogs/tests/dialog_scenario.h"
#include "host/dialog.h"

namespace repeatedtest {
using namespace host::dlg;
using namespace dialogtest;

// A press of `button`, which opens a sub-dialog whose own steps then run.
inline Step open(int32_t button, Steps inner) { return {Step::Open, button, {}, {}, std::move(inner)}; }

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

class RepeatedDialog : public DialogScenario {
 protected:
  std::vector<DictEntry> variables = {{"W1", 0, kTypeNumeric},  {"W2", 1, kTypeNumeric},  {"W3", 2, kTypeNumeric},
                                      {"W4", 3, kTypeNumeric},  {"W5", 4, kTypeNumeric},  {"W6", 5, kTypeNumeric},
                                      {"AGE", 6, kTypeNumeric}, {"GROUP", 7, kTypeNumeric}, {"SEX", 8, kTypeString}};

  void SetUp() override {
    freshManager(variables, {"repeated30.json", "repeated181.json"});
    registerCallback("VREPEATEDMEASURESANOVA", velkdlg::VREPEATEDMEASURESANOVA);
    setModalRunner([this](int32_t, int32_t) {
      Steps steps = std::move(pending_);
      pending_.clear();
      for (const Step& s : steps) run(s);
    });
    std::string problem;
    ASSERT_TRUE(openDialog(30, problem)) << problem;
  }

  int32_t front() { return frontDialog() ? frontDialog() : 181; }

  void run(const Steps& steps) {
    for (const Step& s : steps) run(s);
  }
  void run(const Step& s) {
    if (s.kind == Step::Probe) return s.probe();
    int32_t dialog = front();
    if (s.kind == Step::Open) pending_ = s.inner;
    ASSERT_TRUE(deliverUserEvent(dialog, s, EnabledRule::AllButSelection));
    expectInvariants({30, 181}, s.id);
  }

  std::vector<std::string> texts(int32_t dialog, int32_t id) {
    ControlRecord* c = findControl(dialog, id);
    return c && c->current().items ? DlgListText(*c->current().items) : std::vector<std::string>{};
  }
  std::string text(int32_t dialog, int32_t id) { return findControl(dialog, id)->current().text; }
  bool enabled(int32_t dialog, int32_t id) { return findControl(dialog, id)->current().enabled; }
  bool onScreen(int32_t dialog) { return DlgDialogHandle(dialog) != 0; }

 private:
  Steps pending_;
};

}  // namespace repeatedtest
