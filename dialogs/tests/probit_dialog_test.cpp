// The probit analysis dialog: its state after initialisation, OK and Paste against the lists,
// the statistics the factor and the covariates allow, the hidden no-statistics flag, the options
// sub-dialog's fields and engine-link suspension, and the range sub-dialog.
#include "dialogs/tests/form_b_dialog_support.h"

namespace formbtest {
namespace {

constexpr int32_t kProbit = 37;

// The names are selected in the source list 100 first, because an arrow moves what is selected
// there. The four helpers below differ only in the names and in the arrow they press, 110 to 140,
// which decides the receiving list.
Steps to(int32_t arrow, std::vector<std::string> names) { return {sel(100, std::move(names)), press(arrow)}; }
Steps response() { return to(110, {"X"}); }
Steps total() { return to(120, {"Y"}); }
Steps factor() { return to(130, {"A"}); }
Steps covariates(std::vector<std::string> names) { return to(140, std::move(names)); }
// Needs factor() before it: the item is looked up by its text, and "A(? ?)" stands in list 170
// only while A has no range. The inner steps come ahead of the press of 180 because they must be
// ready when that press opens the sub-dialog.
Steps range(std::string lo, std::string hi) {
  return {sel(170, {"A(? ?)"}), within({type(330, std::move(lo)), type(331, std::move(hi)), press(20)}), press(180)};
}
// Ends with Continue (21), so the inner steps must leave that button enabled. A test that expects
// it disabled calls opening() itself.
Steps options(Steps inner) { return opening(220, inner + Steps{press(21)}); }

class Probit : public FormBDialog {
 protected:
  void SetUp() override {
    FormBDialog::SetUp();
    // Serves the tests that act at once, such as the one on the engine link. The table tests start
    // again with reopen() for each case.
    open(kProbit);
  }
};

// Control 250 starts switched on yet disabled, as no factor is chosen. Code that asks which
// statistics apply has to look at both states, not at the tick alone.
TEST_F(Probit, InitialisationSetsTheOptions) {
  struct Expect {
    int32_t id;
    bool on, enabled;
  } expected[] = {
      {1, false, false},    {6, false, false},   {180, false, false}, {230, true, true},   {240, true, true},
      {250, true, false},   {260, false, false}, {90, false, true},   {270, true, true},   {210, true, true},
      {280, false, false},  {320, false, true},  {321, false, true},  {21, false, true},   {295, true, true},
  };
  for (const Expect& e : expected) {
    EXPECT_EQ(on(e.id), e.on) << e.id;
    EXPECT_EQ(enabled(e.id), e.enabled) << e.id;
  }
  // Both texts end up in the pasted command, as CI(95) and ITERATE(20), so changing a default also
  // changes the strings expected by the Paste test.
  EXPECT_EQ(text(320), "95");
  EXPECT_EQ(text(290), "20");
}

TEST_F(Probit, OkAndPasteNeedEveryListAndADefinedRange) {
  struct Case {
    const char* what;
    Steps steps;
    bool ready;
  } cases[] = {
      {"response, total, covariate", response() + total() + covariates({"Z"}), true},
      {"no covariate", response() + total(), false},
      {"no total", response() + covariates({"Z"}), false},
      {"factor without range", response() + total() + covariates({"Z"}) + factor(), false},
      {"factor with range", response() + total() + covariates({"Z"}) + factor() + range("1", "3"), true},
      {"factor removed", response() + total() + covariates({"Z"}) + factor() + Steps{sel(170, {"A(? ?)"}), back(130)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case must not inherit lists from the one before: "no total" would find Y left over from
    // "no covariate" and come out ready.
    reopen(kProbit);
    run(c.steps);
    EXPECT_EQ(enabled(1), c.ready);
    EXPECT_EQ(enabled(6), c.ready);
    // Compared with the list itself rather than with c.ready. After "factor removed" the dialog is
    // ready, but list 170 is empty and 180 has to be disabled.
    EXPECT_EQ(enabled(180), !texts(170).empty()) << "Define Range follows the factor list";
  }
}

// Three rules meet here. Parallelism (260) needs a factor, the fiducial intervals (240) and their
// level (320, 321) are lost with a second covariate, and potency (250) needs a factor and a single
// covariate. A with Z and W therefore leaves just 260 enabled among them.
TEST_F(Probit, FactorAndCovariatesGovernTheStatistics) {
  struct Case {
    const char* what;
    Steps steps;
    bool potency, parallelism, fiducial, level;
  } cases[] = {
      {"one covariate", covariates({"Z"}), false, false, true, true},
      {"factor and one covariate", factor() + covariates({"Z"}), true, true, true, true},
      {"factor and two covariates", factor() + covariates({"Z", "W"}), false, true, false, false},
      {"two covariates", covariates({"Z", "W"}), false, false, false, false},
      // Defining the range brings potency back, but never beside two covariates.
      {"two covariates, then a range", factor() + covariates({"Z", "W"}) + range("1", "2"), false, true, false, false},
      {"one covariate, then a range", factor() + covariates({"Z"}) + range("1", "2"), true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reopen(kProbit);
    run(c.steps);
    EXPECT_EQ(enabled(250), c.potency);
    EXPECT_EQ(enabled(260), c.parallelism);
    EXPECT_EQ(enabled(240), c.fiducial);
    EXPECT_EQ(enabled(320), c.level);
    EXPECT_EQ(enabled(321), c.level);
  }
}

// Flag 90 is on when no statistic is both ticked and enabled. Choosing A enables 250, which is
// ticked from the start, so the flag stays off until 250 is pressed too. 260 starts unticked,
// which is why three presses give "all four off".
TEST_F(Probit, NoStatisticsFlagCountsOnlyEnabledStatistics) {
  struct Case {
    const char* what;
    Steps steps;
    bool none;
  } cases[] = {
      {"defaults", covariates({"Z"}), false},
      // Potency is on but disabled without a factor: it does not count.
      {"frequencies and fiducial off", covariates({"Z"}) + options({press(230), press(240)}), true},
      {"the same with a factor", factor() + covariates({"Z"}) + options({press(230), press(240)}), false},
      {"a factor, all four off", factor() + covariates({"Z"}) + options({press(230), press(240), press(250)}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reopen(kProbit);
    run(c.steps);
    EXPECT_EQ(on(90), c.none);
  }
}

// A field is required only while its option is in use: 280 with the rate choice 272, 320 with the
// fiducial intervals 240. Going back to 270 or switching 240 off lifts the requirement. The
// iterations in 290 have no such option and may not be left empty.
TEST_F(Probit, OptionsContinueNeedsItsFields) {
  struct Case {
    const char* what;
    Steps inside;
    bool continues;
  } cases[] = {
      {"defaults", {type(290, "20")}, true},
      {"iterations emptied", {type(290, "")}, false},
      {"rate chosen, no value", {press(272), type(290, "20")}, false},
      {"rate chosen with a value", {press(272), type(280, "0.1")}, true},
      {"rate given, then none", {press(272), press(270)}, true},
      {"level emptied", {type(320, "")}, false},
      {"level emptied, fiducial off", {type(320, ""), press(240)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reopen(kProbit);
    bool continues = false;
    // The probe reads Continue while the sub-dialog is still open. No press of 21 follows, since
    // the button is disabled in several of these cases.
    run(covariates({"Z"}) + opening(220, c.inside + Steps{probe([&] { continues = enabled(21); })}));
    EXPECT_EQ(continues, c.continues);
  }
}

TEST_F(Probit, OptionsSubDialogRunsWithTheEngineLinkSuspended) {
  // Both start with values that fail the checks below, so the test cannot pass when the runner is
  // not called at all.
  int32_t depth = -1;
  bool levelEnabled = true;
  setModalRunner([&](int32_t, int32_t) {
    depth = ipcSuspendDepth();
    levelEnabled = enabled(320);
  });
  DlgUncheck(kProbit, 240);  // fiducial intervals off: the level field opens disabled
  run({press(220)});
  // One level of suspension during the sub-dialog and none after the press has returned: a
  // suspension without its matching release would show here.
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(ipcSuspendDepth(), 0);
  EXPECT_FALSE(levelEnabled);
}

TEST_F(Probit, RangeContinueRefusesAnUnusableRange) {
  struct Case {
    const char* lo;
    const char* hi;
    std::vector<int32_t> messages;
    const char* item;
  } cases[] = {
      {"1", "3", {}, "A(1 3)"},
      {"3", "1", {5110}, "A(? ?)"},
      {"1.5", "3", {5109}, "A(? ?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lo) + " " + c.hi);
    reopen(kProbit);
    run(response() + total() + covariates({"Z"}) + factor() + range(c.lo, c.hi));
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(texts(170), std::vector<std::string>{c.item});
    // Response, total and covariate are filled in, so the range alone decides whether OK is
    // enabled. A refused range leaves the item as "A(? ?)", the same state as a range not yet
    // given.
    EXPECT_EQ(enabled(1), c.messages.empty());
  }
}

// RMP appears only beside a factor: potency is ticked in the other cases too, but is disabled
// there and left out. 295 starts on, so pressing it is what removes HETEROGENEITY from the logit
// command.
TEST_F(Probit, PasteComposesTheCommand) {
  struct Case {
    const char* what;
    Steps steps;
    const char* command;
  } cases[] = {
      {"factor and one covariate", factor() + range("1", "3"),
       "PROBIT X OF Y BY A(1 3) WITH Z\n  /MODEL=PROBIT\n  /PRINT=FREQ CI(95) RMP\n  /CRITERIA=ITERATE(20) HETEROGENEITY."},
      {"logit, no statistics, a natural rate",
       Steps{press(211)} + options({press(230), press(240), press(272), type(280, "0.05"), press(295)}),
       "PROBIT X OF Y WITH Z\n  /MODEL=LOGIT\n  /PRINT=NONE\n  /NATRES(0.05)\n  /CRITERIA=ITERATE(20)."},
      // The covariate's transformation: "None" adds nothing, the two logarithms are named.
      {"doses in base 10 logarithms", {choose(200, "Log base 10")},
       "PROBIT X OF Y WITH Z\n  /TRANSFORM=LOG10\n  /MODEL=PROBIT\n  /PRINT=FREQ CI(95)\n  /CRITERIA=ITERATE(20) HETEROGENEITY."},
      {"doses in natural logarithms", {choose(200, "Natural log")},
       "PROBIT X OF Y WITH Z\n  /TRANSFORM=LN\n  /MODEL=PROBIT\n  /PRINT=FREQ CI(95)\n  /CRITERIA=ITERATE(20) HETEROGENEITY."},
      {"a logarithm, then none again", {choose(200, "Natural log"), choose(200, "None")},
       "PROBIT X OF Y WITH Z\n  /MODEL=PROBIT\n  /PRINT=FREQ CI(95)\n  /CRITERIA=ITERATE(20) HETEROGENEITY."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reopen(kProbit);
    run(response() + total() + covariates({"Z"}) + c.steps + Steps{press(6)});
    EXPECT_EQ(command(), c.command);
    EXPECT_TRUE(submissions().empty());
  }
}

}  // namespace
}  // namespace formbtest
