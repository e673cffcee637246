// The loglinear dialogs' factor ranges and number of cells: ranges set through the Define Range
// sub-dialog (a refused range keeps it open with its message), the cells of the defined ranges,
// OK and Paste waiting until every range is defined.
#include "dialogs/tests/loglinear_dialog_support.h"

namespace {
using namespace loglineartest;

// The count in 155 is the product of hi - lo + 1 over the factors whose range is defined: A(1 3)
// and B(1 2) give 3 * 2 = 6. An undefined factor is passed over, so A(1 3) with B(? ?) gives 3,
// and with nothing defined the count is 0, not the 1 of an empty product. Negative limits count
// the same way: -2 to 2 is 5.
TEST_F(LoglinearDialog, TheNumberOfCellsFollowsTheDefinedRanges) {
  const Steps ab = {sel(100, {"A", "B"}), press(110)};
  struct Case {
    const char* name;
    int32_t dialog;
    Steps steps;
    std::vector<std::string> factors;
    const char* cells;
    std::vector<int32_t> messages;
    // Compared for the logit dialog alone. The dependent's own range stays out of the count: D(1
    // 2) with A(1 3) gives 3, not 6.
    std::vector<std::string> dependent = {};
  } cases[] = {
      {"two ranges", 43, ab + range({"A(? ?)"}, "1", "3") + range({"B(? ?)"}, "1", "2"), {"A(1 3)", "B(1 2)"}, "6", {}},
      {"one still undefined", 43, ab + range({"A(? ?)"}, "1", "3"), {"A(1 3)", "B(? ?)"}, "3", {}},
      {"none defined", 43, ab, {"A(? ?)", "B(? ?)"}, "0", {}},
      {"one range for two factors", 44, ab + range({"A(? ?)", "B(? ?)"}, "0", "4"), {"A(0 4)", "B(0 4)"}, "25", {}},
      {"past 16 bits", 44, ab + range({"A(? ?)"}, "1", "40000"), {"A(1 40000)", "B(? ?)"}, "40000", {}},
      {"a negative low value", 100, ab + range({"B(? ?)"}, "-2", "2"), {"A(? ?)", "B(-2 2)"}, "5", {}},
      {"inverted", 43, ab + range({"A(? ?)"}, "3", "1"), {"A(? ?)", "B(? ?)"}, "0", {5110}},
      {"not whole numbers", 43, ab + range({"A(? ?)"}, "1.5", "3"), {"A(? ?)", "B(? ?)"}, "0", {5109}},
      // A numbers-only edit refuses the text as it is typed; Continue then finds no number.
      {"not numbers", 44, ab + range({"A(? ?)"}, "one", "3"), {"A(? ?)", "B(? ?)"}, "0", {4664, 5109}},
      {"a factor moved back", 43,
       ab + range({"A(? ?)"}, "1", "3") + range({"B(? ?)"}, "1", "2") + Steps{sel(140, {"A(1 3)"}), back(110)},
       {"B(1 2)"}, "2", {}},
      {"the logit dependent's range", 100,
       Steps{sel(100, {"D"}), press(130)} + range({"D(? ?)"}, "1", "2", 135) + ab + range({"A(? ?)"}, "1", "3"),
       {"A(1 3)", "B(? ?)"}, "3", {}, {"D(1 2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.dialog);
    run(c.steps);
    EXPECT_EQ(texts(140), c.factors);
    EXPECT_EQ(text(155), c.cells);
    // The whole sequence is compared, so an extra box or another order fails the row just as a
    // missing box does.
    EXPECT_EQ(messages(), c.messages);
    if (c.dialog == velkdlg::kLogitLoglinearDialog) {
      EXPECT_EQ(texts(135), c.dependent);
    }
    EXPECT_EQ(openWindows(dialog).size(), 1u) << "a range sub-dialog was left open";
  }
}

TEST_F(LoglinearDialog, RangeContinueWaitsForBothEditsAndARefusedRangeKeepsTheSubDialogOpen) {
  open(43);
  run({sel(100, {"A"}), press(110), sel(140, {"A(? ?)"})});
  // Each flag starts at the opposite of what is expected, so a modal runner that is never called
  // fails the test.
  bool continueWhenOne = true, continueWhenBoth = false, openAfterRefusal = false;
  // This takes the place of the runner that open installs, so it has to come after open. The lone
  // press of 150 below has no three steps after it, so run queues nothing for the fixture's
  // runner.
  setModalRunner([&](int32_t, int32_t number) {
    EXPECT_EQ(number, 5210);
    run({type(300, "4")});
    continueWhenOne = enabled(20);
    // 4 to 2 is inverted: two filled edits enable Continue, but the press is refused with 5110.
    run({type(301, "2")});
    continueWhenBoth = enabled(20);
    run({press(20)});
    openAfterRefusal = isOpen(5210);
    // Only the high edit is typed again; the 4 kept from before gives A(4 9), which is 9 - 4 + 1 =
    // 6 cells.
    run({type(301, "9"), press(20)});
  });
  run({press(150)});
  EXPECT_FALSE(continueWhenOne);
  EXPECT_TRUE(continueWhenBoth);
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(messages(), std::vector<int32_t>{5110});
  EXPECT_EQ(texts(140), std::vector<std::string>{"A(4 9)"});
  EXPECT_EQ(text(155), "6");
}

// The logit dialog needs its dependent and at least one factor, each with a range; D(1 2) alone
// leaves both buttons disabled.
TEST_F(LoglinearDialog, OkAndPasteWaitUntilEveryRangeIsDefined) {
  struct Case {
    const char* name;
    int32_t dialog;
    Steps steps;
    bool complete;
    const char* pasted;
  } cases[] = {
      {"no factor", 43, {}, false, ""},
      {"a factor without its range", 43, {sel(100, {"A"}), press(110)}, false, ""},
      {"every range defined", 43, Steps{sel(100, {"A", "B"}), press(110)} + range({"A(? ?)", "B(? ?)"}, "1", "2"), true,
       "LOGLINEAR A(1 2) B(1 2)\n  /DESIGN."},
      {"one of two", 44, Steps{sel(100, {"A", "B"}), press(110)} + range({"A(? ?)"}, "1", "2"), false, ""},
      {"both", 44, Steps{sel(100, {"A", "B"}), press(110)} + range({"A(? ?)"}, "1", "2") + range({"B(? ?)"}, "1", "3"), true,
       "HILOGLINEAR A(1 2) B(1 3)\n  /METHOD=BACKWARD\n  /DESIGN."},
      {"the logit dependent undefined", 100,
       Steps{sel(100, {"D"}), press(130), sel(100, {"A"}), press(110)} + range({"A(? ?)"}, "1", "2"), false, ""},
      {"the logit dependent alone", 100, Steps{sel(100, {"D"}), press(130)} + range({"D(? ?)"}, "1", "2", 135), false, ""},
      {"the logit dependent and a factor", 100,
       Steps{sel(100, {"D"}), press(130), sel(100, {"A"}), press(110)} + range({"A(? ?)"}, "1", "2") +
           range({"D(? ?)"}, "0", "1", 135),
       true, "LOGLINEAR D(0 1) BY A(1 2)\n  /DESIGN."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.dialog);
    run(c.steps);
    EXPECT_EQ(enabled(1), c.complete);
    EXPECT_EQ(enabled(6), c.complete);
    if (!c.complete) continue;
    run({press(6)});
    // The command follows the roles and not the order of the steps: D gets its range after A and
    // still stands before BY.
    EXPECT_EQ(command(), c.pasted);
  }
}

// A selection in the logit dialog's dependent list clears the factors' and the other way
// round, so that Define Range serves the list picked last.
TEST_F(LoglinearDialog, TheLogitRangeGoesToTheListSelectedLast) {
  open(100);
  run({sel(100, {"D"}), press(130), sel(100, {"A"}), press(110), sel(140, {"A(? ?)"}), sel(135, {"D(? ?)"})});
  // The list holds one item, so {false} means that selecting D has cleared A's selection.
  EXPECT_TRUE(findControl(dialog, 140)->box.selected == std::vector<bool>{false});
  run(range({"D(? ?)"}, "1", "2", 135));
  EXPECT_EQ(texts(135), std::vector<std::string>{"D(1 2)"});
  EXPECT_EQ(texts(140), std::vector<std::string>{"A(? ?)"});
  // Items are selected by their whole text, so D must now be named with the range it was given.
  run({sel(135, {"D(1 2)"}), sel(140, {"A(? ?)"})});
  EXPECT_TRUE(findControl(dialog, 135)->box.selected == std::vector<bool>{false});
  run(range({"A(? ?)"}, "1", "3"));
  EXPECT_EQ(texts(135), std::vector<std::string>{"D(1 2)"});
  EXPECT_EQ(texts(140), std::vector<std::string>{"A(1 3)"});
}

}  // namespace
