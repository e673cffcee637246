// What STATUS, SAVE and PATTERN store, and the time-dependent (T_) rules of the parser and
// its checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "host/blocks.h"
#include "host/lists.h"
#include "parser_fixture.h"

namespace coxtest {
namespace {

using cox::CXBLK;
namespace tbl = cox::tbl;
using Ranges = std::vector<std::pair<double, double>>;

using CoxStatus = CoxParserTest;

// Ranges are stored as low and high pairs in the order written, events first and LOST ranges after
// them. A single value becomes a pair of equal ends, so 5 is stored as 5,5. STNEVENT counts the
// event ranges and STNRANGE the whole list, which is how the two kinds are told apart: EVENT(1)
// LOST(2) gives 1 and 2.
TEST_F(CoxStatus, ValuesAndRanges) {
  parse("TIME WITH AGE /STATUS=STATUS(1 THRU 3, 5)");
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{});
  EXPECT_EQ(statusRanges(), (Ranges{{1, 3}, {5, 5}}));
  EXPECT_EQ(CXBLK.stnevent, 2);
  parse("TIME WITH AGE /STATUS=STATUS EVENT(1) LOST(2)");
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{});
  EXPECT_EQ(statusRanges(), (Ranges{{1, 1}, {2, 2}}));
  EXPECT_EQ(CXBLK.stnevent, 1);
  EXPECT_EQ(CXBLK.stnrange, 2);
  // TO is accepted in place of THRU, and values may be separated by a blank as well as by a comma.
  parse("TIME WITH AGE /STATUS=STATUS(-1 TO 0) LOST(2 THRU 4 7)");
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{});
  EXPECT_EQ(statusRanges(), (Ranges{{-1, 0}, {2, 4}, {7, 7}}));
  EXPECT_EQ(CXBLK.stnevent, 1);
}

// Each count is parsed as a fresh list of single values, and the whole list is compared, so a pair
// lost or damaged while the array is enlarged fails the test.
TEST_F(CoxStatus, RangeArrayGrowsByHalf) {
  for (int count : {17, 25, 40}) {
    std::string values;
    Ranges expected;
    for (int k = 1; k <= count; ++k) {
      values += std::to_string(k) + " ";
      expected.emplace_back(k, k);
    }
    parse("TIME WITH AGE /STATUS=STATUS(" + values + ")");
    EXPECT_EQ(messageNumbers(), std::vector<int32_t>{}) << count;
    EXPECT_EQ(statusRanges(), expected) << count;
  }
}

// String values take one eight-character cell each: 'died' is padded with blanks, and 'censored!'
// loses its ninth character.
TEST_F(CoxStatus, StringValuesKeepEightCharacters) {
  parse("TIME WITH AGE /STATUS=CITY('died' THRU 'gone') LOST('censored!')");
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{});
  ASSERT_EQ(CXBLK.stnrange, 2);
  auto text = [&](int32_t k) {
    // The length is given explicitly because a full cell such as "censored" has no room for a
    // terminator.
    return std::string(wa().cell(host::Idx8{CXBLK.strange + k}).c, 8);
  };
  EXPECT_EQ(text(0), "died    ");
  EXPECT_EQ(text(1), "gone    ");
  // The event range fills cells 0 and 1, so cell 2 is the low end of the LOST range.
  EXPECT_EQ(text(2), "censored");
  EXPECT_EQ(CXBLK.stnevent, 1);
}

using CoxSave = CoxParserTest;

// k counts from 1. Roots are blank-filled to a fixed length, so the expected texts carry their
// trailing blanks.
std::string root(int32_t k) { return std::string(CXBLK.saveroot[k - 1], cox::kSaveRootLength); }

TEST_F(CoxSave, RequestsWithDefaultAndGivenRoots) {
  parse("TIME WITH AGE /STATUS=STATUS(1) /SAVE=SURVIVAL HAZ XBETA(xb) PRESID SE");
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{});
  // The arrays below are read up to five entries, so a wrong count has to stop the test here.
  ASSERT_EQ(CXBLK.nsave, 5);
  EXPECT_EQ(std::vector<int32_t>(CXBLK.savetype, CXBLK.savetype + 5),
            (std::vector<int32_t>{1, 3, 7, 6, 2}));
  EXPECT_EQ(root(1), "SUR      ");
  EXPECT_EQ(root(2), "HAZ      ");  // the keyword as written
  EXPECT_EQ(root(3), "XB       ");
  EXPECT_EQ(root(4), "PR       ");
  EXPECT_EQ(root(5), "SE       ");
  // The flag is true where the root came from the keyword and false where the command gave one,
  // here only XBETA(xb), whose root is also turned into capitals.
  EXPECT_EQ(std::vector<bool>(CXBLK.saveflag, CXBLK.saveflag + 5),
            (std::vector<bool>{true, true, false, true, true}));
  EXPECT_TRUE(CXBLK.wantsurv);
  EXPECT_TRUE(CXBLK.wantse);
  // The terms of the sum follow the request order. PRESID alone accounts for 500, although the
  // model has a single covariate; the other four requests add one each, 504 in all.
  EXPECT_EQ(host::CMNGLB.newvarmax, 1 + 1 + 1 + 500 + 1);
}

// AGE already exists in the file, yet it is accepted as a root for both keywords, and the same
// root may be used twice.
TEST_F(CoxSave, PresidAndDfbetaRootsMayNameVariables) {
  parse("TIME WITH AGE /STATUS=STATUS(1) /SAVE=PRESID(AGE) DFBETA(AGE)");
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{});
  EXPECT_EQ(root(1), "AGE      ");
  EXPECT_EQ(root(2), "AGE      ");
}

TEST_F(CoxSave, DroppedKeywordTakesItsRootWithIt) {
  // RESIDUAL is dropped; its root must not rename the HAZARD variables.
  parse("TIME WITH AGE /STATUS=STATUS(1) /SAVE=HAZARD RESIDUAL(RES) XBETA");
  EXPECT_EQ(messageNumbers(), (std::vector<int32_t>{18931}));
  // The dropped keyword is reported without raising the error flag, so the remaining requests stay
  // in force and XBETA moves up to the second slot.
  EXPECT_FALSE(errorFlag());
  ASSERT_EQ(CXBLK.nsave, 2);
  EXPECT_EQ(root(1), "HAZ      ");
  EXPECT_TRUE(CXBLK.saveflag[0]);
  EXPECT_EQ(CXBLK.savetype[1], cox::kSaveXbeta);
}

using CoxPattern = CoxParserTest;

TEST_F(CoxPattern, ElementsAreRewrittenToTermNumbers) {
  parse("TIME WITH AGE DOSE SEX /STATUS=STATUS(1) /PATTERN=DOSE(2) AGE(1.5) BY SEX"
        " /PATTERN SEX('f') /PATTERN BY SEX");
  EXPECT_EQ(messageNumbers(), std::vector<int32_t>{});
  EXPECT_EQ(CXBLK.patx, 3);
  // The list is read through its own cursor, so LSTRES has to come before the first LSTNXT, and
  // the length limits the number of reads.
  const std::vector<int32_t> elements = [] {
    std::vector<int32_t> v;
    const int32_t n = host::LSTLEN(CXBLK.ptllst);
    host::LSTRES(CXBLK.ptllst);
    for (int32_t k = 0; k < n; ++k) v.push_back(host::LSTNXT(CXBLK.ptllst));
    return v;
  }();
  ASSERT_EQ(elements.size(), 3u);
  // Cell k of an element counts from 1, like the kPat constants: k = 1 is the element's own index.
  auto c = [&](int32_t e, int32_t k) { return wa().i32(host::Idx4{e + k - 1}); };
  // Terms: AGE 1, DOSE 2, SEX 3.
  const int32_t e1 = elements[0];
  EXPECT_EQ(c(e1, tbl::kPatCount), 2);
  EXPECT_EQ(c(e1, tbl::kPatBy), 3);
  // Variables keep the order written, DOSE then AGE, not the order of the terms. The values below
  // run in the same order, so 2.0 belongs to DOSE and 1.5 to AGE.
  EXPECT_EQ(c(e1, tbl::kPatFirstVar), 2);
  EXPECT_EQ(c(e1, tbl::kPatFirstVar + 1), 1);
  // The values cell holds an index into the eight-byte cells, whereas the element itself is
  // addressed in four-byte cells.
  EXPECT_DOUBLE_EQ(wa().f64(host::Idx8{c(e1, tbl::kPatValues)}), 2.0);
  EXPECT_DOUBLE_EQ(wa().f64(host::Idx8{c(e1, tbl::kPatValues) + 1}), 1.5);
  const int32_t e2 = elements[1];
  EXPECT_EQ(c(e2, tbl::kPatCount), 1);
  EXPECT_EQ(c(e2, tbl::kPatBy), 0);
  EXPECT_EQ(std::string(wa().cell(host::Idx8{c(e2, tbl::kPatValues)}).c, 8), "f       ");
  // A pattern with BY alone has no values, which shows as a count and a values index of zero.
  const int32_t e3 = elements[2];
  EXPECT_EQ(c(e3, tbl::kPatCount), 0);
  EXPECT_EQ(c(e3, tbl::kPatBy), 3);
  EXPECT_EQ(c(e3, tbl::kPatValues), 0);
}

// AGE has no value in parentheses. Both the count and the list handle must stay zero, so later
// steps see no pattern at all.
TEST_F(CoxPattern, FaultyPatternStoresNothing) {
  parse("TIME WITH AGE /STATUS=STATUS(1) /PATTERN=AGE");
  EXPECT_EQ(CXBLK.patx, 0);
  EXPECT_EQ(CXBLK.ptllst, 0);
}

// ---- Time-dependent covariates: a file with T_ ----

class CoxTimeDependent : public CoxParserTest {
 protected:
  // The base set-up comes first because it installs the standard variables, which would otherwise
  // replace these. The order matters: T_ is variable 6, and what follows it counts as
  // time-dependent.
  void SetUp() override {
    CoxParserTest::SetUp();
    // TDX and LATE stand after T_: the T_ program computes them.
    useVariables({numeric("TIME"), numeric("STATUS"), numeric("STRAT"),
                  numeric("AGE"), string8("SEX", 1), numeric("T_"), numeric("TDX"),
                  numeric("LATE")});
  }
};

struct TdCase {
  const char* name;
  std::string text;
  std::vector<std::pair<int32_t, int32_t>> messages;  // number, severity
};
// Lets the test framework print a failing case by its name.
std::ostream& operator<<(std::ostream& os, const TdCase& c) { return os << c.name; }

class CoxTimeDependentMessages : public CoxTimeDependent,
                                 public ::testing::WithParamInterface<TdCase> {};

// The complete list is compared in order, so an additional or repeated message fails too.
// PlotWarnsOnce relies on this: three plot keywords must give one message.
TEST_P(CoxTimeDependentMessages, Reported) {
  parse(GetParam().text);
  std::vector<std::pair<int32_t, int32_t>> got;
  for (const auto& m : messages()) got.emplace_back(m.number, m.severity);
  EXPECT_EQ(got, GetParam().messages);
}

// A variable after T_ gets a different number for each role (time, status, strata), while T_
// itself gets 18942 in all three. In TInRange, AGE TO TDX spans variables 4 to 7 and so takes in
// T_ at 6 without naming it.
INSTANTIATE_TEST_SUITE_P(
    CoxTimeDependentRules, CoxTimeDependentMessages,
    ::testing::Values(
        TdCase{"External", "TIME WITH AGE TDX /STATUS=STATUS(1) /EXTERNAL", {{18918, 3}}},
        TdCase{"Pattern", "TIME WITH AGE TDX /STATUS=STATUS(1) /PATTERN AGE(1) BY SEX",
               {{18935, 2}}},
        TdCase{"PlotWarnsOnce", "TIME WITH AGE TDX /STATUS=STATUS(1) /PLOT SURVIVAL HAZARD NONE",
               {{18937, 2}}},
        TdCase{"Baseline", "TIME WITH AGE TDX /STATUS=STATUS(1) /PRINT BASELINE", {{18940, 2}}},
        TdCase{"StatusAfterT", "TIME WITH AGE TDX /STATUS=LATE(1)", {{18926, 3}}},
        TdCase{"StrataAfterT", "TIME WITH AGE TDX /STATUS=STATUS(1) /STRATA=LATE", {{18925, 3}}},
        TdCase{"TimeAfterT", "LATE WITH AGE TDX /STATUS=STATUS(1)", {{18901, 3}}},
        // T_ holds the time only while the time program runs.
        TdCase{"TIsTime", "T_ WITH AGE TDX /STATUS=STATUS(1)", {{18942, 3}}},
        TdCase{"TIsStatus", "TIME WITH AGE TDX /STATUS=T_(1)", {{18942, 3}}},
        TdCase{"TIsStrata", "TIME WITH AGE TDX /STATUS=STATUS(1) /STRATA=T_", {{18942, 3}}},
        TdCase{"TNamed", "TIME WITH AGE T_ /STATUS=STATUS(1)", {{18915, 3}}},
        TdCase{"TInRange", "TIME WITH AGE TO TDX /STATUS=STATUS(1)", {{18916, 3}}},
        TdCase{"NothingAfterT", "TIME WITH AGE /STATUS=STATUS(1)", {{18921, 2}}},
        TdCase{"SaveWithoutDfbeta", "TIME WITH TDX /STATUS=STATUS(1) /SAVE SURVIVAL",
               {{18922, 2}}},
        TdCase{"SaveDfbetaAndOthers", "TIME WITH TDX /STATUS=STATUS(1) /SAVE SURVIVAL DFBETA(DF)",
               {{18923, 2}}}),
    [](const ::testing::TestParamInfo<TdCase>& info) { return std::string(info.param.name); });

TEST_F(CoxTimeDependent, OptionsTheModeCannotUseAreDropped) {
  parse("TIME WITH AGE TDX /STATUS=STATUS(1) /PLOT ALL /PRINT ALL /SAVE SURVIVAL DFBETA(DF)");
  // TVAR is the position of T_ in the dictionary, and a nonzero value marks the time-dependent
  // mode.
  EXPECT_EQ(CXBLK.tvar, 6);
  EXPECT_FALSE(CXBLK.plotflag[0] || CXBLK.plotflag[1] || CXBLK.plotflag[2]);
  EXPECT_FALSE(CXBLK.prtbase);
  // SURVIVAL is dropped, so DFBETA moves to the first slot and brings its own root with it.
  ASSERT_EQ(CXBLK.nsave, 1);
  EXPECT_EQ(CXBLK.savetype[0], cox::kSaveDfbeta);
  EXPECT_EQ(root(1), "DF       ");
  EXPECT_FALSE(CXBLK.saveflag[0]);
  // AGE is tested before the T_ program runs, TDX after it.
  EXPECT_EQ(missingList(), (std::vector<std::string>{"TIME", "TIME", "STATUS", "AGE", "TDX"}));
  // NMISSX counts the entries at the head of the list that precede TDX. It counts entries, not
  // variables: TIME stands there twice.
  EXPECT_EQ(CXBLK.nmissx, 4);
}

// T_ is in the file, but no covariate stands after it, so TVAR returns to zero and the
// missing-value list is no longer split.
TEST_F(CoxTimeDependent, WithoutLaterCovariatesTheModeIsDropped) {
  parse("TIME WITH AGE /STATUS=STATUS(1) /PLOT SURVIVAL");
  EXPECT_EQ(CXBLK.tvar, 0);
  EXPECT_EQ(CXBLK.nmissx, CXBLK.nmiss);
}

}  // namespace
}  // namespace coxtest
