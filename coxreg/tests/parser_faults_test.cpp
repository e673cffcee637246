// The parser when memory or the token stream cannot be had: a clean stop with the message of
// the failing step, at every allocation of a command that uses every table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "coxreg/command/cox_block.h"
#include "host/errors.h"
#include "host/session.h"
#include "host/tokens.h"
#include "host/workarea.h"
#include "parser_fixture.h"

namespace coxtest {
namespace {

using cox::CXBLK;

using CoxParserFaults = CoxParserTest;

const char* kRichCommand =
    "TIME WITH AGE SEX GROUP BY DOSE X1 TO X4 /STATUS=STATUS(1 THRU 3) LOST(4)"
    " /CATEGORICAL=GROUP /CONTRAST(GROUP)=SPECIAL(1 0 0 1) /CONTRAST(DOSE)=POLYNOMIAL(1 2 3)"
    " /ENTER AGE /FSTEP(LR) X1 X2 /BSTEP ALL /STRATA=CITY /PATTERN=AGE(40) BY SEX"
    " /SAVE=SURVIVAL XBETA(XB) /CRITERIA=PIN(.1) /PRINT=ALL /PLOT=SURVIVAL";

TEST_F(CoxParserFaults, RichCommandParsesWithoutFaults) {
  parse(kRichCommand, /*norun=*/true);
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{});
  EXPECT_EQ(CXBLK.ncatv, 3);  // SEX, GROUP, DOSE
  EXPECT_EQ(CXBLK.nblock, 3);
}

TEST_F(CoxParserFaults, EveryRefusedAllocationStopsCleanly) {
  // The memory messages of the parser and its checks (656: the host's list reader).
  const std::set<int32_t> memoryMessages = {18502, 18818, 18821, 18822, 18823, 18824, 18825,
                                            18826, 18827, 18828, 18829, 656};
  int32_t refusedRuns = 0;
  for (int32_t n = 1; n <= 400; ++n) {
    host::test::failRequest(n);
    parse(kRichCommand, /*norun=*/true);
    host::test::clearAllocationFaults();
    if (!errorFlag()) break;  // past the last allocation of the command
    ++refusedRuns;
    bool memoryMessage = false;
    for (const auto& m : messages()) {
      if (m.severity == 3) {
        EXPECT_TRUE(memoryMessages.count(m.number)) << "request " << n << ": " << m;
      }
      memoryMessage = memoryMessage || memoryMessages.count(m.number) > 0;
    }
    EXPECT_TRUE(memoryMessage) << "request " << n;
    endParse();
  }
  EXPECT_GT(refusedRuns, 10);
  EXPECT_LT(refusedRuns, 400);
}

TEST_F(CoxParserFaults, TokenStreamRefused) {
  host::test::failNextStreamOpen();
  parse("TIME WITH AGE /STATUS=STATUS(1)");
  EXPECT_EQ(messages(), (std::vector<LoggedMessage>{{18502, 1, 3, ""}}));
  EXPECT_EQ(CXBLK.timevar, 0);
}

}  // namespace
}  // namespace coxtest
