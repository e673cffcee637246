// The model-term builder through a model sub-dialog: the terms built per term type, duplicates,
// the hierarchy rules of the hierarchical loglinear dialog, the covariate rule, removal and the
// combination-table limit. Each case runs in a dialog with the duplicate test (43) and, where the
// rules agree, in the one with the hierarchy rules and the order-count list (44).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "dialogs/terms/terms.h"
#include "host/dialog.h"

using namespace host::dlg;
using namespace velkdlg;

namespace {

// Drives TermListEvent through a small model dialog: items selected in source list 245 become
// terms in list 250, by the term type chosen in 247. The tests go through build and
// removeSelected, which set the selection, send the event and then check the dialog's records.
// What remains is compared as term texts, selected terms and message numbers. Questions are
// answered from a queue that must be filled before the build that asks. The parameter is the
// dialog number, and only the hierarchical dialog keeps term counts per order in list 74. The last
// test checks the combination tables without a dialog.
constexpr int32_t kSource = 245, kTarget = 250, kOrders = 74, kType = 247, kCovariates = 190;

// Both dialogs share one template and differ only in their number, so a difference in results
// comes from the rules tied to that number.
std::string fixture(int32_t dialog) {
  return R"({"dialog": )" + std::to_string(dialog) + R"(, "callback": "TERMSCB", "form": "A",
  "windows": [{"number": 1}],
  "controls": [
    {"id": 245, "kind": "list", "source": true},
    {"id": 250, "kind": "list"},
    {"id": 246, "kind": "arrow", "from": 245, "to": 250},
    {"id": 247, "kind": "listbutton", "choices": ["Interaction", "Main effects", "All 2-way", "All 3-way", "All 4-way", "All 5-way"]},
    {"id": 190, "kind": "list"},
    {"id": 74, "kind": "hiddenlist"}
  ],
  "command": ["X"]})";
}

// The template names TERMSCB, so a function that does nothing is registered before the dialog
// opens; the tests call TermListEvent themselves.
int32_t noCallback(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }

// The values are positions in the choices of list button 247 and must follow their order there;
// position 4, All 4-way, has no case here.
enum Type { Interaction = 0, Main = 1, TwoWay = 2, ThreeWay = 3, FiveWay = 5 };

class TermBuilder : public ::testing::TestWithParam<int32_t> {
 protected:
  int32_t dialog = GetParam();
  // Passing 0 as the order list tells the builder that the dialog keeps no counts.
  int32_t orders() const { return dialog == kHierarchicalDialog ? kOrders : 0; }

  void SetUp() override {
    resetDialogManager();
    clearBoxLog();
    // Answers left over from an earlier test would otherwise reply to this test's questions.
    clearAnswers();
    setMirror({{"a", 0, kTypeNumeric}, {"b", 1, kTypeNumeric}, {"c", 2, kTypeNumeric}, {"d", 3, kTypeNumeric}});
    Json j;
    std::string problem;
    ASSERT_TRUE(parseJson(fixture(dialog), j, problem)) << problem;
    DialogRecord d;
    ASSERT_TRUE(dialogFromTemplate(j, d, problem)) << problem;
    registerDialog(std::move(d));
    registerCallback("TERMSCB", noCallback);
    ASSERT_TRUE(openDialog(dialog, problem)) << problem;
  }
  void TearDown() override {
    resetDialogManager();
    EXPECT_TRUE(leakReport().empty()) << leakReport().front();
  }

  ControlRecord& control(int32_t id) { return *findControl(dialog, id); }
  std::vector<std::string> terms() { return DlgListText(*control(kTarget).current().items); }
  std::vector<std::string> selectedTerms() {
    std::vector<std::string> out;
    for (int32_t p : WinListGetSel(control(kTarget).box)) out.push_back(control(kTarget).box.texts[static_cast<size_t>(p)]);
    return out;
  }
  // The whole item text must match, so a marked covariate has to be named as c(Covariate), not c.
  void select(int32_t list, const std::vector<std::string>& names) {
    ControlRecord& c = control(list);
    std::fill(c.box.selected.begin(), c.box.selected.end(), false);
    for (const auto& n : names)
      for (size_t i = 0; i < c.box.texts.size(); ++i)
        if (c.box.texts[i] == n) c.box.selected[i] = true;
  }
  // Builds from the named source items with a term type, then checks the records.
  int32_t build(const std::vector<std::string>& names, Type type, int32_t covariates = 0) {
    select(kSource, names);
    // The type is read from the button's state during the event, so it must be set before the
    // call.
    control(kType).current().state = static_cast<int16_t>(type);
    int32_t r = TermListEvent(246, kSource, kTarget, orders(), kType, kEventTransferIn, dialog, covariates);
    checkRecords();
    return r;
  }
  // Also usable with the result of terms(), which selects and removes everything.
  void removeSelected(const std::vector<std::string>& termTexts) {
    select(kTarget, termTexts);
    TermListEvent(246, kSource, kTarget, orders(), kType, kEventTransferOut, dialog, 0);
    checkRecords();
  }
  // Boxes equal their lists, and each order's count is the number of terms of that order.
  void checkRecords() {
    for (const auto& p : checkDialogInvariants(dialog)) ADD_FAILURE() << p;
    if (!orders()) return;
    // Index 0 stays unused, since a term has at least one variable. Eight entries are ample: the
    // fixture has four variables, so no term goes beyond order 4.
    std::vector<int32_t> perOrder(8, 0);
    for (const Element& e : control(kTarget).current().items->elements) ++perOrder[TermKeys(e).size()];
    // Positions are running totals over the orders, so the difference between neighbours is the
    // count of one order. With c, d and a*b the position must rise by 2 at order 1, by 1 at order
    // 2 and by 0 after that.
    for (int16_t k = 1; k < 8; ++k)
      EXPECT_EQ(TermOrderPosition(kOrders, k, dialog) - TermOrderPosition(kOrders, static_cast<int16_t>(k - 1), dialog),
                perOrder[static_cast<size_t>(k)])
          << "order " << k;
  }
  std::vector<int32_t> messages() {
    std::vector<int32_t> out;
    for (const auto& m : boxLog()) out.push_back(m.number);
    return out;
  }
};

// An n-way type is capped by the number of selected variables: five-way on three variables gives
// the single term a*b*c. Three-way on four variables gives the 4 subsets of size 3.
TEST_P(TermBuilder, TermTypesBuildTheirTerms) {
  struct Case {
    std::vector<std::string> selected;
    Type type;
    std::vector<std::string> terms;
  } cases[] = {
      {{"a", "b", "c"}, TwoWay, {"a*b", "a*c", "b*c"}},
      {{"a", "b", "c"}, FiveWay, {"a*b*c"}},
      {{"c", "a", "b"}, Interaction, {"a*b*c"}},  // names sorted in the text
      {{"b"}, ThreeWay, {"b"}},                    // one variable: its main effect
      {{"a", "b", "c"}, Main, {"a", "b", "c"}},
      {{"a", "b", "c", "d"}, ThreeWay, {"a*b*c", "a*b*d", "a*c*d", "b*c*d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terms.front());
    // Terms and order counts are cleared together; counts left from the previous case would no
    // longer match the new terms in 44.
    DlgClearList(dialog, kTarget);
    DlgClearList(dialog, kOrders);
    EXPECT_EQ(build(c.selected, c.type), 1);
    EXPECT_EQ(terms(), c.terms);
    EXPECT_EQ(selectedTerms(), c.terms) << "the new terms are selected";
  }
  EXPECT_TRUE(boxLog().empty());
}

// The second build names the variables in reverse, so a term must be recognised by its variables
// and not by the order of selection.
TEST_P(TermBuilder, AnExistingTermIsSelectedNotBuiltAgain) {
  ASSERT_EQ(build({"a", "b"}, Interaction), 1);
  // Right after the build the term is selected (in 44 also marked by the regroup).
  EXPECT_EQ(build({"b", "a"}, Interaction), 1) << "selecting the existing term counts as success";
  EXPECT_EQ(terms(), std::vector<std::string>{"a*b"});
  EXPECT_EQ(selectedTerms(), std::vector<std::string>{"a*b"});
  // Building c moves the selection away from a*b, so the next build has to bring it back and not
  // merely leave it there.
  ASSERT_EQ(build({"c"}, Main), 1);
  EXPECT_EQ(build({"a", "b"}, Interaction), 1);
  EXPECT_EQ(selectedTerms(), std::vector<std::string>{"a*b"});
  EXPECT_EQ(terms().size(), 2u);
}

TEST_P(TermBuilder, RemovingTermsLowersTheCounts) {
  ASSERT_EQ(build({"a", "b", "c"}, TwoWay), 1);
  ASSERT_EQ(build({"d"}, Main), 1);
  // Terms are picked by text because d can stand at a different place in the two dialogs: 44 sorts
  // by order and puts it first.
  removeSelected({"d", "a*c"});
  EXPECT_EQ(terms(), (std::vector<std::string>{"a*b", "b*c"}));
  removeSelected(terms());
  EXPECT_TRUE(terms().empty());
  if (orders()) {
    // Positions are running totals, so 0 at order 5 means that orders 1 to 5 are all empty.
    EXPECT_EQ(TermOrderPosition(kOrders, 5, dialog), 0) << "every order count back to zero";
  }
  // Building again after a full removal starts from empty counts.
  ASSERT_EQ(build({"a", "b"}, Interaction), 1);
  EXPECT_EQ(terms(), std::vector<std::string>{"a*b"});
  EXPECT_TRUE(boxLog().empty());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, TermBuilder, ::testing::Values(43, 44));

using Hierarchy = TermBuilder;

// c and d are built after a*b but listed before it, because lower orders come first. d survives
// the last build since a*b*c does not contain it.
TEST_P(Hierarchy, TermsAreGroupedByOrder) {
  ASSERT_EQ(build({"a", "b"}, Interaction), 1);
  ASSERT_EQ(build({"c", "d"}, Main), 1);
  EXPECT_EQ(terms(), (std::vector<std::string>{"c", "d", "a*b"}));
  // Answer 0 is consent and 1 is refusal.
  queueAnswer(0);
  ASSERT_EQ(build({"a", "b", "c"}, Interaction), 1);
  EXPECT_EQ(terms(), (std::vector<std::string>{"d", "a*b*c"})) << "c and a*b lie in a*b*c: removed on consent";
  EXPECT_EQ(messages(), std::vector<int32_t>{2114});
}

TEST_P(Hierarchy, ContainmentRules) {
  struct Case {
    std::vector<std::string> first;
    std::vector<std::string> second;
    int32_t answer;
    std::vector<std::string> terms;
    std::vector<int32_t> messages;
  } cases[] = {
      {{"a", "b", "c"}, {"a", "b"}, 0, {"a*b*c"}, {2113}},           // contained: refused
      {{"a", "b"}, {"a", "b", "c"}, 0, {"a*b*c"}, {2114}},           // contains: removed on consent
      {{"a", "b"}, {"a", "b", "c"}, 1, {"a*b"}, {2114}},             // no consent: nothing built
      {{"a", "b"}, {"c", "d"}, 0, {"a*b", "c*d"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terms.back());
    DlgClearList(dialog, kTarget);
    DlgClearList(dialog, kOrders);
    clearBoxLog();
    ASSERT_EQ(build(c.first, Interaction), 1);
    // An answer is queued for every case, even those that ask nothing; the unused one is cleared
    // at the end of the loop so that it cannot reach the next case.
    queueAnswer(c.answer);
    // The result is not checked, because some cases are meant to build nothing; terms and messages
    // decide.
    build(c.second, Interaction);
    EXPECT_EQ(terms(), c.terms);
    EXPECT_EQ(messages(), c.messages);
    clearAnswers();
  }
}

// The alias gives these tests a suite name of their own, so they run with 44 only, while the
// TermBuilder tests run with both dialogs.
INSTANTIATE_TEST_SUITE_P(Dialog44, Hierarchy, ::testing::Values(44));

using Covariates = TermBuilder;

// With a, c and d selected, two-way terms would include c*d, a pair of covariates. On consent a*c
// and a*d are built and c*d is left out; the single interaction a*c*d has nothing to fall back on
// and is refused with 2166.
TEST_P(Covariates, CovariatePairsNeedConsentAndAreSkipped) {
  // Two of the source items are covariates (marked after the name, and listed in 190).
  for (const char* name : {"c", "d"}) {
    int32_t key = mirrorIndex(name);
    int32_t at = DlgListFind(*control(kSource).current().items, name);
    // The plain item goes before the marked one is added, so the variable stands in the source
    // list once. Both new items get variable data of their own for the same key.
    removeListItem(dialog, kSource, at);
    ASSERT_TRUE(addListItem(dialog, kSource, std::string(name) + resourceString(2147), newVariableData(key)));
    ASSERT_TRUE(addListItem(dialog, kCovariates, name, newVariableData(key)));
  }
  struct Case {
    std::vector<std::string> selected;
    Type type;
    int32_t answer;
    std::vector<std::string> terms;
    std::vector<int32_t> messages;
  } cases[] = {
      {{"a", "c(Covariate)", "d(Covariate)"}, TwoWay, 0, {"a*c", "a*d"}, {2167}},
      {{"a", "c(Covariate)", "d(Covariate)"}, TwoWay, 1, {}, {2167}},
      {{"a", "c(Covariate)", "d(Covariate)"}, Interaction, 0, {}, {2166}},
      {{"a", "b", "c(Covariate)"}, TwoWay, 0, {"a*b", "a*c", "b*c"}, {}},  // one covariate: no question
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected.back() + std::to_string(c.type) + std::to_string(c.answer));
    DlgClearList(dialog, kTarget);
    clearBoxLog();
    queueAnswer(c.answer);
    // Passing list 190 switches the covariate rule on; the other tests pass 0.
    build(c.selected, c.type, kCovariates);
    EXPECT_EQ(terms(), c.terms);
    EXPECT_EQ(messages(), c.messages);
    clearAnswers();
  }
}

INSTANTIATE_TEST_SUITE_P(Dialog43, Covariates, ::testing::Values(43));

// The limit applies to entries, subsets times k, not to subsets. 2 of 181 gives 16290 pairs, 32580
// entries, and is accepted; 2 of 182 gives 16471 pairs, 32942 entries, and is refused.
TEST(Combinations, TableLimitAndOverflow) {
  struct Case {
    int32_t k, n;
    size_t subsets;  // 0: refused with the message
    int32_t message;
  } cases[] = {
      {2, 181, 16290, 0}, {2, 182, 0, 2129}, {3, 41, 10660, 0}, {3, 42, 0, 2129},
      {4, 22, 7315, 0},   {4, 23, 0, 2129},  {5, 17, 6188, 0},  {5, 18, 0, 2129},
      {4, 500, 0, 2129},  {3, 2400, 0, 2129}, {5, 193, 0, 2129},  // counts that wrap in 32 bits
      {4, 3, 0, 2165},
  };
  for (const Case& c : cases) {
    clearBoxLog();
    std::vector<int16_t> t = CombAll(c.k, c.n);
    EXPECT_EQ(t.size(), c.subsets * static_cast<size_t>(c.k)) << c.k << " of " << c.n;
    if (c.message) {
      ASSERT_EQ(boxLog().size(), 1u);
      EXPECT_EQ(boxLog().front().number, c.message);
    } else {
      EXPECT_TRUE(boxLog().empty());
    }
  }
  // In signed 32 bits this count would turn into -1721936171 and slip under any positive limit, so
  // it has to be formed in 64 bits.
  EXPECT_EQ(Binomial(500, 4), 2573031125LL) << "beyond 32 bits";
  // Subsets lie flat in one vector, k zero-based positions each, so subset i starts at entry i *
  // k: here 0 1, then 0 2, up to 2 3.
  std::vector<int16_t> t = CombAll(2, 4);
  EXPECT_EQ(t, (std::vector<int16_t>{0, 1, 0, 2, 0, 3, 1, 2, 1, 3, 2, 3})) << "lexicographic order";
}

}  // namespace
