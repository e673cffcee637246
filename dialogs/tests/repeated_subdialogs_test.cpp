// The main dialog's sub-dialogs: the cell-structured variable list in cell and plain mode, the
// contrast factor list, and the model sub-dialog's target terms.
#include "dialogs/tests/repeated_dialog_support.h"

namespace {
using namespace repeatedtest;

// Fills the three slots, so that whatever later disables or refuses Paste comes from the
// sub-dialogs. W4, W5, W6, AGE, GROUP and SEX stay in the source list.
Steps defineA3() { return factors({{"a", "3"}}) + Steps{press(25)} + place({"W1", "W2", "W3"}); }

// In cell mode (802) the list is kept in whole blocks of three cells: four variables make two
// blocks, the second filled up with "_(2)" and "_(3)". Plain mode (801) drops the free cells, and
// 802 builds them again. A block that loses its last variable goes, while a gap in a block still
// in use stays. Continue (24) is disabled while a cell is free.
TEST_F(RepeatedDialog, CellStructuredList) {
  struct Case {
    const char* name;
    Steps inside;  // in sub-dialog 5455
    std::vector<std::string> items;
    bool continueEnabled;
  } cases[] = {
      {"four variables into three cells", {press(802), sel(800, {"W4", "W5", "W6", "AGE"}), press(803)},
       {"W4(1)", "W5(2)", "W6(3)", "AGE(1)", "_(2)", "_(3)"}, false},
      {"to plain mode", {press(802), sel(800, {"W4", "W5", "W6", "AGE"}), press(803), press(801)},
       {"W4", "W5", "W6", "AGE"}, true},
      {"plain and back", {press(802), sel(800, {"W4", "W5", "W6", "AGE"}), press(803), press(801), press(802)},
       {"W4(1)", "W5(2)", "W6(3)", "AGE(1)", "_(2)", "_(3)"}, false},
      {"the last one out: its block goes",
       {press(802), sel(800, {"W4", "W5", "W6", "AGE"}), press(803), sel(810, {"AGE(1)"}), back(803)},
       {"W4(1)", "W5(2)", "W6(3)"}, true},
      {"an inner one out stays a free cell",
       {press(802), sel(800, {"W4", "W5", "W6"}), press(803), sel(810, {"W5(2)"}), back(803)},
       {"W4(1)", "_(2)", "W6(3)"}, false},
      {"moved down past a free cell", {press(802), sel(800, {"W4"}), press(803), sel(810, {"W4(1)"}), press(805)},
       {"_(1)", "W4(2)", "_(3)"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // The probe looks at the list while the sub-dialog is open. It is then left by Continue where
    // that is enabled and otherwise by Cancel (44), as a disabled button could not be pressed.
    run(defineA3() + Steps{open(175, c.inside + Steps{probe([&] {
                                 EXPECT_EQ(texts(181, 810), c.items);
                                 EXPECT_EQ(enabled(181, 24), c.continueEnabled);
                               }),
                                                      press(c.continueEnabled ? 24 : 44)})});
    // The count in 193 shows which way the sub-dialog was left: the number of items after
    // Continue, and 0 after Cancel, which also puts W4 back into the source list.
    EXPECT_EQ(text(181, 193), c.continueEnabled ? std::to_string(c.items.size()) : "0");
    std::vector<std::string> source = texts(181, 100);
    EXPECT_EQ(std::count(source.begin(), source.end(), "W4"), c.continueEnabled ? 0 : 1);
  }
}

// Cells defined again after the list was made: the list takes the new cells item by item, a
// new cell is free, and OK and Paste refuse it until it is filled.
TEST_F(RepeatedDialog, TheCellListFollowsANewDefinition) {
  // AGE fills the fourth slot that a(4) brings. Without it the main slots would be incomplete too,
  // and Paste could not be pressed to show the refusal caused by the free cell "_(4)".
  run(defineA3() +
      Steps{open(175, {press(802), sel(800, {"W4", "W5", "W6"}), press(803), press(24)}), press(210), sel(102, {"a(3)"}),
            type(103, "4"), press(109), press(25)} +
      place({"AGE"}) + Steps{press(6)});
  EXPECT_EQ(texts(181, 810), (std::vector<std::string>{"W4(1)", "W5(2)", "W6(3)", "_(4)"}));
  EXPECT_EQ(messages(), std::vector<int32_t>{2742});
  EXPECT_TRUE(onScreen(181));
}

TEST_F(RepeatedDialog, SelectingOnlyFreeCellsDisablesTheArrow) {
  // A free cell holds no variable to take out, so the arrow has nothing to do until a source
  // variable is selected in 800.
  run(defineA3() + Steps{open(175, {press(802), sel(810, {"_(2)"}), probe([&] { EXPECT_FALSE(enabled(181, 803)); }),
                                     sel(800, {"W4"}), probe([&] { EXPECT_TRUE(enabled(181, 803)); })})});
}

TEST_F(RepeatedDialog, ContrastFactorList) {
  // 355 switches the contrasts on and keeps that state between visits, so the later openings do
  // not press it: a second press would switch them off again.
  run(factors({{"time", "3"}}) + Steps{press(25)} + place({"W1", "W2", "W3"}) +
      Steps{sel(100, {"GROUP"}), press(120), open(180, {press(355), sel(310, {"GROUP(DEVIATION)"}), choose(320, "SIMPLE"),
                                                         press(330), press(21)})});
  EXPECT_EQ(texts(181, 310), (std::vector<std::string>{"time(POLYNOMIAL)", "GROUP(SIMPLE)"}));
  // Rebuilt when the sub-dialog opens again: the chosen contrast stays.
  run(Steps{open(180, {press(21)})});
  EXPECT_EQ(texts(181, 310), (std::vector<std::string>{"time(POLYNOMIAL)", "GROUP(SIMPLE)"}));
  // A within-subjects factor refuses the types 0, 1 and 4 and takes the others.
  struct Case {
    const char* type;
    std::vector<int32_t> messages;
    std::string item;
  } cases[] = {{"DEVIATION", {2748}, "time(POLYNOMIAL)"}, {"REPEATED", {2748}, "time(POLYNOMIAL)"},
               {"HELMERT", {}, "time(HELMERT)"}};
  // These cases share one dialog, without SetUp in between, and their order matters. The refused
  // types leave POLYNOMIAL in place for the next case, while HELMERT changes the item and so comes
  // last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Messages add up over the cases, so the log is emptied for each one to be compared alone.
    clearBoxLog();
    // The text of the first item is read while the steps are being built, before the sub-dialog
    // opens. This works because list 310 keeps its items from the earlier visit.
    run(Steps{open(180, {sel(310, {texts(181, 310)[0]}), choose(320, c.type), press(330), press(21)})});
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(texts(181, 310)[0], c.item);
  }
}

TEST_F(RepeatedDialog, TargetTerms) {
  // Continue when the model allows it, else Cancel (nothing was added then).
  auto model = [this](Steps inside) {
    // Whether 22 is enabled is known only after the inner steps have run, so the choice between 22
    // and 42 is made inside a probe and not while the list of steps is built.
    return Steps{open(190, Steps{press(431), choose(470, "Targets")} + inside +
                               Steps{probe([this] { run(press(enabled(181, 22) ? 22 : 42)); })})};
  };
  // Targets are the crossed levels of one or two factors: b(3) and a(2) give 2 x 3 = 6, with a
  // named first and changing slowest although b was defined first. Pressing again adds no
  // duplicates. While targets exist another factor is refused with 2747, and removing the last one
  // lifts this. After a new definition the targets follow the levels of the factor but do not
  // survive a new name.
  struct Case {
    const char* name;
    Steps before, inside, after;
    std::vector<int32_t> messages;
    std::vector<std::string> within, between;
  } cases[] = {
      {"time(3): three, pressed twice", factors({{"time", "3"}}), {sel(433, {"time"}), press(443), sel(433, {"time"}), press(443)},
       {}, {}, {"Target time(1)", "Target time(2)", "Target time(3)"}, {}},
      {"b(3) and a(2): six, a first", factors({{"b", "3"}, {"a", "2"}}), {sel(433, {"b", "a"}), press(443)}, {}, {},
       {"Target a(1) x b(1)", "Target a(1) x b(2)", "Target a(1) x b(3)", "Target a(2) x b(1)", "Target a(2) x b(2)",
        "Target a(2) x b(3)"},
       {}},
      {"another factor after targets", factors({{"a", "2"}, {"b", "2"}}),
       {sel(433, {"a"}), press(443), sel(433, {"b"}), press(443)}, {}, {2747}, {"Target a(1)", "Target a(2)"}, {}},
      {"three factors", factors({{"a", "2"}, {"b", "2"}, {"c", "2"}}), {sel(433, {"a", "b", "c"}), press(443)}, {},
       {2739}, {}, {}},
      {"the last target removed frees the factor", factors({{"a", "2"}, {"b", "2"}}),
       {sel(433, {"a"}), press(443), sel(434, {"Target a(1)", "Target a(2)"}), back(443), sel(433, {"b"}), press(443)},
       {}, {}, {"Target b(1)", "Target b(2)"}, {}},
      {"a between factor without a range", factors({{"a", "2"}}), {sel(437, {"GROUP"}), press(443)}, {}, {2740}, {}, {}},
      {"time(3) to time(2) and back", factors({{"time", "3"}}), {sel(433, {"time"}), press(443)},
       {press(210), sel(102, {"time(3)"}), type(103, "2"), press(109), sel(102, {"time(2)"}), type(103, "3"), press(109),
        press(25)},
       {}, {"Target time(1)", "Target time(2)", "Target time(3)"}, {}},
      {"time(3) to time(2)", factors({{"time", "3"}}), {sel(433, {"time"}), press(443)},
       {press(210), sel(102, {"time(3)"}), type(103, "2"), press(109), press(25)}, {}, {"Target time(1)", "Target time(2)"},
       {}},
      {"renamed: its targets go", factors({{"time", "3"}}), {sel(433, {"time"}), press(443)},
       {press(210), sel(102, {"time(3)"}), type(101, "occasion"), press(109), press(25)}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // GROUP is a between factor without a range throughout, which just the 2740 case depends on.
    // No variable is placed in the slots, because the model sub-dialog opens without them.
    run(c.before + Steps{press(25), sel(100, {"GROUP"}), press(120)} + model(c.inside) + c.after);
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(texts(181, 434), c.within);
    EXPECT_EQ(texts(181, 439), c.between);
  }
}

// What the sub-dialogs set reaches the pasted command word for word, through the hidden flags
// the main dialog sets at Paste: something to print (81), a default test given up (82) and the
// cell variables listed variable by variable (85). The defaults add nothing.
TEST_F(RepeatedDialog, EverySettingReachesThePastedCommand) {
  // The cases append their clauses to this text, and the full stop comes last, after whatever was
  // added. The command is compared whole, so the order of the clauses and the line breaks count as
  // well.
  const std::string base = "REPEATED W1 W2 W3\n  /WITHIN a(3)";
  // Each of these helpers is one complete visit closed by that sub-dialog's own Continue: 22, 21,
  // 23 or 24. Visits can be chained, as in the case that chooses contrast tests and then gives up
  // the contrasts, where the second press of 355 removes the tests from the command too.
  auto model = [](Steps inside) { return Steps{open(190, inside + Steps{press(22)})}; };
  auto contrasts = [](Steps inside) { return Steps{open(180, inside + Steps{press(21)})}; };
  auto options = [](Steps inside) { return Steps{open(200, inside + Steps{press(23)})}; };
  auto cells = [](Steps inside) { return Steps{open(175, inside + Steps{press(24)})}; };
  // Tests that start on are reported when given up: pressing 440 and 530 yields NOPRINT=WITHIN
  // AVERAGED. For the cell variables, two are enough when listed one by one, but by cell it takes
  // three, since a free cell would disable 24.
  struct Case {
    const char* name;
    Steps steps;
    std::string command;
  } cases[] = {
      {"defaults", {}, base + "."},
      {"every sub-dialog visited, nothing changed", model({}) + contrasts({}) + options({}) + cells({}), base + "."},
      {"more tests", model({press(441), press(442), press(580)}), base + "\n  /PRINT=MULTIVARIATE UNIVARIATE SPHERICITY."},
      {"the default tests given up", model({press(441), press(440), press(530)}),
       base + "\n  /PRINT=MULTIVARIATE\n  /NOPRINT=WITHIN AVERAGED."},
      {"averaged tests given up", model({press(530)}), base + "\n  /NOPRINT=AVERAGED."},
      {"tables, a plot and power",
       options({press(650), press(660), press(670), press(680), press(690), press(700), press(720), press(760)}),
       base + "\n  /PRINT=POWER\n  /TABLES=DESCRIPTIVES HOMOGENEITY ESTIMATES TRANSFORM ERRORMATRICES RESIDUALS\n"
              "  /PLOTS=RESIDUALS."},
      {"contrasts with their tests", contrasts({press(355), press(370)}),
       base + "\n  /CONTRAST(a)=POLYNOMIAL\n  /PRINT=CONTRASTS CONTRASTTESTS."},
      {"transformed variables", contrasts({press(360)}), base + "\n  /CONTRAST(a)=POLYNOMIAL\n  /PRINT=TRANSFORMED."},
      {"contrast tests, then no contrasts", contrasts({press(355), press(370)}) + contrasts({press(355)}), base + "."},
      {"cell variables by variable", cells({sel(800, {"W4", "W5"}), press(803)}), base + "\n  /CELLVARIABLES W4 W5."},
      {"cell variables by cell", cells({press(802), sel(800, {"W4", "W5", "W6"}), press(803)}),
       base + "\n  /CELLVARIABLES W4 W5 W6 BY CELL."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    run(defineA3() + c.steps + Steps{press(6)});
    // Paste answers a refusal with a message, so an empty log tells a wrong command apart from a
    // refused one.
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(dialogOutcome(181).command, c.command);
  }
}

// The options sub-dialog offers the between-subjects factors' names and keeps the chosen ones;
// the arrow follows the list that holds the selection.
TEST_F(RepeatedDialog, OptionsNameLists) {
  // Neither factor gets a range, so Paste is not open to these cases. They judge the lists
  // directly.
  const Steps between = factors({{"a", "2"}}) + Steps{press(25)} + place({"W1", "W2"}) +
                        Steps{sel(100, {"AGE", "GROUP"}), press(120)};
  // Names are copied, not moved: list 620 offers both in each case, and adding AGE twice keeps one
  // entry. After an addition the selection is still in 620 and the arrow stays enabled. After a
  // removal the selected names are gone from 640, which leaves the arrow disabled.
  struct Case {
    const char* name;
    Steps inside;  // in sub-dialog 5470
    std::vector<std::string> chosen;
    bool arrowEnabled;
  } cases[] = {
      {"both moved", {sel(620, {"AGE", "GROUP"}), press(630)}, {"AGE", "GROUP"}, true},
      {"added twice", {sel(620, {"AGE"}), press(630), sel(620, {"AGE", "GROUP"}), press(630)}, {"AGE", "GROUP"}, true},
      {"added and one removed", {sel(620, {"AGE", "GROUP"}), press(630), sel(640, {"AGE"}), back(630)}, {"GROUP"}, false},
      {"added and all removed", {sel(620, {"AGE", "GROUP"}), press(630), sel(640, {"AGE", "GROUP"}), back(630)}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::vector<std::string> offered, chosen;
    bool arrow = false;
    // The three values are taken before 23 closes the sub-dialog. The chosen names are compared
    // once more afterwards, to show that Continue kept them.
    run(between + Steps{open(200, c.inside + Steps{probe([&] {
                                    offered = texts(181, 620), chosen = texts(181, 640), arrow = enabled(181, 630);
                                  }),
                                                   press(23)})});
    EXPECT_EQ(offered, (std::vector<std::string>{"AGE", "GROUP"}));
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(arrow, c.arrowEnabled);
    EXPECT_EQ(texts(181, 640), c.chosen) << "kept after Continue";
    EXPECT_TRUE(messages().empty());
  }
  // A factor that leaves the between-subjects list leaves both name lists with it.
  SetUp();
  run(between + Steps{open(200, {sel(620, {"AGE", "GROUP"}), press(630), press(23)})});
  // The last item is GROUP, since AGE was added ahead of it. Its text is taken from the list, so
  // the test does not depend on how a missing range is written.
  run(Steps{sel(150, {texts(181, 150).back()}), back(120)});
  // The chosen names are corrected as soon as the factor leaves, before the sub-dialog is opened
  // again. The offered names are read during the next visit.
  EXPECT_EQ(texts(181, 640), std::vector<std::string>{"AGE"});
  std::vector<std::string> offered;
  run(Steps{open(200, {probe([&] { offered = texts(181, 620); }), press(23)})});
  EXPECT_EQ(offered, std::vector<std::string>{"AGE"});
}

}  // namespace
