// The loglinear dialogs' models: terms built in the model sub-dialog and dropped with their
// factors and covariates, the custom-model check at OK with its messages and answers, and the
// hidden design lists.
#include "dialogs/tests/loglinear_dialog_support.h"

namespace {
using namespace loglineartest;

// B and A moved (in that order) with their ranges, then the model sub-dialog opened.
Steps factorsBA(int32_t modelButton) {
  // Separate presses put B before A in the factor list. The commands keep that order, B(1 3) A(1
  // 2), while the hidden design lists are sorted, A then B, so the two orders can be told apart.
  // The button is 190 in dialogs 43 and 100 and 180 in 44. The sub-dialog stays open, so the
  // caller has to add the steps that leave it.
  return Steps{sel(100, {"B"}), press(110), sel(100, {"A"}), press(110)} + range({"B(? ?)"}, "1", "3") +
         range({"A(? ?)"}, "1", "2") + Steps{press(modelButton)};
}
// Needs the model sub-dialog open and closes it with Continue. The term type is control 240 in
// dialogs 43 and 100; for the hierarchical dialog 270 has to be passed.
Steps custom(std::vector<std::string> mainEffects, std::vector<std::vector<std::string>> interactions,
             int32_t termType = 240) {
  Steps s{press(206)};
  // With no main effects nothing is selected or built, so custom({}, {}) gives a custom model
  // without a built term.
  if (!mainEffects.empty()) s = s + Steps{sel(210, mainEffects), choose(termType, "Main effects"), press(230)};
  // One build per inner vector: {{"A", "B"}, {"B", "C"}} gives the two terms A*B and B*C.
  for (auto& i : interactions) s = s + Steps{sel(210, i), choose(termType, "Interaction"), press(230)};
  return s + Steps{press(21)};
}

// At OK an empty custom model is refused with 2110, and covariates in a saturated model with 5108.
// Factors or covariates in no term are named by 2111, where 1 goes back and 0 goes on. The logit
// dialog crosses each built term with the dependent and adds the dependent alone: A and B become
// D, D*A, D*B. Pressing 255 drops the lone D, so a model with nothing built is then empty and
// gives 2110.
TEST_F(LoglinearDialog, OkChecksTheModelAndFillsTheDesignLists) {
  struct Case {
    const char* name;
    int32_t dialog;
    Steps steps;
    std::vector<int32_t> answers;   // to the boxes that ask
    std::vector<int32_t> messages;
    std::string named;              // the argument of 2111
    bool closed;
    const char* command;            // when closed
    int32_t hidden = 0;             // a design list and its items
    std::vector<std::string> design = {};
  } cases[] = {
      {"saturated: the factors sorted", 43, factorsBA(190) + Steps{press(21)}, {}, {}, "", true,
       "LOGLINEAR B(1 3) A(1 2)\n  /DESIGN.", 77, {"A", "B"}},
      {"custom with every factor", 43, factorsBA(190) + custom({"A", "B"}, {{"A", "B"}}), {}, {}, "", true,
       "LOGLINEAR B(1 3) A(1 2)\n  /DESIGN A B A*B."},
      {"a factor left out, go back", 43, factorsBA(190) + custom({"A"}, {}), {1}, {2111}, "B", false, ""},
      {"a factor left out, go on", 43, factorsBA(190) + custom({"A"}, {}), {0}, {2111}, "B", true,
       "LOGLINEAR B(1 3) A(1 2)\n  /DESIGN A."},
      {"an empty custom model", 43, factorsBA(190) + custom({}, {}), {}, {2110}, "", false, ""},
      {"cell covariates need a custom model", 43,
       Steps{sel(100, {"X"}), press(120)} + factorsBA(190) + Steps{press(21)}, {}, {5108}, "", false, ""},
      {"a covariate left out is named", 43,
       Steps{sel(100, {"X"}), press(120)} + factorsBA(190) + custom({"A", "B"}, {}), {1}, {2111}, "X", false, ""},
      {"a covariate in the model", 43,
       Steps{sel(100, {"X"}), press(120)} + factorsBA(190) + custom({"A", "B", "X(Covariate)"}, {}), {}, {}, "", true,
       "LOGLINEAR B(1 3) A(1 2) WITH X\n  /DESIGN A B X."},
      {"hierarchical saturated", 44, factorsBA(180) + Steps{press(21)}, {}, {}, "", true,
       "HILOGLINEAR B(1 3) A(1 2)\n  /METHOD=BACKWARD\n  /DESIGN.", 76, {"A", "B"}},
      {"hierarchical custom leaving C out", 44,
       Steps{sel(100, {"C"}), press(110)} + range({"C(? ?)"}, "1", "2") + factorsBA(180) +
           custom({}, {{"A", "B"}}, 270),
       {1}, {2111}, "C", false, ""},
      {"hierarchical custom", 44, factorsBA(180) + custom({}, {{"A", "B"}}, 270), {}, {}, "", true,
       "HILOGLINEAR B(1 3) A(1 2)\n  /METHOD=BACKWARD\n  /DESIGN A*B."},
      {"logit saturated: the dependent first", 100,
       Steps{sel(100, {"D"}), press(130)} + range({"D(? ?)"}, "1", "2", 135) + factorsBA(190) + Steps{press(21)}, {},
       {}, "", true, "LOGLINEAR D(1 2) BY B(1 3) A(1 2)\n  /DESIGN.", 79, {"D", "A", "B"}},
      {"logit custom: each term with the dependent", 100,
       Steps{sel(100, {"D"}), press(130)} + range({"D(? ?)"}, "1", "2", 135) + factorsBA(190) + custom({"A", "B"}, {}),
       {}, {}, "", true, "LOGLINEAR D(1 2) BY B(1 3) A(1 2)\n  /DESIGN D D*A D*B.", 77, {"D", "D*A", "D*B"}},
      {"logit custom of the dependent alone", 100,
       Steps{sel(100, {"D"}), press(130)} + range({"D(? ?)"}, "1", "2", 135) + factorsBA(190) + custom({}, {}), {}, {},
       "", true, "LOGLINEAR D(1 2) BY B(1 3) A(1 2)\n  /DESIGN D.", 77, {"D"}},
      {"logit custom without the dependent alone, empty", 100,
       Steps{sel(100, {"D"}), press(130)} + range({"D(? ?)"}, "1", "2", 135) + factorsBA(190) + Steps{press(255)} +
           custom({}, {}),
       {}, {2110}, "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.dialog);
    run(c.steps);
    // Queued before the press, since the boxes take their answers while OK is being handled.
    for (int32_t a : c.answers) queueAnswer(a);
    run({press(1)});
    EXPECT_EQ(messages(), c.messages);
    if (!c.named.empty()) {
      ASSERT_FALSE(boxLog().empty());
      EXPECT_EQ(boxLog().back().argument, c.named);
    }
    EXPECT_EQ(dialogOutcome(dialog).closed, c.closed);
    if (c.closed) {
      EXPECT_EQ(command(), c.command);
    } else {
      // A refused OK leaves the main window open. Its number is not the dialog's: 200 for dialog
      // 100, 143 for 43 and 144 for 44.
      EXPECT_TRUE(isOpen(velkdlg::kLogitLoglinearDialog == c.dialog ? 200 : c.dialog == 43 ? 143 : 144));
    }
    // The lists are read from the stored values after the dialog has closed; 0 means that the row
    // checks none.
    if (c.hidden) {
      StringList* design = findControl(dialog, c.hidden)->stored.items;
      ASSERT_NE(design, nullptr);
      EXPECT_EQ(DlgListText(*design), c.design);
    }
  }
}

TEST_F(LoglinearDialog, TooManyLeftOutNamesAskWithoutThem) {
  // The dictionary has to be replaced before open, which hands it to the manager.
  variables.clear();
  std::vector<std::string> names;
  for (int32_t i = 0; i < 22; ++i) {
    names.push_back("FACTOR" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1));
    variables.push_back({names.back(), i, kTypeNumeric});
  }
  open(44);
  // Only FACTOR01 gets a term, so 21 names are left out and 2112 comes in place of 2111. No range
  // is defined; run delivers the press of 6 under EnabledRule::None.
  run({sel(100, names), press(110), press(180), press(206), sel(210, {"FACTOR01"}), press(230), press(21)});
  queueAnswer(1);
  run({press(6)});
  EXPECT_EQ(messages(), std::vector<int32_t>{2112});
  EXPECT_FALSE(dialogOutcome(dialog).closed);
}

// A term goes as soon as one of its variables leaves: A, B, C, A*B, B*C without A is B, C, B*C.
// Cancel with 22 takes back a build, so after A*B is cancelled and C built, C alone is left. The
// fixture compares the order counts with the terms after each event on the way.
TEST_F(LoglinearDialog, LeavingVariablesTakeTheirTermsAndCounts) {
  struct Case {
    const char* name;
    int32_t dialog;
    Steps steps;  // after A, B, C (and the covariate X in dialog 43) are in their lists
    std::vector<std::string> terms;
  } cases[] = {
      {"a factor of main effects and interactions", 43,
       Steps{press(190)} + custom({"A", "B", "C"}, {{"A", "B"}, {"B", "C"}}) + Steps{sel(140, {"A(? ?)"}), back(110)},
       {"B", "C", "B*C"}},
      {"two factors at once", 43,
       Steps{press(190)} + custom({"A", "B", "C"}, {{"A", "B", "C"}}) + Steps{sel(140, {"A(? ?)", "C(? ?)"}), back(110)},
       {"B"}},
      {"a covariate", 43,
       Steps{press(190)} + custom({"A", "X(Covariate)"}, {}) + Steps{sel(160, {"X"}), back(120)}, {"A"}},
      {"a hierarchical factor", 44,
       Steps{press(180)} + custom({}, {{"A", "B"}, {"C"}}, 270) + Steps{sel(140, {"B(? ?)"}), back(110)}, {"C"}},
      {"the model sub-dialog cancelled after a build", 44,
       Steps{press(180), press(206), sel(210, {"A", "B"}), press(230), press(22), press(180), press(206),
             sel(210, {"C"}), press(230), press(21)},
       {"C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.dialog);
    run({sel(100, {"A", "B", "C"}), press(110)});
    if (c.dialog == 43) run({sel(100, {"X"}), press(120)});
    run(c.steps);
    EXPECT_EQ(texts(250), c.terms);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_EQ(boxLog().size(), 0u) << boxLog().front().number;
  }
}

// List 210 marks a covariate with "(Covariate)", and selections in it must use that text, while
// the terms and the command name it plainly X.
TEST_F(LoglinearDialog, TheModelVariablesAreTheFactorsAndTheMarkedCovariates) {
  struct Case {
    int32_t dialog;
    std::vector<std::string> variables;
  } cases[] = {{43, {"A", "B", "X(Covariate)"}}, {100, {"A", "B", "X(Covariate)"}}, {44, {"A", "B"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    open(c.dialog);
    run({sel(100, {"A", "B"}), press(110)});
    if (c.dialog != 44) run({sel(100, {"X"}), press(120)});
    run({press(c.dialog == 44 ? 180 : 190)});
    EXPECT_EQ(texts(210), c.variables);
    run({press(22)});
  }
}

}  // namespace

namespace {
using namespace loglineartest;

// The first pass builds A*B. The second finds it, so the list keeps one item and selects it,
// without a message and without raising the order counts that run checks.
TEST_F(LoglinearDialog, BuildingATermAgainSelectsItRightAfterItsBuild) {
  for (int32_t number : {43, 44}) {
    SCOPED_TRACE(number);
    open(number);
    run({sel(100, {"A", "B"}), press(110), press(number == 44 ? 180 : 190), press(206)});
    for (int repeat = 0; repeat < 2; ++repeat) run({sel(210, {"A", "B"}), press(230)});
    EXPECT_EQ(texts(250), std::vector<std::string>{"A*B"});
    EXPECT_EQ(findControl(dialog, 250)->box.selected, std::vector<bool>{true});
    EXPECT_EQ(boxLog().size(), 0u);
    run({press(21)});
  }
}

}  // namespace

namespace {
using namespace loglineartest;

// Argument 3 of the arrows and the model button names a flag that says whether the lists allow
// a command; the callback checks or unchecks it.
TEST_F(LoglinearDialog, TheFlagOfArgumentThreeFollowsTheLists) {
  // In the rows of dialogs 43 and 44 a saturated model needs two variables, a covariate counting
  // as one, and a custom model needs a term. In the logit dialog the dependent's own term is
  // enough. 340 and 205 are ordinary controls of these dialogs, borrowed here as the flag.
  struct Case {
    const char* name;
    int32_t dialog, control, flag;
    Steps steps;
    bool checked;
  } cases[] = {
      {"two factors", 43, 110, 340, {sel(100, {"A", "B"}), press(110)}, true},
      {"one factor", 43, 110, 340, {sel(100, {"A"}), press(110)}, false},
      {"one factor and a covariate", 43, 120, 340, {sel(100, {"A"}), press(110), sel(100, {"X"}), press(120)}, true},
      {"hierarchical, one factor", 44, 110, 205, {sel(100, {"A"}), press(110)}, false},
      {"hierarchical, two factors", 44, 110, 205, {sel(100, {"A", "B"}), press(110)}, true},
      {"custom model with a term", 43, 190, 340,
       {sel(100, {"A"}), press(110), press(190), press(206), sel(210, {"A"}), press(230), press(21)}, true},
      {"custom model without terms", 43, 190, 340, {sel(100, {"A"}), press(110), press(190), press(206), press(21)}, false},
      {"logit custom model of the dependent alone", 100, 190, 340,
       {sel(100, {"D"}), press(130), press(190), press(206), press(21)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.dialog);
    run(c.steps);
    // The flag is first set to the opposite of the expected state, so the match below can come
    // only from the call.
    findControl(dialog, c.flag)->current().state = c.checked ? 0 : 1;
    const int32_t window = velkdlg::kLogitLoglinearDialog == c.dialog ? 200 : c.dialog == 43 ? 143 : 144;
    velkdlg::CBLOGLINEAR(c.control, kEventPressed, c.flag, 0, 0, c.dialog, window);
    EXPECT_EQ(DlgIsChecked(dialog, c.flag), c.checked);
  }
}

}  // namespace
