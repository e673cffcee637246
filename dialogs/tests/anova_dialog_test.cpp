// The general factorial (28) and multivariate (29) ANOVA dialogs: OK against the dependents and
// the factor ranges, the design terms and main-effect covariates at OK, the significance boxes,
// their keywords and the model Continue, the factors and covariates that leave taking what
// follows them, contrasts, the names sub-dialog, and OK's checks.
#include "dialogs/tests/form_b_dialog_support.h"

namespace formbtest {
namespace {

// Drives dialogs 28 and 29 by control number, mostly from tables of cases, and checks list
// contents, enabled controls, messages and the pasted command. The small builders below return
// Steps that are joined with + into one scenario, and its order matters: variables enter the lists
// first, then factors get ranges, then sub-dialogs open on what the lists hold. The looping tests
// reopen the dialog for each case, so nothing set in one case reaches the next. Item texts must
// match what a list shows at that moment, so a factor is "A(? ?)" before its range is set and "A(1
// 2)" afterwards.
constexpr int32_t kFactorial = 28, kMultivariate = 29;

// Selects the names in source list 100 and presses the arrow that moves them. The selection has to
// come first, as the arrow acts on what is selected.
Steps to(int32_t arrow, std::vector<std::string> names) { return {sel(100, std::move(names)), press(arrow)}; }
Steps dependents(std::vector<std::string> names) { return to(110, std::move(names)); }
Steps factors(std::vector<std::string> names) { return to(120, std::move(names)); }
Steps covariates(std::vector<std::string> names) { return to(130, std::move(names)); }
Steps range(std::vector<std::string> items, std::string lo, std::string hi) {
  // The steps for the range window stand ahead of the press on 160 that opens it, so they are
  // already in place when it appears. The items must carry their current text, which is why a
  // factor without a range is named "A(? ?)".
  return {sel(150, std::move(items)), within({type(300, std::move(lo)), type(301, std::move(hi)), press(20)}), press(160)};
}
// Factors A(1 2) and B(1 3).
Steps factorsAB() { return factors({"A", "B"}) + range({"A(? ?)"}, "1", "2") + range({"B(? ?)"}, "1", "3"); }
// Builds one kind of term (a choice of list button 470) from model variables.
Steps term(std::vector<std::string> items, std::string kind = "Interaction") {
  // The kind is chosen before 460 adds the term. With "Interaction", A and B together give A*B
  // while a single variable gives just itself; "Main effects" gives A and B as separate terms.
  return {sel(445, std::move(items)), choose(470, std::move(kind)), press(460)};
}
// 431 switches to a custom model before the terms are added, and 22 is the window's Continue.
// Continue is disabled while a custom model has no term, so at least one is needed for the window
// to close this way.
Steps customModel(Steps terms) { return opening(190, Steps{press(431)} + terms + Steps{press(22)}); }
Steps modelBoxes(std::vector<int32_t> boxes) {
  Steps inner;
  // A press toggles, so naming a box that is checked by default turns it off.
  for (int32_t b : boxes) inner.push_back(press(b));
  return opening(190, inner + Steps{press(22)});
}

// The command's lines that begin with a given text (the terminator left out).
std::vector<std::string> linesWith(const std::string& command, const std::string& start) {
  std::vector<std::string> out;
  size_t at = 0;
  // The bound includes the size itself: a command ending in a line end yields one last empty line,
  // and substr is never asked for a start beyond the text.
  while (at <= command.size()) {
    size_t end = command.find('\n', at);
    std::string line = command.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Only the last line loses its final character, whichever it is, so "  /DESIGN=A B." compares
    // as "  /DESIGN=A B". The emptiness test keeps pop_back off an empty string, as with an empty
    // command.
    if (end == std::string::npos && !line.empty()) line.pop_back();
    // A match at position 0 only, so the two leading blanks belong to the text searched for.
    if (line.find(start) == 0) out.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

class Anova : public FormBDialog {};

// The multivariate dialog needs two dependents where the factorial one needs one, and a single
// factor still showing "(? ?)" holds back both. Covariates do not stand in for a dependent.
TEST_F(Anova, OkNeedsTheDependentsAndDefinedRanges) {
  struct Case {
    int32_t dialog;
    Steps steps;
    bool ready;
  } cases[] = {
      {kFactorial, dependents({"Y"}), true},
      {kMultivariate, dependents({"Y"}), false},
      {kMultivariate, dependents({"Y", "W"}), true},
      {kFactorial, dependents({"Y"}) + factors({"A"}), false},
      {kFactorial, dependents({"Y"}) + factors({"A"}) + range({"A(? ?)"}, "1", "2"), true},
      {kMultivariate, dependents({"Y", "W"}) + factors({"A", "B"}) + range({"A(? ?)"}, "1", "2"), false},
      {kMultivariate, dependents({"Y", "W"}) + factorsAB(), true},
      {kFactorial, covariates({"X"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dialog " << c.dialog << ", case " << &c - cases);
    reopen(c.dialog);
    run(c.steps);
    // 1 is OK and 6 is Paste; both must change together.
    EXPECT_EQ(enabled(1), c.ready);
    EXPECT_EQ(enabled(6), c.ready);
    // Compared with the list's content, not with a selection: no factor in 150 means 160 is
    // disabled.
    EXPECT_EQ(enabled(160), !texts(150).empty()) << "Define Range follows the factor list";
  }
}

// A covariate that stands alone moves out of the design into the covariates line. Once it also
// takes part in an interaction such as A*X, it stays in the design as X and list 75 is empty and
// disabled. With nothing but covariates the design reads "(none)".
TEST_F(Anova, DesignTermsAndMainEffectCovariates) {
  struct Case {
    const char* what;
    Steps steps;
    std::vector<std::string> design, mainCovariates;
    bool mainEnabled;
    std::vector<std::string> lines;  // the command's /DESIGN and /COVARIATES lines
  } cases[] = {
      {"covariate as a main effect only",
       factorsAB() + covariates({"X"}) +
           customModel(term({"A(Factor)", "B(Factor)"}, "Main effects") + term({"A(Factor)", "B(Factor)"}) +
                       term({"X(Covariate)"})),
       {"A", "B", "A*B"}, {"X"}, true, {"  /DESIGN=A B A*B", "  /COVARIATES=X"}},
      {"covariate also in an interaction",
       factorsAB() + covariates({"X"}) +
           customModel(term({"A(Factor)", "B(Factor)"}, "Main effects") + term({"A(Factor)", "B(Factor)"}) +
                       term({"X(Covariate)"}) + term({"A(Factor)", "X(Covariate)"})),
       {"A", "B", "A*B", "X", "A*X"}, {}, false, {"  /DESIGN=A B A*B X A*X"}},
      {"covariates only", covariates({"X", "Z"}) + customModel(term({"X(Covariate)", "Z(Covariate)"}, "Main effects")),
       {"(none)"}, {"X", "Z"}, true, {"  /DESIGN=(none)", "  /COVARIATES=X Z"}},
      // Full factorial: the hidden design controls are disabled and the command has neither line.
      {"full factorial", factorsAB() + covariates({"X"}), {}, {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reopen(kFactorial);
    // Paste comes last because lists 74 and 75 are read as it leaves them, together with the
    // command.
    run(dependents({"Y"}) + c.steps + Steps{press(6)});
    EXPECT_EQ(texts(74), c.design);
    EXPECT_EQ(texts(75), c.mainCovariates);
    EXPECT_EQ(findControl(kFactorial, 75)->current().enabled, c.mainEnabled);
    std::vector<std::string> lines = linesWith(command(), "  /DESIGN");
    // Appended after the /DESIGN lines, so the expected lines are written in that order wherever
    // they stand in the command.
    for (const std::string& l : linesWith(command(), "  /COVARIATES")) lines.push_back(l);
    EXPECT_EQ(lines, c.lines) << command();
  }
}

// In the multivariate dialog at least one box must stay checked: 530 and 540 start checked, 905
// does not, so pressing 905 twice after clearing the others leaves none. A custom model needs a
// term as well, even with the default boxes on, and taking the last term out disables Continue
// again.
TEST_F(Anova, ModelContinueFollowsTheCheckedSignificanceBoxes) {
  struct Case {
    int32_t dialog;
    Steps inside;
    bool continues;
  } cases[] = {
      {kMultivariate, {}, true},  // the two boxes checked at initialisation count
      {kMultivariate, {press(530)}, true},
      {kMultivariate, {press(530), press(540)}, false},  // no box: a counter below zero must not pass
      {kMultivariate, {press(530), press(540), press(905)}, true},
      {kMultivariate, {press(530), press(540), press(905), press(905)}, false},
      {kMultivariate, {press(431)}, false},  // custom without a term
      {kFactorial, {}, true},
      {kFactorial, {press(431)}, false},
      {kFactorial, Steps{press(431)} + term({"A(Factor)"}), true},
      {kFactorial, Steps{press(431)} + term({"A(Factor)"}) + Steps{sel(490, {"A"}), back(460)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dialog " << c.dialog << ", case " << &c - cases);
    reopen(c.dialog);
    bool continues = false;
    // The probe reads 22 while the model window is still open, after the case's own presses. It
    // writes to a local by reference, so the steps must run within this loop pass.
    run(factors({"A"}) + opening(190, c.inside + Steps{probe([&] { continues = enabled(22); })}));
    EXPECT_EQ(continues, c.continues);
  }
}

// A default box that is switched off moves its keyword to /NOPRINT, while a box that was off from
// the start adds nothing there. In the last case 530 and 540 are both off, so 560 is pressed to
// keep a box checked for Continue; it adds no SIGNIF keyword to either list.
TEST_F(Anova, SignificanceKeywordsOfCheckedAndUncheckedDefaults) {
  struct Case {
    std::vector<int32_t> toggled;
    std::vector<std::string> print, noprint;
  } cases[] = {
      {{}, {"SIGNIF(MULTIV) SIGNIF(EIGEN)"}, {}},
      {{530}, {"SIGNIF(EIGEN)"}, {"SIGNIF(MULTIV)"}},
      {{905, 590}, {"SIGNIF(MULTIV) SIGNIF(EIGEN) SIGNIF(DIMENR) SIGNIF(STEPDOWN)"}, {}},
      {{530, 540, 560}, {}, {"SIGNIF(MULTIV) SIGNIF(EIGEN)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    reopen(kMultivariate);
    run(dependents({"Y", "W"}) + modelBoxes(c.toggled) + Steps{press(6)});
    EXPECT_EQ(texts(76), c.print);
    EXPECT_EQ(texts(77), c.noprint);
    std::vector<std::string> lines = linesWith(command(), "  /PRINT=");
    // Counts can be compared because the keywords are joined into one list item: one item means
    // one line, an empty list means no line.
    EXPECT_EQ(lines.size(), c.print.size()) << command();
    EXPECT_EQ(linesWith(command(), "  /NOPRINT=").size(), c.noprint.size()) << command();
  }
}

// When A leaves, the terms A and A*B go with its contrast and its name, and B and B*X remain. When
// X leaves, only B*X goes. Nothing is pasted here, so the lists must already be right once the
// item has left.
TEST_F(Anova, LeavingFactorsAndCovariatesTakeWhatFollowsThem) {
  struct Case {
    const char* what;
    Steps leave;
    std::vector<std::string> terms, contrasts, names;
  } cases[] = {
      {"factor A leaves", {sel(150, {"A(1 2)"}), back(120)}, {"B", "B*X"}, {"B(DEVIATION)"}, {"B"}},
      {"covariate X leaves", {sel(170, {"X"}), back(130)}, {"A", "B", "A*B"}, {"A(DEVIATION)", "B(DEVIATION)"}, {"A", "B"}},
      {"nothing leaves", {}, {"A", "B", "A*B", "B*X"}, {"A(DEVIATION)", "B(DEVIATION)"}, {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reopen(kFactorial);
    // Contrasts, names and terms are all set up before the leaving step, so each list has
    // something to lose. That step names the factor as "A(1 2)", since its range is defined by
    // then.
    run(dependents({"Y"}) + factorsAB() + covariates({"X"}) +
        opening(200, {sel(620, {"A", "B"}), press(630), press(23)}) +
        customModel(term({"A(Factor)", "B(Factor)"}, "Main effects") + term({"A(Factor)", "B(Factor)"}) +
                    term({"B(Factor)", "X(Covariate)"})) +
        c.leave);
    EXPECT_EQ(texts(490), c.terms);
    EXPECT_EQ(texts(310), c.contrasts);
    EXPECT_EQ(texts(640), c.names);
  }
}

// 351 picks the first category as the reference, which SIMPLE writes as "(1)"; HELMERT gets no
// parentheses. The plain DEVIATION of the last case shows that an untouched reference is not
// written either.
TEST_F(Anova, ContrastSyntax) {
  struct Case {
    const char* what;
    Steps steps;
    std::vector<std::string> lines;
  } cases[] = {
      {"simple, first category",
       opening(180, {press(360), sel(310, {"A(DEVIATION)"}), choose(320, "SIMPLE"), press(351), press(330), press(21)}),
       {"  /CONTRAST(A)=SIMPLE(1)"}},
      {"helmert takes no reference",
       opening(180, {press(360), sel(310, {"A(DEVIATION)"}), choose(320, "HELMERT"), press(330), press(21)}),
       {"  /CONTRAST(A)=HELMERT"}},
      {"contrasts not asked for", {}, {}},
      // Turning them off and then cancelling leaves them asked for.
      {"off, then cancelled",
       opening(180, {press(360), press(21)}) + opening(180, {press(360), press(31)}), {"  /CONTRAST(A)=DEVIATION"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reopen(kFactorial);
    run(dependents({"Y"}) + factors({"A"}) + range({"A(? ?)"}, "1", "3") + c.steps + Steps{press(6)});
    // The prefix also matches "/CONTRASTPRINT", so these cases check as well that no such line is
    // pasted.
    EXPECT_EQ(linesWith(command(), "  /CONTRAST"), c.lines) << command();
  }
}

// What the contrast and options sub-dialogs set reaches the pasted command word for word; their
// defaults add nothing, and a setting whose switch was turned off again adds nothing either.
TEST_F(Anova, ContrastAndOptionSettingsReachThePastedCommand) {
  // Both base texts lack the terminator, so a case can add its subcommands and then the period.
  const std::string factorial = "ANOVA Y BY A(1 3)\n  /CONTRAST(A)=DEVIATION";
  const std::string multivariate = "MANOVA Y W BY A(1 3)\n  /CONTRAST(A)=DEVIATION\n  /PRINT=SIGNIF(MULTIV) SIGNIF(EIGEN)";
  // 360 is a toggle that starts off. Using this once turns contrasts on; opening 180 again and
  // pressing 360 turns them off, which drops the estimates along with the /CONTRAST line.
  auto contrasts = [](Steps inside) { return opening(180, Steps{press(360)} + inside + Steps{press(21)}); };
  // Does not press 360, so the commands expected after it have no /CONTRAST line.
  auto options = [](Steps inside) { return opening(200, inside + Steps{press(23)}); };
  struct Case {
    const char* what;
    int32_t dialog;
    Steps steps;
    std::string command;
  } cases[] = {
      {"contrasts alone", kFactorial, contrasts({}), factorial + "."},
      {"estimates", kFactorial, contrasts({press(370)}), factorial + "\n  /CONTRASTPRINT=ESTIMATES."},
      {"coefficients, orthogonality, a level", kFactorial, contrasts({press(385), press(389), type(399, "90")}),
       factorial + "\n  /CONTRASTPRINT=COEFFICIENTS ORTHOGONALITY LEVEL(90)."},
      {"estimates, then no contrasts", kFactorial,
       contrasts({press(370), press(385)}) + opening(180, {press(360), press(21)}), "ANOVA Y BY A(1 3)."},
      {"contrasts alone", kMultivariate, contrasts({}), multivariate + "."},
      {"estimates, coefficients, tests", kMultivariate, contrasts({press(370), press(385), press(390)}),
       multivariate + "\n  /CONTRASTPRINT=ESTIMATES COEFFICIENTS MULTIVARIATE."},
      {"three kinds of intervals", kMultivariate,
       contrasts({press(391), type(399, "95"), press(392), press(393), type(420, "99")}),
       multivariate + "\n  /CONTRASTPRINT=BONFERRONI(95) SCHEFFE INDIVIDUAL(99)."},
      // The level stays typed but its box is off: the level goes with the box.
      {"a level without its box", kMultivariate, contrasts({press(392), type(410, "90"), press(392)}), multivariate + "."},
      {"tables", kMultivariate, options({press(650), press(670), press(690), press(710), press(730)}),
       "MANOVA Y W BY A(1 3)\n  /PRINT=SIGNIF(MULTIV) SIGNIF(EIGEN)\n  /TABLES=CELLS ERRORSSCP ERRORCORR DESIGN RESIDUALS."},
      {"the other tables and the plots", kMultivariate,
       options({press(660), press(680), press(700), press(720), press(740), press(750), press(760)}),
       "MANOVA Y W BY A(1 3)\n  /PRINT=SIGNIF(MULTIV) SIGNIF(EIGEN)\n  /TABLES=HOMOGENEITY ERRORCOV TRANSFORM ESTIMATES\n"
       "  /PLOTS=NORMAL SPREADLEVEL OBSPRED."},
      {"a table asked for, then not", kMultivariate, options({press(650)}) + options({press(650)}),
       "MANOVA Y W BY A(1 3)\n  /PRINT=SIGNIF(MULTIV) SIGNIF(EIGEN)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dialog " << c.dialog << ": " << c.what);
    reopen(c.dialog);
    // Each dialog gets the fewest dependents that enable Paste: one for the factorial, two for the
    // multivariate.
    run(dependents(c.dialog == kFactorial ? std::vector<std::string>{"Y"} : std::vector<std::string>{"Y", "W"}) +
        factors({"A"}) + range({"A(? ?)"}, "1", "3") + c.steps + Steps{press(6)});
    // The whole text is compared, so an extra subcommand or a changed order fails too.
    EXPECT_EQ(command(), c.command);
  }
}

// 350 and 351, the last and first category, are enabled only for the two contrasts of these four
// that use a reference.
TEST_F(Anova, ReferenceCategoryServesDeviationAndSimple) {
  struct Case {
    const char* contrast;
    bool reference;
  } cases[] = {{"DEVIATION", true}, {"SIMPLE", true}, {"DIFFERENCE", false}, {"POLYNOMIAL", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contrast);
    reopen(kMultivariate);
    // All three start false, so the later check on pairs also fails if the probe never ran; for
    // DIFFERENCE and POLYNOMIAL the other two checks alone would pass.
    bool last = false, first = false, pairs = false;
    run(factors({"A"}) + opening(180, {press(360), sel(310, {"A(DEVIATION)"}), choose(320, c.contrast),
                                       probe([&] { last = enabled(350), first = enabled(351), pairs = enabled(390); })}));
    EXPECT_EQ(last, c.reference);
    EXPECT_EQ(first, c.reference);
    EXPECT_TRUE(pairs) << "390 follows the contrasts check box";
  }
}

// Adding copies the name: A can be selected in 620 again, and adding it a second time leaves one A
// in 640. A level box that is on with an empty field blocks Continue.
TEST_F(Anova, NamesSubDialog) {
  struct Case {
    const char* what;
    Steps inside;
    std::vector<std::string> chosen;
    bool continues;
  } cases[] = {
      {"added twice", {sel(620, {"A"}), press(630), sel(620, {"A", "B"}), press(630)}, {"A", "B"}, true},
      {"added and removed", {sel(620, {"A", "B"}), press(630), sel(640, {"A"}), back(630)}, {"B"}, true},
      {"level asked for, emptied", {press(770), type(780, "")}, {}, false},
      {"level asked for", {press(770), type(780, "90")}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reopen(kFactorial);
    std::vector<std::string> chosen;
    bool continues = false;
    // No Continue is pressed; list 640 and button 23 are read while the window is open.
    run(factorsAB() + opening(200, c.inside + Steps{probe([&] { chosen = texts(640), continues = enabled(23); })}));
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(continues, c.continues);
  }
}

// 1090 is the message a command ends with once the other checks pass, so its absence shows that OK
// stopped earlier. With B left out of the model, 2111 asks first: answer 1 goes back and ends
// there, answer 0 goes on to 1090. In the case without a term, the probe enables Continue by hand,
// since the window would otherwise not let an empty custom model through to OK.
TEST_F(Anova, OkChecks) {
  struct Case {
    const char* what;
    int32_t dialog;
    Steps steps;
    std::vector<int32_t> answers;
    std::vector<int32_t> messages;
  } cases[] = {
      {"procedure not available", kFactorial, dependents({"Y"}), {}, {1090}},
      {"procedure not available", kMultivariate, dependents({"Y", "W"}), {}, {1090}},
      {"custom model without a term", kFactorial, dependents({"Y"}) + factors({"A"}) + range({"A(? ?)"}, "1", "2") +
       opening(190, {press(431), probe([] { DlgEnableControl(kFactorial, 22); }), press(22)}), {}, {2110}},
      {"custom model leaving a factor out, back", kFactorial,
       dependents({"Y"}) + factorsAB() + customModel(term({"A(Factor)"})), {1}, {2111}},
      {"custom model leaving a factor out, go on", kFactorial,
       dependents({"Y"}) + factorsAB() + customModel(term({"A(Factor)"})), {0}, {2111, 1090}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reopen(c.dialog);
    run(c.steps);
    // Answers are queued before OK is pressed, because the question comes up during that press.
    for (int32_t a : c.answers) queueAnswer(a);
    run({press(1)});
    EXPECT_EQ(messages(), c.messages);
    EXPECT_TRUE(isOpen()) << "OK never closes a dialog whose procedure velk lacks";
    EXPECT_TRUE(submissions().empty());
  }
}

TEST_F(Anova, MultivariateOkNeedsAnOption) {
  open(kMultivariate);
  run(dependents({"Y", "W"}));
  // The states are set directly, because the model window disables Continue when no box is checked
  // and this combination could not be accepted there.
  for (int32_t id : {530, 540}) findControl(kMultivariate, id)->stored.state = 0;
  run({press(1)});
  EXPECT_EQ(messages(), std::vector<int32_t>{2152});
  // Without this the first press's 2152 would still be in the log and the next comparison would
  // fail.
  clearBoxLog();
  // The level box of sub-dialog 200 counts as an option too, although both significance boxes stay
  // off.
  findControl(kMultivariate, 770)->stored.state = 1;
  run({press(1)});
  EXPECT_EQ(messages(), std::vector<int32_t>{1090}) << "one option is enough";
}

// Dialog 37 is checked along with the two ANOVA dialogs. Variables moved out of list 100 must stay
// out of it after Paste and a new opening, and the list they went to must still hold them.
TEST_F(Anova, ReopeningKeepsTheListsAsTheyWereLeft) {
  struct Case {
    int32_t dialog;
    Steps steps;
  } cases[] = {
      {kFactorial, dependents({"Y"})},
      {kMultivariate, dependents({"Y", "W"})},
      {37, to(110, {"X"}) + to(120, {"Y"}) + to(140, {"Z"})},
  };
  for (const Case& c : cases) {
    int32_t number = c.dialog;
    SCOPED_TRACE(number);
    reopen(number);
    run(c.steps);
    // Taken after the moves and before Paste, so it is the state the reopened dialog has to match.
    std::vector<std::string> source = texts(100);
    run({press(6)});
    std::string problem;
    // An assertion that ends the test, since the lines below rely on the dialog being open.
    ASSERT_TRUE(openDialog(number, problem)) << problem;
    EXPECT_EQ(texts(100), source) << "the moved variables are not listed again";
    EXPECT_FALSE(texts(number == 37 ? 160 : 140).empty());
    // Closes the window before the next case opens another dialog.
    cancelWindow(*DlgDialogTable(number), DlgDialogTable(number)->mainWindow);
  }
}

}  // namespace
}  // namespace formbtest
