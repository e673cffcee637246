// The sort of a split group's records and the clearing of its tables run on worker threads:
// KM's listing must be the same, byte for byte, whatever the number of threads. Enough cases
// for several chunks of the sort, with ties of time, strata, a lost status and missing times.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/parallel.h"
#include "km_support.h"
#include "test_files.h"

namespace {

class KmThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = velktest::makeTestFolder("velk-km-threads");
    const std::filesystem::path csv = folder / "cases.csv";
    std::ofstream out(csv);
    out << "t,s,g,k\n";
    std::mt19937_64 random(3);
    for (int i = 0; i < 400000; ++i) {
      const int g = 1 + int(random() % 4), k = 1 + int(random() % 2);
      const uint64_t r = random() % 1000;
      out << (r == 0 ? std::string() : std::to_string(int(random() % 3000) / 10.0)) << ','
          << (r < 600 ? 1 : r < 950 ? 0 : 2) << ',' << g << ',' << k << '\n';
    }
    out.close();
    kmtest::runHost("LOAD CSV FILE = '" + csv.string() + "'.");
    // Page breaks would fall at other lines as the page count runs on from run to run.
    kmtest::runHost("SETTING LENGTH = OFF.");
  }
  void TearDown() override {
    host::setWorkerThreads(0);
    kmtest::runHost("SETTING LENGTH = 59.");
    std::filesystem::remove_all(folder);
  }
  std::vector<std::string> listed(const std::string& command, int32_t threads) {
    host::setWorkerThreads(threads);
    kmtest::runKm(command);
    EXPECT_TRUE(kmtest::lastNotes().empty());
    return kmtest::lastListing();
  }
  std::filesystem::path folder;
};

TEST_F(KmThreads, ListingsAgreeAtOneThreeAndEightThreads) {
  const std::string commands[] = {
      "KM t BY g /STATUS = s(1) LOST(2) /PRINT MEAN /PERCENTILES\n"
      "  /TEST LOGRANK BRESLOW TARONE /COMPARE PAIRWISE POOLED",
      "KM t BY g /STRATA = k /STATUS = s(1) /PRINT NONE /TEST LOGRANK BRESLOW TARONE\n"
      "  /COMPARE OVERALL STRATA /TREND",
  };
  for (const std::string& command : commands) {
    const std::vector<std::string> one = listed(command, 1);
    ASSERT_GT(one.size(), 20u) << command;
    EXPECT_EQ(listed(command, 3), one) << command;
    EXPECT_EQ(listed(command, 8), one) << command;
  }
}

}  // namespace
