// The data pass of a split group: store selection and the case summaries it prints, which
// must read the same with and without EXTERNAL.
#include <gtest/gtest.h>

#include <string>

#include "cases_fixture.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "host/activefile.h"
#include "host/blocks.h"

namespace {

using namespace coxtest;
using cox::CXBLK;

class DataPassTest : public CoxCasesTest {
 protected:
  std::string listingOf(bool external) {
    TearDown();
    SetUp();
    loadCsv(dataPath("veteran.csv"), {"celltype"});
    ModelSpec m{"TIME", "STATUS", "TRT", {1.0}, {{"KARNO"}, {"CELLTYPE"}},
                {{"CELLTYPE", cox::tbl::kCtrIndicator, 1, {}}}};
    m.external = external;
    EXPECT_TRUE(prepare(m));
    const std::string before = listingText();
    return runDataPasses().substr(before.size());
  }
};

TEST_F(DataPassTest, SummariesAreTheSameWithAndWithoutExternal) {
  const std::string memory = listingOf(false);
  const std::string external = listingOf(true);
  EXPECT_FALSE(host::CMNGLB.errflag);
  EXPECT_NE(memory.find("137"), std::string::npos) << memory;  // cases read and available
  EXPECT_EQ(memory, external);
  // Per stratum of trt, R's table(veteran$trt, veteran$status): 64 deaths and 5 censored,
  // 64 and 4.
  EXPECT_NE(memory.find("64         5"), std::string::npos) << memory;
  EXPECT_NE(memory.find("64         4"), std::string::npos) << memory;
}

}  // namespace
