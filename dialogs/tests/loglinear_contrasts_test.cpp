// The loglinear dialogs' contrasts: one item per factor (and for the logit dialog's dependent)
// kept in step with the lists, changed in the contrast sub-dialog, and the CONTRAST syntax of
// hidden 78 at OK.
#include "dialogs/tests/loglinear_dialog_support.h"

namespace {
using namespace loglineartest;

// Both factors get the range 1 to 3 from a single Define Range, since OK and Paste stay disabled
// while a range is undefined.
const Steps kFactorsAB = Steps{sel(100, {"A", "B"}), press(110)} + range({"A(? ?)", "B(? ?)"}, "1", "3");

// Control 340 decides whether contrasts are asked for. Without it the items still change, but 78
// is disabled and the command has no /CONTRAST. With it every factor gets an entry, changed or
// not: changing A alone to SIMPLE also writes CONTRAST(B)=DEVIATION. The item's "(first)" becomes
// SIMPLE(1), and an item without it becomes plain SIMPLE.
TEST_F(LoglinearDialog, ContrastSyntaxFromTheChangedItems) {
  struct Case {
    const char* name;
    Steps contrasts;  // in the contrast sub-dialog
    std::vector<std::string> items;
    std::vector<std::string> syntax;  // hidden 78, empty when disabled
    const char* command;
  } cases[] = {
      {"simple with the first category", {press(340), sel(310, {"A(DEVIATION)"}), choose(320, "SIMPLE"), press(336), press(330)},
       {"A(SIMPLE(first))", "B(DEVIATION)"}, {"CONTRAST(A)=SIMPLE(1)", "CONTRAST(B)=DEVIATION"},
       "LOGLINEAR A(1 3) B(1 3)\n  /CONTRAST(A)=SIMPLE(1) /CONTRAST(B)=DEVIATION\n  /DESIGN."},
      {"simple with the last category", {press(340), sel(310, {"B(DEVIATION)"}), choose(320, "SIMPLE"), press(330)},
       {"A(DEVIATION)", "B(SIMPLE)"}, {"CONTRAST(A)=DEVIATION", "CONTRAST(B)=SIMPLE"},
       "LOGLINEAR A(1 3) B(1 3)\n  /CONTRAST(A)=DEVIATION /CONTRAST(B)=SIMPLE\n  /DESIGN."},
      {"a contrast without a reference ignores the first-category option",
       {press(340), choose(320, "SIMPLE"), press(336), sel(310, {"A(DEVIATION)", "B(DEVIATION)"}), choose(320, "HELMERT"),
        press(330)},
       {"A(HELMERT)", "B(HELMERT)"}, {"CONTRAST(A)=HELMERT", "CONTRAST(B)=HELMERT"},
       "LOGLINEAR A(1 3) B(1 3)\n  /CONTRAST(A)=HELMERT /CONTRAST(B)=HELMERT\n  /DESIGN."},
      {"contrasts not asked for", {sel(310, {"A(DEVIATION)"}), choose(320, "REPEATED"), press(330)},
       {"A(REPEATED)", "B(DEVIATION)"}, {}, "LOGLINEAR A(1 3) B(1 3)\n  /DESIGN."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(43);
    // The third row leaves the first-category option on and then chooses HELMERT, so the option
    // must not show up in A(HELMERT) when 330 is pressed.
    run(kFactorsAB + Steps{press(185)} + c.contrasts + Steps{press(23)});
    EXPECT_EQ(texts(310), c.items);
    run({press(1)});
    EXPECT_EQ(boxLog().size(), 0u);
    EXPECT_EQ(command(), c.command);
    const ControlRecord* hidden = findControl(dialog, 78);
    EXPECT_EQ(hidden->stored.enabled, !c.syntax.empty());
    if (!c.syntax.empty()) {
      EXPECT_EQ(DlgListText(*hidden->stored.items), c.syntax);
    }
  }
}

TEST_F(LoglinearDialog, TheReferenceOptionsServeOnlyContrastsWithAReference) {
  open(43);
  run(kFactorsAB + Steps{press(185)});
  struct Case {
    const char* contrast;
    bool reference;
  } cases[] = {{"DEVIATION", true}, {"HELMERT", false}, {"SIMPLE", true}, {"POLYNOMIAL", false},
               {"DIFFERENCE", false}, {"REPEATED", false}};
  // The choices follow one another in one opening, so the reference options have to come back at
  // SIMPLE after HELMERT has disabled them.
  for (const Case& c : cases) {
    run({choose(320, c.contrast)});
    EXPECT_EQ(enabled(335), c.reference) << c.contrast;
    EXPECT_EQ(enabled(336), c.reference) << c.contrast;
  }
}

// An item exists as soon as its variable arrives, range or not, and starts as DEVIATION. Items are
// kept sorted by name, so D arriving after A and X lands between them. An item is matched by the
// name before its parenthesis: when the factor SIMPLE leaves, A(SIMPLE) stays.
TEST_F(LoglinearDialog, ContrastItemsFollowTheFactorsAndTheDependent) {
  struct Case {
    const char* name;
    int32_t dialog;
    Steps steps;
    std::vector<std::string> items;
    // Text of control 256, read in the logit dialog; it follows the dependent and is empty once
    // that leaves.
    std::string dependentName;
  } cases[] = {
      {"factors arrive", 43, {sel(100, {"B", "A"}), press(110)}, {"A(DEVIATION)", "B(DEVIATION)"}, ""},
      {"a factor leaves", 43, {sel(100, {"A", "B"}), press(110), sel(140, {"A(? ?)"}), back(110)}, {"B(DEVIATION)"}, ""},
      {"a refused transfer adds nothing", 43, {sel(100, {"A"}), press(110), sel(140, {"A(? ?)"}), sel(100, {}), press(110)},
       {"A(DEVIATION)"}, ""},
      {"a factor named like a contrast leaves only its own item", 43,
       Steps{sel(100, {"A", "SIMPLE"}), press(110), press(185), sel(310, {"A(DEVIATION)"}), choose(320, "SIMPLE"),
             press(330), press(23), sel(140, {"SIMPLE(? ?)"}), back(110)},
       {"A(SIMPLE)"}, ""},
      {"the dependent's item is inserted in order", 100,
       {sel(100, {"A", "X"}), press(110), sel(100, {"D"}), press(130)}, {"A(DEVIATION)", "D(DEVIATION)", "X(DEVIATION)"}, "D"},
      {"selecting the dependent keeps it", 100, {sel(100, {"D"}), press(130), sel(135, {"D(? ?)"})}, {"D(DEVIATION)"}, "D"},
      {"the dependent leaves", 100, {sel(100, {"A"}), press(110), sel(100, {"D"}), press(130), sel(135, {"D(? ?)"}), back(130)},
       {"A(DEVIATION)"}, ""},
      {"another dependent", 100,
       {sel(100, {"D"}), press(130), sel(135, {"D(? ?)"}), back(130), sel(100, {"C"}), press(130)}, {"C(DEVIATION)"}, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.dialog);
    run(c.steps);
    EXPECT_EQ(texts(310), c.items);
    if (c.dialog == velkdlg::kLogitLoglinearDialog) {
      EXPECT_EQ(text(256), c.dependentName);
    }
    EXPECT_EQ(boxLog().size(), 0u);
  }
}

TEST_F(LoglinearDialog, HierarchicalOptionsEnableTheirFields) {
  open(44);
  run(Steps{sel(100, {"A", "B"}), press(110)} + range({"A(? ?)", "B(? ?)"}, "1", "2") + Steps{press(185)});
  EXPECT_TRUE(enabled(320));
  // The values are typed before 205 is switched off. Disabling the edits keeps them, and the
  // command below still has MAXSTEPS(5) and P(0.1) once 205 is on again.
  run({type(320, "5"), type(330, "0.1"), press(205)});
  EXPECT_FALSE(enabled(320));
  EXPECT_FALSE(enabled(330));
  run({press(205)});
  EXPECT_TRUE(enabled(320));
  EXPECT_TRUE(enabled(330));
  run({press(23), press(6)});
  EXPECT_EQ(command(), "HILOGLINEAR A(1 2) B(1 2)\n  /METHOD=BACKWARD\n  /CRITERIA=MAXSTEPS(5) P(0.1)\n  /DESIGN.");
  // The second opening leaves 205 off, so the 5 typed first is ignored: neither /METHOD nor
  // /CRITERIA is written, only /DESIGN.
  open(44);
  run(Steps{sel(100, {"A", "B"}), press(110)} + range({"A(? ?)", "B(? ?)"}, "1", "2") +
      Steps{press(185), type(320, "5"), press(205), press(23), press(6)});
  EXPECT_EQ(command(), "HILOGLINEAR A(1 2) B(1 2)\n  /DESIGN.");
}

}  // namespace
