// The support routines both logistic sides share: the probability's overflow guards, integer
// arrays that grow, term search, model releases of free numbers, the group symbols and the
// final-status messages.
#include <gtest/gtest.h>

#include <cmath>

#include "command_fixture.h"
#include "coxreg/shared/grow_arrays.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/lists.h"
#include "host/pool.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_command.h"
#include "logistic/command/lr_support.h"
#include "logistic/estimation/lr_models.h"

namespace lrcmd {
namespace {

// Checks the shared logistic support routines at their edges against expected values written out
// in the tests. The probability and status checks call their routine directly, while the fixture
// tests first run a command or install variables, since those routines work on the global blocks
// and the work area. Several outputs are preset to markers such as -1, 123 or '?', so a result
// that is not written shows up.
struct ProbabilityCase {
  double eta, y;
  double p, q, loglik;
};

// At eta -709 p is exactly 0, yet the log likelihood for y 1 is eta itself and not log(0); at 708
// with y 0 it is -708. Between the guards p is 1 / (exp(-eta) + 1), so eta 0 gives 0.5.
TEST(Probability, GuardsAndBranches) {
  const double lnHalf = std::log(0.5);
  const ProbabilityCase cases[] = {
      {-709, 1, 0, 1, -709}, {-709, 0, 0, 1, 0},       {708, 1, 1, 0, 0},
      {708, 0, 1, 0, -708},  {0, 1, 0.5, 0.5, lnHalf}, {0, 0, 0.5, 0.5, lnHalf},
      {-40, 1, 1.0 / (std::exp(40.0) + 1.0), 1.0 - 1.0 / (std::exp(40.0) + 1.0), -40},
      {2, 1, 1.0 / (std::exp(-2.0) + 1.0), 1.0 - 1.0 / (std::exp(-2.0) + 1.0),
       std::log(1.0 / (std::exp(-2.0) + 1.0))}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "eta " << c.eta << " y " << c.y);
    double p = -1, q = -1, loglik = 123;
    lgr::LrProbability(c.eta, c.y, true, p, q, loglik);
    EXPECT_DOUBLE_EQ(p, c.p);
    EXPECT_DOUBLE_EQ(q, c.q);
    EXPECT_DOUBLE_EQ(loglik, c.loglik);
    loglik = 123;
    lgr::LrProbability(c.eta, c.y, false, p, q, loglik);
    EXPECT_EQ(loglik, 123);  // not touched without wantlog
  }
}

class SupportTest : public CommandTest {};

TEST_F(SupportTest, GrowIntegerArrayFromNothing) {
  run("Y WITH A");
  // Handle 0 with size 0 stands for an array not yet allocated; the call has to set both.
  int32_t handle = 0, size = 0, error = 0;
  velkreg::GrowIntegerArray(handle, size, 30, lgr::kLevelCommand, wa(), error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(size, 30);
  for (int32_t k = 0; k < 30; ++k) EXPECT_EQ(wa().i32(host::Idx4{handle + k}), 0);
}

TEST_F(SupportTest, TermWithVariable) {
  run("Y WITH A B BY C X1");
  const int32_t first = [] {
    host::LSTRES(lgr::LROPT.blocks);
    return host::LSTNXT(lgr::LROPT.blocks);
  }();
  const int32_t list = wa().i32(host::Idx4{first + lgr::tbl::kBlkList - 1});
  // The terms are A, B BY C and X1, so C is found inside the interaction, as term 2. The last
  // argument bounds the search: X1 is term 3 but gives 0 when two terms are searched.
  EXPECT_EQ(lgr::LrTermWithVariable(wa(), host::DICSCH("C"), list, 3), 2);
  EXPECT_EQ(lgr::LrTermWithVariable(wa(), host::DICSCH("X1"), list, 3), 3);
  EXPECT_EQ(lgr::LrTermWithVariable(wa(), host::DICSCH("X1"), list, 2), 0);
  EXPECT_EQ(lgr::LrTermWithVariable(wa(), host::DICSCH("A"), list, 0), 0);
}

TEST_F(SupportTest, FreeingAFreeModelNumberChangesNothing) {
  run("Y WITH A");
  host::SPLGTB(wa(), lgr::kLevelCommand, lgr::LRMOD.models, 4, 4, 4);
  // Number 3 lies past these 2 models, and livemodels starts at 1 so that a wrong decrement would
  // show as 0.
  lgr::LRMOD.nmodels = 2;
  lgr::LRMOD.livemodels = 1;
  lgr::LrFreeModelRecord(1, wa());  // its handle is 0: free
  lgr::LrFreeModelRecord(3, wa());  // beyond the table
  EXPECT_EQ(lgr::LRMOD.livemodels, 1);
  lgr::LrModelState cleared{};
  lgr::LRMOD = cleared;
}

struct SymbolCase {
  const char* name;
  host::Variable var;
  double values[2];
  const char* symbols;
};

class GroupSymbols : public SupportTest, public ::testing::WithParamInterface<SymbolCase> {};

host::Variable labelled(const char* name, std::initializer_list<std::pair<double, const char*>> labels) {
  host::Variable v = velktest::numeric(name);
  for (const auto& [value, text] : labels) {
    host::LabelKey key;
    key.cell.d = value;
    v.valueLabels[key] = text;
  }
  return v;
}

TEST_P(GroupSymbols, ChooseTwoCharacters) {
  const SymbolCase& c = GetParam();
  useVariables({c.var});
  char text[2] = {'?', '?'};
  int32_t status = -1;
  const double values[2] = {c.values[0], c.values[1]};
  lgr::LrGroupSymbols(1, values, wa(), text, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(text, 2), c.symbols);
}

// Differing label initials win over digits: 1 and 2 labelled Yes and No give YN. No and None share
// an initial, so the result is 12. Without labels 0 and 1 stand for themselves, while 10 and 20 do
// not fit one character and become 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupSymbols,
    ::testing::Values(SymbolCase{"Digits", velktest::numeric("Y"), {0, 1}, "01"},
                      SymbolCase{"Labels", labelled("Y", {{1, "Yes"}, {2, "No"}}), {1, 2}, "YN"},
                      SymbolCase{"LabelsSameInitial", labelled("Y", {{1, "No"}, {2, "None"}}),
                                 {1, 2}, "12"},
                      SymbolCase{"NotDigits", velktest::numeric("Y"), {10, 20}, "12"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SupportTest, GroupSymbolsOfStrings) {
  useVariables({velktest::string8("S", 8)});
  double values[2];
  // A string value travels in the 8 bytes of a double, padded with blanks, so its bytes are copied
  // without numeric conversion.
  std::memcpy(&values[0], "alpha   ", 8);
  std::memcpy(&values[1], "beta    ", 8);
  char text[2] = {'?', '?'};
  int32_t status = -1;
  lgr::LrGroupSymbols(1, values, wa(), text, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(text, 2), "ab");
  lgr::LrGroupSymbols(2, values, wa(), text, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(std::string(text, 2), "ab");  // left as it was
}

TEST(FinalStatus, MessageOfEveryCode) {
  lgr::LROPT.external = false;
  EXPECT_EQ(lgr::LrStatusMessage(1), 18701);
  lgr::LROPT.external = true;
  EXPECT_EQ(lgr::LrStatusMessage(1), 18700);
  lgr::LROPT.external = false;
  for (int32_t code : {-1, 0, 2, 3, 21, 30, 33}) EXPECT_EQ(lgr::LrStatusMessage(code), 0) << code;
  // Codes 4 to 20 map one to one onto 18702 to 18718; their neighbours 3 and 21 give 0.
  for (int32_t code = 4; code <= 20; ++code) EXPECT_EQ(lgr::LrStatusMessage(code), 18698 + code);
}

}  // namespace
}  // namespace lrcmd
