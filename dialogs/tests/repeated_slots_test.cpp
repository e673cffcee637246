// The main dialog's slots: filling, freeing and moving them, their upkeep when the factors are
// defined again, OK and Paste, and the factor lines.
#include "dialogs/tests/repeated_dialog_support.h"

namespace {
using namespace repeatedtest;

// Ends with Define, which closes dialog 30, so the steps added after it reach the main dialog. It
// leaves four free slots, (1,1) to (2,2).
Steps defineAB() { return factors({{"a", "2"}, {"b", "2"}}) + Steps{press(25)}; }

// A variable goes into the first free slot, and a move exchanges the contents while the cell
// numbers stay: W1 moved down gives "W2(1,1)", "W1(1,2)". The selection travels along, so a second
// press of 141 carries W1 on to (2,1). List 145 holds the placed variables but does not follow
// moves between slots.
TEST_F(RepeatedDialog, SlotsFillFreeAndMove) {
  struct Case {
    const char* name;
    Steps steps;
    std::vector<std::string> slots, placed;
    bool complete;
  } cases[] = {
      {"four at once, in order", defineAB() + place({"W1", "W2", "W3", "W4"}),
       {"W1(1,1)", "W2(1,2)", "W3(2,1)", "W4(2,2)"}, {"W1", "W2", "W3", "W4"}, true},
      {"one slot freed", defineAB() + place({"W1", "W2", "W3", "W4"}) + Steps{sel(140, {"W2(1,2)"}), back(110)},
       {"W1(1,1)", "_(1,2)", "W3(2,1)", "W4(2,2)"}, {"W1", "W3", "W4"}, false},
      {"a slot only selected", defineAB() + place({"W1", "W2"}) + Steps{sel(140, {"W1(1,1)"})},
       {"W1(1,1)", "W2(1,2)", "_(2,1)", "_(2,2)"}, {"W1", "W2"}, false},
      {"moved down", defineAB() + place({"W1", "W2", "W3", "W4"}) + Steps{sel(140, {"W1(1,1)"}), press(141)},
       {"W2(1,1)", "W1(1,2)", "W3(2,1)", "W4(2,2)"}, {"W1", "W2", "W3", "W4"}, true},
      {"a filled slot moved up into a free one", defineAB() + place({"W1"}) + Steps{sel(140, {"_(1,2)"})} +
                                                     Steps{sel(140, {"W1(1,1)"}), press(141), press(141)},
       {"_(1,1)", "_(1,2)", "W1(2,1)", "_(2,2)"}, {"W1"}, false},
      // A slot freed before the others: the next variable goes into it, none is left out.
      {"the gap", factors({{"a", "3"}}) + Steps{press(25)} + place({"W1", "W2", "W3"}) +
                      Steps{sel(140, {"W1(1)"}), back(110)} + place({"W4"}),
       {"W4(1)", "W2(2)", "W3(3)"}, {"W2", "W3", "W4"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    run(c.steps);
    EXPECT_EQ(texts(181, 140), c.slots);
    EXPECT_EQ(texts(181, 145), c.placed);
    // OK and Paste need each slot filled. One free slot, wherever it lies, disables both.
    EXPECT_EQ(enabled(181, 1), c.complete);
    EXPECT_EQ(enabled(181, 6), c.complete);
    // A variable is either in the source list or in a slot.
    for (const std::string& v : texts(181, 145)) {
      std::vector<std::string> source = texts(181, 100);
      EXPECT_EQ(std::count(source.begin(), source.end(), v), 0) << v;
    }
  }
}

// The order of the slots counts, not their cell numbers. With b(3), W3 passes from (2,1) to (1,3),
// because both are the third slot. With a(3) there is no fourth slot, so W4 drops out.
TEST_F(RepeatedDialog, DefiningAgainKeepsPlacedVariablesByPosition) {
  struct Case {
    const char* name;
    Steps redefine;
    std::vector<std::string> slots, placed;
  } cases[] = {
      {"fewer slots: a(3)", Steps{sel(102, {"b(2)"}), press(111), sel(102, {"a(2)"}), type(103, "3"), press(109)},
       {"W1(1)", "W2(2)", "W3(3)"}, {"W1", "W2", "W3"}},
      {"more slots: b(3)", Steps{sel(102, {"b(2)"}), type(103, "3"), press(109)},
       {"W1(1,1)", "W2(1,2)", "W3(1,3)", "W4(2,1)", "_(2,2)", "_(2,3)"}, {"W1", "W2", "W3", "W4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // 210 opens Define Factors again from the main dialog, with the earlier factors still listed.
    // The redefining steps go there until 25 hands back.
    run(defineAB() + place({"W1", "W2", "W3", "W4"}) + Steps{press(210)} + c.redefine + Steps{press(25)});
    EXPECT_FALSE(onScreen(30));
    EXPECT_EQ(texts(181, 140), c.slots);
    EXPECT_EQ(texts(181, 145), c.placed);
    std::vector<std::string> source = texts(181, 100);
    bool w4back = std::count(source.begin(), source.end(), "W4") == 1;
    // Covers both directions: W4 is in the source list exactly once when it lost its slot, and is
    // not there while it still has one.
    EXPECT_EQ(w4back, c.placed.size() == 3);
  }
}

TEST_F(RepeatedDialog, CancellingDefineFactorsPutsTheMainDialogBack) {
  // The factor is really removed before Cancel (2), so the checks show that list 102 is restored
  // in its old order and that the slots were not touched.
  run(defineAB() + place({"W1", "W2", "W3", "W4"}) + Steps{press(210), sel(102, {"a(2)"}), press(111), press(2)});
  EXPECT_EQ(texts(30, 102), (std::vector<std::string>{"a(2)", "b(2)"}));
  EXPECT_EQ(texts(181, 140), (std::vector<std::string>{"W1(1,1)", "W2(1,2)", "W3(2,1)", "W4(2,2)"}));
  EXPECT_TRUE(enabled(181, 6));
}

// The first line takes at most two names, and the rest go to the second. The closing "):" comes
// after the last name, so a single factor leaves the second line empty.
TEST_F(RepeatedDialog, FactorLines) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> factors;
    std::string line1, line2;
  } cases[] = {
      {{{"time", "2"}}, "(time):", ""},
      {{{"a", "2"}, {"b", "2"}, {"c", "2"}}, "(a,b,", "c):"},
      {{{"a", "2"}, {"b", "2"}, {"c", "2"}, {"d", "2"}, {"e", "2"}, {"f", "2"}}, "(a,b,", "c,d,e,f):"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line2);
    SetUp();
    run(factors(c.factors) + Steps{press(25)});
    EXPECT_EQ(text(181, 138), c.line1);
    EXPECT_EQ(text(181, 139), c.line2);
  }
}

// The command lists the variables in slot order: after 141 has moved W1 down, it reads W2 W1. A
// refusal leaves the main dialog open and no command behind.
TEST_F(RepeatedDialog, OkRefusesAndPasteComposes) {
  struct Case {
    const char* name;
    Steps steps;
    std::vector<int32_t> messages;
    bool open;
    std::string command;
  } cases[] = {
      {"OK: not available", defineAB() + place({"W1", "W2", "W3", "W4"}) + Steps{press(1)}, {1090}, true, ""},
      {"Paste", defineAB() + place({"W1", "W2", "W3", "W4"}) + Steps{press(6)}, {}, false,
       "REPEATED W1 W2 W3 W4\n  /WITHIN a(2) b(2)."},
      {"Paste with measures, moved slots and a between factor",
       factors({{"a", "2"}}, {"m"}) + Steps{press(25)} + place({"W1", "W2"}) +
           Steps{sel(140, {"W1(1,m)"}), press(141), sel(100, {"GROUP"}), press(120),
                 open(160, {type(300, "1"), type(301, "3"), press(20)}), press(6)},
       {}, false, "REPEATED W2 W1 BY GROUP(1 3)\n  /WITHIN a(2)\n  /MEASURES m."},
      {"a factor renamed like a variable since", defineAB() + place({"W1", "W2", "W3", "W4"}) + Steps{press(6)}, {2749},
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // This case is picked out by the start of its name, so renaming it in the table means changing
    // the text here too. Its last step, Paste, is held back to let the dictionary change in
    // between.
    if (std::string(c.name).starts_with("a factor renamed")) {
      // The variable appears after Define: the dictionary mirror is changed behind the dialogs.
      run(Steps(c.steps.begin(), c.steps.end() - 1));
      // "A" clashes with factor a without regard to case. Added before Define Factors ran, it
      // would have been refused there with 2011. Here only the check made again at Paste can catch
      // it.
      DlgDictionary().entries.push_back({"A", 9, kTypeNumeric});
      run(c.steps.back());
    } else {
      run(c.steps);
    }
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(onScreen(181), c.open);
    EXPECT_EQ(dialogOutcome(181).command, c.command);
  }
}

// Both slots are filled, so the missing range of GROUP is the only thing that can hold back 6.
// Giving 1 to 2 in the sub-dialog of 160 enables it.
TEST_F(RepeatedDialog, ABetweenFactorWithoutRangeKeepsOkDisabled) {
  run(factors({{"a", "2"}}) + Steps{press(25)} + place({"W1", "W2"}) + Steps{sel(100, {"GROUP"}), press(120)});
  EXPECT_FALSE(enabled(181, 6));
  run(Steps{open(160, {type(300, "1"), type(301, "2"), press(20)})});
  EXPECT_TRUE(enabled(181, 6));
}

}  // namespace
