// The fit's sums run over fixed chunks of cases spread over worker threads: listings must not
// depend on the thread count, nor on whether the cases are kept in memory or on the scratch
// file. Enough cases for many chunks, some of them missing or unselected.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/parallel.h"

namespace lrcmd {
namespace {

using velktest::num;

class ThreadsTest : public CommandTest {
 protected:
  void TearDown() override {
    host::setWorkerThreads(0);
    CommandTest::TearDown();
  }
  // Y X1 X2 X3 G S: 20,000 cases, every 97th with X2 missing, G of three categories, S for
  // SELECT.
  void makeFile(int cases = 20000) {
    useVariables({numeric("Y"), numeric("X1"), numeric("X2"), numeric("X3"), numeric("G"), numeric("S")});
    std::mt19937_64 random(11);
    auto uniform = [&] { return static_cast<double>(random() >> 11) / 9007199254740992.0; };
    for (int i = 0; i < cases; ++i) {
      const double x1 = std::round(1000 * (uniform() - 0.5)) / 100;
      const double x2 = std::round(1000 * uniform()) / 1000;
      const double x3 = std::round(100 * uniform()) / 10;
      const double g = 1 + i % 3;
      const double eta = -0.4 + 0.3 * x1 - 1.2 * x2 + 0.05 * x3 + (g == 2 ? 0.5 : 0.0);
      const double y = uniform() < 1 / (1 + std::exp(-eta)) ? 1 : 0;
      const host::Cell8 cells[6] = {num(y),  num(x1), i % 97 == 0 ? num(host::CMNGLB.sysmis) : num(x2),
                                    num(x3), num(g),  num(i % 5)};
      host::activeFile().appendRow(cells);
    }
  }
  // The listing of one command run with `threads` worker threads.
  std::string listed(const std::string& command, int32_t threads) {
    host::setWorkerThreads(threads);
    const size_t before = listingText().size();
    runCommand(command);
    EXPECT_TRUE(messages().empty()) << command << ": " << ::testing::PrintToString(messages());
    // Page numbers run on from one command to the next: leave them out.
    return std::regex_replace(listingText().substr(before), std::regex("Page +[0-9]+"), "");
  }
  void expectSameListings(const std::vector<std::string>& commands,
                          const std::vector<int32_t>& threads, int32_t externalThreads);
};

// Each command's listing at 1 thread against its listings at the other thread counts and with
// the cases on the scratch file (at `externalThreads`).
void ThreadsTest::expectSameListings(const std::vector<std::string>& commands,
                                     const std::vector<int32_t>& threads,
                                     int32_t externalThreads) {
  for (const std::string& command : commands) {
    const std::string one = listed(command, 1);
    ASSERT_NE(one.find("Variables in the Equation"), std::string::npos) << command;
    for (const int32_t t : threads) EXPECT_EQ(listed(command, t), one) << command << ", " << t;
    EXPECT_EQ(listed(command + " /EXTERNAL", externalThreads), one) << command;
  }
}

TEST_F(ThreadsTest, ListingsAgreeWhateverTheThreadsAndTheStore) {
  makeFile();
  expectSameListings({"Y WITH X1 X2 X3", "Y WITH X1 X2 X3 /METHOD FSTEP(LR) /PRINT ALL",
                      "Y WITH X1 X2 X3 G /CATEGORICAL G /METHOD BSTEP(COND) /SELECT S NE 0"},
                     {3, 8}, 4);
}

// The case passes before the fit read a group in fixed pieces of 65,536 cases on the worker
// threads: a group of several pieces lists the same at any thread count and as it does when
// its cases are read one by one from the scratch file.
TEST_F(ThreadsTest, GroupsOfManyPiecesAgreeWhateverTheThreads) {
  makeFile(140000);
  expectSameListings(
      {"Y WITH X1 X2 X3 /PRINT ALL", "Y WITH X1 X2 X3 G /CATEGORICAL G /SELECT S NE 0"}, {5}, 8);
}

}  // namespace
}  // namespace lrcmd
