// Define Factors: the cell and slot lists Define generates, the size check, and the name rules
// of the factor and measure editor.
#include <climits>

#include "dialogs/tests/repeated_dialog_support.h"

namespace {
using namespace repeatedtest;

// The last factor runs fastest and the measures run slowest. a(2) and b(3) give 2 x 3 = 6 cells,
// and two measures repeat those cells for 12 slots, while the cell list 77 keeps its six. Without
// measures both lists are the same.
TEST_F(RepeatedDialog, DefineGeneratesCellsAndSlotsLastFactorFastest) {
  struct Case {
    const char* name;
    Steps steps;
    std::vector<std::string> slots, cells;
  } cases[] = {
      {"one factor", factors({{"time", "3"}}), {"_(1)", "_(2)", "_(3)"}, {"_(1)", "_(2)", "_(3)"}},
      {"a(2) b(3): six slots", factors({{"a", "2"}, {"b", "3"}}),
       {"_(1,1)", "_(1,2)", "_(1,3)", "_(2,1)", "_(2,2)", "_(2,3)"},
       {"_(1,1)", "_(1,2)", "_(1,3)", "_(2,1)", "_(2,2)", "_(2,3)"}},
      {"with two measures: twelve, m1 first", factors({{"a", "2"}, {"b", "3"}}, {"m1", "m2"}),
       {"_(1,1,m1)", "_(1,2,m1)", "_(1,3,m1)", "_(2,1,m1)", "_(2,2,m1)", "_(2,3,m1)", "_(1,1,m2)", "_(1,2,m2)",
        "_(1,3,m2)", "_(2,1,m2)", "_(2,2,m2)", "_(2,3,m2)"},
       {"_(1,1)", "_(1,2)", "_(1,3)", "_(2,1)", "_(2,2)", "_(2,3)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once. Calling it again gives each case a new manager and
    // an empty Define Factors, so no factor carries over.
    SetUp();
    run(c.steps + Steps{press(25)});
    EXPECT_EQ(texts(30, 74), c.slots);
    EXPECT_EQ(texts(30, 77), c.cells);
    // Handed over: Define Factors is closed, the main dialog shows the slots.
    EXPECT_FALSE(onScreen(30));
    EXPECT_TRUE(onScreen(181));
    EXPECT_EQ(texts(181, 140), c.slots);
    EXPECT_TRUE(messages().empty());
  }
}

// By the formula in the table, three factors of 10 levels need 1000 x 39 + 256 = 39256 bytes,
// below 65536, and pass. A fourth factor makes it 390256, which is refused.
TEST_F(RepeatedDialog, DefineRefusesTooManyCellsWithTheProduct) {
  struct Case {
    const char* name;
    Steps steps;
    bool refused;
    std::string product;
  } cases[] = {
      // 10 000 x (3 x (3 + 7) + 9) + 256 passes 64 KB.
      {"10x10x10x10, one measure", factors({{"a", "10"}, {"b", "10"}, {"c", "10"}, {"d", "10"}}, {"m"}), true, "10000"},
      {"10x10x10, one measure", factors({{"a", "10"}, {"b", "10"}, {"c", "10"}}, {"m"}), false, ""},
      {"99x99", factors({{"a", "99"}, {"b", "99"}}), true, "9801"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    run(c.steps + Steps{press(25)});
    EXPECT_EQ(onScreen(30), c.refused);
    if (c.refused) {
      ASSERT_EQ(messages(), std::vector<int32_t>{2743});
      // The message names the number of cells, not the bytes: 99 x 99 is reported as 9801.
      EXPECT_EQ(boxLog().back().argument, c.product);
      // A refusal comes before anything is generated, so the slot list is still empty and the user
      // can correct the factors in the open dialog.
      EXPECT_TRUE(texts(30, 74).empty());
    } else {
      EXPECT_TRUE(messages().empty());
      EXPECT_EQ(texts(30, 74).size(), 1000u);
    }
  }
}

// Names are compared whole and without regard to case: "age" meets AGE in the dictionary and SCORE
// meets the measure "score", but "abcd" may stand beside "abc". Factors and measures share one set
// of names. A refused entry or change leaves both lists as they were, so "x" stays "x(2)" when
// renaming it to "abc" fails.
TEST_F(RepeatedDialog, FactorAndMeasureNamesFollowTheirRules) {
  struct Case {
    const char* name;
    Steps steps;
    std::vector<int32_t> messages;
    std::vector<std::string> factors, measures;
  } cases[] = {
      {"a dictionary name", factors({{"age", "2"}}), {2011}, {}, {}},
      {"a dictionary name in other letters", factors({{"Group", "2"}}), {2011}, {}, {}},
      {"a measure named like a factor", factors({{"time", "2"}}, {"time"}), {1069}, {"time(2)"}, {}},
      {"a factor named like a measure", Steps{press(113), type(105, "score"), press(107)} + factors({{"SCORE", "2"}}),
       {1069}, {}, {"score"}},
      {"a name twice", factors({{"time", "2"}, {"time", "3"}}), {2012}, {"time(2)"}, {}},
      {"abcd beside abc", factors({{"abc", "3"}, {"abcd", "2"}}), {}, {"abc(3)", "abcd(2)"}, {}},
      {"0 levels", factors({{"a", "0"}}), {4661}, {}, {}},
      {"100 levels", factors({{"a", "100"}}), {4661}, {}, {}},
      {"not a name", factors({{"1a", "2"}}), {4660}, {}, {}},
      {"changed to another item's name", factors({{"abc", "3"}, {"x", "2"}}) +
                                             Steps{sel(102, {"x(2)"}), type(101, "abc"), press(109)},
       {2012}, {"abc(3)", "x(2)"}, {}},
      {"changed to a longer name", factors({{"abc", "3"}, {"x", "2"}}) +
                                       Steps{sel(102, {"x(2)"}), type(101, "abcd"), press(109)},
       {}, {"abc(3)", "abcd(2)"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    run(c.steps);
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(texts(30, 102), c.factors);
    EXPECT_EQ(texts(30, 106), c.measures);
  }
}

TEST_F(RepeatedDialog, DefineAsksAboutAnEntryNotAdded) {
  // b(2) is typed into 101 and 103, but 104 is not pressed, so Define would lose it without
  // asking.
  run(factors({{"a", "2"}}) + Steps{type(101, "b"), type(103, "2"), press(25)});
  EXPECT_EQ(messages(), std::vector<int32_t>{1105});
  EXPECT_TRUE(onScreen(30));  // the first button keeps the dialog
}

// Selecting loads the item into 101 and 103. Add and Change are then disabled while the edits
// still match the item, and Remove is enabled. The typed "m2" is dropped, which leaves 107 without
// a name to add.
TEST_F(RepeatedDialog, SelectingAFactorFillsTheEditsAndClearsTheMeasureEditor) {
  run(factors({{"time", "3"}}, {"m1"}) + Steps{type(105, "m2"), sel(102, {"time(3)"})});
  EXPECT_EQ(text(30, 101), "time");
  EXPECT_EQ(text(30, 103), "3");
  EXPECT_EQ(text(30, 105), "");
  EXPECT_FALSE(enabled(30, 104));
  EXPECT_FALSE(enabled(30, 109));
  EXPECT_TRUE(enabled(30, 111));
  EXPECT_FALSE(enabled(30, 107));
}

// Six identifiers name the factors: a seventh is refused even when the list would take it.
TEST_F(RepeatedDialog, ASeventhFactorIsRefused) {
  // Lifts the list's own limit, so that only the rule on identifiers can stop the seventh factor.
  // It has to happen before the factors are added.
  findControl(30, 102)->tmpl.maxItems = INT_MAX;
  run(factors({{"a", "2"}, {"b", "2"}, {"c", "2"}, {"d", "2"}, {"e", "2"}, {"f", "2"}, {"g", "2"}}));
  EXPECT_EQ(messages(), std::vector<int32_t>{5078});
  ASSERT_EQ(texts(30, 102).size(), 6u);
  std::vector<int32_t> keys;
  // The identifiers do not show in the item texts, so they are read from the elements.
  for (const Element& e : findControl(30, 102)->current().items->elements) keys.push_back(e.data->key);
  EXPECT_EQ(keys, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  // A removed factor gives its identifier back.
  run(Steps{sel(102, {"c(2)"}), press(111)} + factors({{"g", "2"}}));
  // "c" was third and held 2, the only identifier free after its removal. "g" takes it although it
  // stands last in the list, so an identifier says nothing about position.
  EXPECT_EQ(findControl(30, 102)->current().items->elements.back().data->key, 2);
}

}  // namespace
