// KM's command syntax, its messages and the paths through its data passes, on small data sets
// whose figures are worked by hand in the comments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/charts.h"
#include "host/errors.h"
#include "km_support.h"
#include "options.h"

namespace {

using km::test::Figure;

// t time, s status (1 event, 0 censored, 2 lost, 9 user-missing), g factor, h second numeric,
// st short string, ls long string (12 characters), w weight.
const char* kSmall =
    "INLINE /STRINGS = st ls.\n"
    "t,s,g,h,st,ls,w\n"
    "2,1,1,1,a,abcdefghijkl,1\n"
    "2,1,1,1,a,abcdefghijkl,1\n"
    "2,0,1,2,b,abcdefghijkl,1\n"
    "5,1,1,2,b,abcdefghijkl,1\n"
    "3,1,2,1,a,mnopqrstuvwx,1\n"
    "4,0,2,1,b,mnopqrstuvwx,1\n"
    "6,1,2,2,a,mnopqrstuvwx,1\n"
    "7,2,2,2,b,mnopqrstuvwx,1\n"
    "END INLINE.\n"
    "USERMISSING s = 9.\n";

class KmBehaviour : public ::testing::Test {
 protected:
  void SetUp() override { kmtest::runHost(kSmall); }
  std::vector<Figure> run(const std::string& text) {
    auto f = kmtest::runKm(text);
    EXPECT_TRUE(kmtest::lastNotes().empty()) << text << ": " << kmtest::lastNotes().front();
    return f;
  }
  static bool listed(const std::string& text) {
    for (const auto& l : kmtest::lastListing())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

struct MessageCase {
  const char* command;
  std::vector<int32_t> expected;  // every one must be reported
  bool stops;                     // an error stops the command (no figures)
};

// One table of syntax cases: the messages each command must give.
TEST_F(KmBehaviour, SyntaxMessages) {
  const std::vector<MessageCase> cases = {
      {"KM t BY g /STATUS=s(1) /TEST=BRESLOW", {}, false},
      {"K-M t BY g /STATUS=s(1)", {}, false},
      {"KM t /STATUS=s(1) /COMPARE", {20086}, false},
      {"KM t /STATUS=s(1) /COMPARE /TEST", {20086, 20085}, false},
      {"KM t BY g /STATUS=s(1) /COMPARE PAIRWISE OVERALL", {20033}, false},
      {"KM t BY g /STATUS=s(1) /COMPARE POOLED STRATA", {20034, 20046}, false},
      {"KM t BY g /STATUS=s(1) /COMPARE STRATA", {20046}, false},
      {"KM t BY g /STATUS=s(1) /COMPARE OVERALL OVERALL POOLED", {20031}, false},
      {"KM t BY g /STATUS=s(1) /COMPARE NONSENSE", {20041}, false},
      {"KM t /STATUS=s(1) /PERCENTILES (50", {20066}, false},
      {"KM t /STATUS=s(1) /PERCENTILES 50)", {20069}, false},
      {"KM t /STATUS=s(1) /PERCENTILES (50 120 x) junk", {20067, 20065, 20070}, false},
      {"KM t /STATUS=s(1) /PERCENTILES /PERCENTILES", {20027}, false},
      {"KM t /STATUS=s(1) /PRINT NONE TABLE", {20032}, false},
      {"KM t /STATUS=s(1) /PRINT TABLE NONE /PRINT XYZ", {20032, 20044, 20042}, false},
      {"KM t BY g /STATUS=s(1) /TREND (1 2", {20099}, false},
      {"KM t BY g /STATUS=s(1) /TREND 1 2", {20040}, false},
      {"KM t BY g /STATUS=s(1) /TREND () /TREND", {20097, 20100, 20030}, false},
      {"KM t BY g /STATUS=s(1) /TEST LOGRANK LOGRANK WHAT /TEST", {20039, 20045, 20022}, false},
      {"KM t /STATUS=s(1) /PLOT SURVIVAL SURVIVAL ALL XX /PLOT", {20038, 20048, 20028}, false},
      {"KM t /STATUS=s(1) /SAVE", {20036}, false},
      {"KM t /STATUS=s(1) /SAVE SURVIVAL SURVIVAL XX", {20035, 20043}, false},
      {"KM t /STATUS=s(1) /SAVE SURVIVAL(t)", {20060}, false},
      {"KM t /STATUS=s(1) /SAVE SURVIVAL(1abc)", {20059}, false},
      {"KM t /STATUS=s(1) /SAVE SURVIVAL(NEWNAME", {20050}, false},
      {"KM t /STATUS=s(1) /SAVE SURVIVAL /SAVE HAZARD", {20025}, false},
      {"KM t /STATUS=s(1) /ID=nosuch", {20018}, false},
      {"KM t /STATUS=s(1) /ID=(", {20017}, false},
      {"KM t /STATUS=s(1) /ID", {20019}, false},
      {"KM t /STATUS=s(1) /ID=h g /ID=h", {20020, 20026}, false},
      {"KM t BY g /STATUS=s(1) /STRATA=h /STRATA=h", {20029}, false},
      {"KM t /STATUS=s 1", {20054, 20051}, false},
      {"KM t /STATUS=s(1) /STATUS=s(1)", {20023}, false},
      {"KM t /STATUS=s(1) 2", {20049}, false},
      {"KM t /STATUS=s(1) LOST()", {20090}, false},
      {"KM t BY st /STATUS=st('a' THRU 'b')", {20092, 20013}, true},
      {"KM t /STATUS=st(1)", {20093, 20013}, true},
      {"KM t /STATUS=s('a')", {20094, 20013}, true},
      {"KM t /STATUS=s(5 THRU 1)", {20095, 20013}, true},
      {"KM t /STATUS=s(1) LOST(1)", {20091}, true},
      {"KM t /STATUS=s(2 THRU 4) LOST(4 THRU 6)", {20091}, true},
      {"KM t /STATUS=s(1 THRU 3) LOST(2)", {20091}, true},
      {"KM t /STATUS=s", {20063, 20013}, true},
      {"KM t /STATUS", {20064}, true},
      {"KM t /STATUS=nosuch(1)", {20062, 20064}, true},
      {"KM t /STATUS=(1)", {20024, 20064}, true},
      {"KM t /STATUS=ls(1)", {20104}, true},
      {"KM t /STATUS=s EVENT", {20013}, true},
      {"KM /STATUS=s(1)", {20008}, true},
      {"KM st /STATUS=s(1)", {20006}, true},
      {"KM t h /STATUS=s(1)", {20003}, false},
      {"KM t /STATUS=s(1) /h", {20011}, true},
      {"KM t /STATUS=s(1) /NOTHING", {20010}, true},
      {"KM t", {20013}, true},
      {"KM t BY t /STATUS=s(1)", {20120}, true},
      {"KM t BY g /STRATA=g /STATUS=s(1)", {20120}, true},
      {"KM t BY g(1 3) /STATUS=s(1)", {20014}, true},
      {"KM t BY /STATUS=s(1)", {20015}, true},
      {"KM t BY nosuch /STATUS=s(1)", {20009}, false},
      {"KM t BY ( /STATUS=s(1)", {20004}, false},
      {"KM t BY ls /STATUS=s(1)", {20104}, true},
      {"KM t /STRATA=ls /STATUS=s(1)", {20104}, true},
      {"KM t /STRATA /STATUS=s(1)", {20057}, true},
      {"KM t /STRATA=( /STATUS=s(1)", {20055}, true},
      {"KM t /STRATA=nosuch /STATUS=s(1)", {20056}, true},
      {"KM t /STRATA=h g /STATUS=s(1)", {20058}, true},
  };
  for (const MessageCase& c : cases) {
    auto figures = run(c.command);
    const auto got = kmtest::lastMessages();
    for (int32_t m : c.expected)
      EXPECT_TRUE(std::count(got.begin(), got.end(), m) > 0) << c.command << " lacks " << m;
    if (c.expected.empty()) {
      EXPECT_TRUE(got.empty()) << c.command << " reported " << (got.empty() ? 0 : got.front());
    }
    bool error = false;
    for (const auto& r : host::messageLog()) error = error || r.severity == 3;
    EXPECT_EQ(error, c.stops) << c.command;
    if (c.stops) {
      EXPECT_TRUE(figures.empty()) << c.command;
    }
  }
}

// The command word may be given twice, as the command's syntax shows; a variable named KM
// may still be the time variable.
TEST_F(KmBehaviour, RepeatedCommandWord) {
  kmtest::runHost(
      "INLINE.\nt,s,km,k,g\n1,1,4,7,1\n2,1,5,8,2\n3,0,6,9,1\n4,1,7,6,2\nEND INLINE.");
  struct Case {
    const char* command;
    const char* title;  // the analysis title: the time variable's name
  };
  const Case cases[] = {
      {"KM KM t /STATUS=s(1)", "Survival Analysis for T"},
      {"KM K-M t /STATUS=s(1)", "Survival Analysis for T"},
      {"K-M KM t /STATUS=s(1)", "Survival Analysis for T"},
      {"K-M K-M t BY g /STATUS=s(1)", "Survival Analysis for T"},
      {"KM KM /STATUS=s(1)", "Survival Analysis for KM"},
      {"KM KM BY g /STATUS=s(1)", "Survival Analysis for KM"},
      {"KM KM KM /STATUS=s(1)", "Survival Analysis for KM"},
      {"KM K-M KM BY g /STATUS=s(1)", "Survival Analysis for KM"},
      {"KM K /STATUS=s(1)", "Survival Analysis for K"},
  };
  for (const Case& c : cases) {
    run(c.command);
    EXPECT_TRUE(kmtest::lastMessages().empty())
        << c.command << " reported " << kmtest::lastMessages().front();
    EXPECT_TRUE(listed(c.title)) << c.command;
  }
}

// Each variable role with a numeric, a short string and a long string variable. Only the
// time must be numeric; a factor, strata or status variable may be a string of at most 8
// characters and is then analysed as its numeric twin is (gs, ks and ss spell g, k and s);
// the ID may be anything.
TEST_F(KmBehaviour, VariableRolesAndTypes) {
  kmtest::runHost(
      "INLINE /STRINGS = gs ks ss ts ls.\n"
      "t,s,g,k,gs,ks,ss,ts,ls\n"
      "1,1,1,1,one,kA,died,1,abcdefghijkl\n2,0,2,1,two,kA,alive,2,abcdefghijkl\n"
      "3,1,1,1,one,kA,died,3,abcdefghijkl\n4,1,2,1,two,kA,died,4,abcdefghijkl\n"
      "5,1,1,2,one,kB,died,5,abcdefghijkl\n6,1,2,2,two,kB,died,6,abcdefghijkl\n"
      "7,0,1,2,one,kB,alive,7,abcdefghijkl\n8,1,2,2,two,kB,died,8,abcdefghijkl\n"
      "END INLINE.");
  const std::string numeric = "KM t BY g /STRATA=k /STATUS=s(1) /TEST LOGRANK BRESLOW";
  const auto reference = run(numeric);
  ASSERT_FALSE(reference.empty());
  ASSERT_TRUE(kmtest::lastMessages().empty());
  struct Case {
    const char* command;
    std::vector<int32_t> messages;  // exactly these
    bool sameFigures;               // as the numeric command
  };
  const Case cases[] = {
      {"KM ts BY g /STRATA=k /STATUS=s(1)", {20006}, false},
      {"KM ls BY g /STRATA=k /STATUS=s(1)", {20006}, false},
      {"KM t BY gs /STRATA=k /STATUS=s(1) /TEST LOGRANK BRESLOW", {}, true},
      {"KM t BY ls /STRATA=k /STATUS=s(1)", {20104}, false},
      {"KM t BY g /STRATA=ks /STATUS=s(1) /TEST LOGRANK BRESLOW", {}, true},
      {"KM t BY g /STRATA=ls /STATUS=s(1)", {20104}, false},
      {"KM t BY g /STRATA=k /STATUS=ss('died') /TEST LOGRANK BRESLOW", {}, true},
      {"KM t BY gs /STRATA=ks /STATUS=ss('died') /TEST LOGRANK BRESLOW", {}, true},
      {"KM t BY g /STRATA=k /STATUS=ls('abcdefgh')", {20104}, false},
      {"KM t BY g /STRATA=k /STATUS=ss(1)", {20093, 20013}, false},
      {"KM t BY g /STRATA=k /STATUS=s('died')", {20094, 20013}, false},
      {"KM t BY g /STRATA=k /STATUS=s(1) /TEST LOGRANK BRESLOW /ID=ts", {}, true},
      {"KM t BY g /STRATA=k /STATUS=s(1) /TEST LOGRANK BRESLOW /ID=ls", {}, true},
      {"KM t BY g /STRATA=k /STATUS=s(1) /TEST LOGRANK BRESLOW /ID=g", {}, true},
  };
  for (const Case& c : cases) {
    const auto f = run(c.command);
    EXPECT_EQ(kmtest::lastMessages(), c.messages) << c.command;
    if (!c.sameFigures) {
      EXPECT_TRUE(f.empty()) << c.command;
      continue;
    }
    ASSERT_EQ(f.size(), reference.size()) << c.command;
    for (size_t i = 0; i < f.size(); ++i) {
      EXPECT_EQ(f[i].kind, reference[i].kind) << c.command << " figure " << i;
      EXPECT_EQ(f[i].value, reference[i].value) << c.command << " " << f[i].kind;
      EXPECT_EQ(f[i].stderror, reference[i].stderror) << c.command << " " << f[i].kind;
    }
  }
}

// Every message the procedure reports has a text of its own in the catalogue.
TEST(KmMessages, EveryNumberHasAText) {
  const int32_t numbers[] = {
      20001, 20003, 20004, 20005, 20006, 20008, 20009, 20010, 20011, 20013, 20014, 20015, 20017,
      20018, 20019, 20020, 20022, 20023, 20024, 20025, 20026, 20027, 20028, 20029, 20030, 20031,
      20032, 20033, 20034, 20035, 20036, 20038, 20039, 20040, 20041, 20042, 20043, 20044, 20045,
      20046, 20048, 20049, 20050, 20051, 20054, 20055, 20056, 20057, 20058, 20059, 20060, 20061,
      20062, 20063, 20064, 20065, 20066, 20067, 20068, 20069, 20070, 20071, 20072, 20073, 20074,
      20075, 20077, 20078, 20079, 20080, 20081, 20082, 20083, 20084, 20085, 20086, 20087, 20088,
      20090, 20091, 20092, 20093, 20094, 20095, 20096, 20097, 20098, 20099, 20100, 20101, 20102,
      20103, 20104, 20105, 20120, 20122, 20123, 20124
  };
  for (int32_t n : numbers) EXPECT_FALSE(host::messageText(n).empty()) << n;
}

TEST_F(KmBehaviour, ImpliedComparisonRunsTheTestsAsked) {
  auto f = run("KM t BY g /STATUS=s(1) /TEST=BRESLOW");
  auto overall = kmtest::figures(f, "overall");
  ASSERT_EQ(overall.size(), 1u);
  EXPECT_EQ(overall[0].test, 2);
  // TEST without keywords: log rank only.
  f = run("KM t BY g /STATUS=s(1) /TEST");
  overall = kmtest::figures(f, "overall");
  ASSERT_EQ(overall.size(), 1u);
  EXPECT_EQ(overall[0].test, 1);
}

// Times 2e, 2e, 2c, 5e: at 2, d = 2 of n = 4, S = 0.5, V = 2/(4*2) = 0.25, SE = 0.25; at 5,
// n = 1, S = 0 and SE = 0. The estimate stands on the second row of time 2 only.
TEST_F(KmBehaviour, ProductLimitWithTies) {
  auto f = run("KM t BY g /STATUS=s(1)");
  auto steps = kmtest::figures(f, "step");
  std::vector<Figure> level1;
  for (const auto& s : steps)
    if (s.level == 1) level1.push_back(s);
  ASSERT_EQ(level1.size(), 2u);
  EXPECT_DOUBLE_EQ(level1[0].a, 2);
  EXPECT_DOUBLE_EQ(level1[0].value, 0.5);
  EXPECT_DOUBLE_EQ(level1[0].stderror, 0.25);
  EXPECT_DOUBLE_EQ(level1[1].a, 5);
  EXPECT_DOUBLE_EQ(level1[1].value, 0.0);
  EXPECT_DOUBLE_EQ(level1[1].stderror, 0.0);
  // Level 2 (values 3e, 4c, 6e, 7 lost-as-censored): S(3) = 3/4, S(6) = 3/4 * 1/2 = 3/8.
  EXPECT_DOUBLE_EQ(steps[2].value, 0.75);
  EXPECT_DOUBLE_EQ(steps[3].value, 0.375);
  // Mean of level 1: largest time 5 is an event, 3 events: area 2 + 3*0.5 = 3.5; variance
  // (g1 A1^2 with A1 = 1.5, g1 = 2/(4*2)) * 3/2 = 0.25 * 2.25 * 1.5.
  auto means = kmtest::figures(f, "mean");
  ASSERT_EQ(means.size(), 2u);
  EXPECT_DOUBLE_EQ(means[0].value, 3.5);
  EXPECT_NEAR(means[0].stderror, std::sqrt(0.25 * 2.25 * 1.5), 1e-12);
  // Level 2 ends censored (7): area 3 + 3*0.75 + 1*0.375 = 5.625, "(Limited to" printed.
  EXPECT_DOUBLE_EQ(means[1].value, 5.625);
  EXPECT_TRUE(listed("(Limited to"));
}

TEST_F(KmBehaviour, MedianAndPercentileRules) {
  auto f = run("KM t BY g /STATUS=s(1) /PERCENTILES (50 25 25 90)");
  auto pct = kmtest::figures(f, "percentile");
  // Duplicates collapse and the list is sorted: 25, 50, 90 for each level.
  ASSERT_EQ(pct.size(), 6u);
  EXPECT_EQ(pct[0].a, 25);
  EXPECT_EQ(pct[1].a, 50);
  EXPECT_EQ(pct[2].a, 90);
  // Level 1: S reaches 0.5 at the first event time 2: no record before it is >= 0.55, so the
  // standard error is missing.
  auto med = kmtest::figures(f, "median");
  EXPECT_DOUBLE_EQ(med[0].value, 2);
  EXPECT_EQ(med[0].stderror, host::kSysmis);
  // Level 2 never reaches 0.25 (it ends at 0.375): that percentile is missing.
  EXPECT_EQ(pct[3].value, host::kSysmis);
}

TEST_F(KmBehaviour, FifteenPercentilesPrintInPanelsOfFive) {
  run("KM t /STATUS=s(1) /PRINT NONE /PERCENTILES (5 10 15 20 25 30 35 40 45 50 55 60 65 70 "
      "75)");
  int32_t titles = 0;
  for (const auto& l : kmtest::lastListing()) titles += l.find("Percentiles") != std::string::npos;
  EXPECT_EQ(titles, 3);
}

TEST_F(KmBehaviour, PercentileDefaultsAndLimits) {
  auto f = run("KM t /STATUS=s(1) /PERCENTILES ()");
  EXPECT_EQ(kmtest::figures(f, "percentile").size(), 3u);
  f = run("KM t /STATUS=s(1) /PERCENTILES (0 100)");
  auto p = kmtest::figures(f, "percentile");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].a, 0);
  EXPECT_EQ(p[1].a, 100);
  EXPECT_DOUBLE_EQ(p[1].value, 2);  // S < 1 at the first event time
  // Below 0 as above 100: refused, the rest stand.
  f = run("KM t /STATUS=s(1) /PERCENTILES (-0.5 50 100.5)");
  EXPECT_EQ(kmtest::lastMessages(), (std::vector<int32_t>{20067, 20067}));
  p = kmtest::figures(f, "percentile");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].a, 50);
  // Every value refused: the defaults.
  f = run("KM t /STATUS=s(1) /PERCENTILES (200)");
  EXPECT_EQ(kmtest::figures(f, "percentile").size(), 3u);
}

TEST_F(KmBehaviour, TrendMetricRules) {
  std::string many;
  for (int i = 1; i <= 101; ++i) many += " " + std::to_string(i);
  run("KM t BY g /STATUS=s(1) /TREND (" + many + ")");
  EXPECT_TRUE(kmtest::hasMessage(20098));
  run("KM t BY g /STATUS=s(1) /TREND (1 2 3 4 5)");
  EXPECT_TRUE(kmtest::hasMessage(20102));
  run("KM t BY g /STATUS=s(1) /TREND (1)");
  EXPECT_TRUE(kmtest::hasMessage(20101));
  run("KM t BY g /STATUS=s(1) /TREND (0.5 2)");
  EXPECT_TRUE(listed("with Trend, metric = ( 0.50, 2 )"));
  run("KM t BY g /STATUS=s(1) /TREND");
  EXPECT_TRUE(kmtest::hasMessage(20103));
  EXPECT_TRUE(listed("with Trend, metric = ( -1, 1 )"));
}

// The default metric of a factor with more levels than a metric can be given (101 here:
// -50 .. 50) is one value per level.
TEST_F(KmBehaviour, DefaultTrendMetricOfManyLevels) {
  std::string data = "INLINE.\nt,s,g\n";
  for (int g = 1; g <= 101; ++g)
    data += std::to_string(g) + ",1," + std::to_string(g) + "\n" + std::to_string(g + 1) +
            ",1," + std::to_string(g) + "\n";
  kmtest::runHost(data + "END INLINE.");
  auto f = run("KM t BY g /STATUS=s(1) /TREND /PRINT NONE");
  EXPECT_TRUE(kmtest::hasMessage(20103));
  EXPECT_TRUE(listed("with Trend, metric = ( -50, -49, -48,"));
  EXPECT_TRUE(listed(" 48, 49, 50 )"));
  auto trend = kmtest::figures(f, "trend");
  ASSERT_EQ(trend.size(), 1u);
  EXPECT_NE(trend[0].value, host::kSysmis);
}

TEST_F(KmBehaviour, StatusListsAndOverlaps) {
  run("KM t /STATUS=s EVENT(1 3 THRU 5)");
  EXPECT_TRUE(kmtest::lastMessages().empty());
  const km::KmOptions& o = km::kmOptions();
  EXPECT_EQ(o.statusrole.width, -1);
  run("KM t /STATUS=s(2 THRU 4) LOST(5)");
  EXPECT_TRUE(kmtest::lastMessages().empty());
  // A repeated STATUS keeps the second lists only: here without LOST, so no Lost column.
  run("KM t BY g /STATUS=s(1) LOST(2) /STATUS=s(1)");
  EXPECT_FALSE(listed("Lost"));
  run("KM t BY g /STATUS=s(1) LOST(2)");
  EXPECT_TRUE(listed("Lost"));
  // String status values compare on 8 characters.
  auto f = run("KM t /STATUS=st('a')");
  EXPECT_TRUE(kmtest::lastMessages().empty());
  EXPECT_EQ(kmtest::figures(f, "step").size(), 3u);  // events "a" at 2, 3 and 6
}

TEST_F(KmBehaviour, SaveNamesAvoidExistingVariables) {
  kmtest::runHost("CALCULATE SUR_1 = 0.");
  run("KM t /STATUS=s(1) /SAVE SURVIVAL HAZARD");
  const host::Dictionary& d = host::activeFile().dict;
  EXPECT_GT(d.find("SUR_2"), 0);
  EXPECT_GT(d.find("HAZ_1"), 0);
  run("KM t /STATUS=s(1) /SAVE SE(SURV) SURVIVAL(SURV)");
  EXPECT_TRUE(kmtest::hasMessage(20061));
  EXPECT_GT(d.find("SURV"), 0);
  EXPECT_GT(d.find("SUR_3"), 0);
}

// A repeated SAVE replaces the first: no variable without a name is ever added.
TEST_F(KmBehaviour, RepeatedSaveReplacesTheFirst) {
  const int32_t before = host::activeFile().dict.size();
  run("KM t /STATUS=s(1) /SAVE SURVIVAL /SAVE HAZARD");
  const host::Dictionary& d = host::activeFile().dict;
  ASSERT_EQ(d.size(), before + 1);
  EXPECT_EQ(d.at(d.size()).name, "HAZ_1");
}

// Every case without a record, and censored cases, get missing SURVIVAL and SE; HAZARD is
// missing also where S is 0 (level 1 at time 5).
TEST_F(KmBehaviour, SavedValuesOfTiesAndZeroSurvival) {
  run("KM t BY g /STATUS=s(1) /SAVE SURVIVAL HAZARD SE CUMEVENT");
  const host::Dictionary& d = host::activeFile().dict;
  const int32_t sur = d.find("SUR_1"), haz = d.find("HAZ_1"), se = d.find("SE_1"),
                cum = d.find("CUM_1");
  ASSERT_GT(cum, 0);
  auto v = [&](int64_t c, int32_t var) { return host::activeFile().row(c)[var - 1].d; };
  // The two tied events share S and SE; CUMEVENT counts them row by row.
  EXPECT_DOUBLE_EQ(v(0, sur), 0.5);
  EXPECT_DOUBLE_EQ(v(1, sur), 0.5);
  EXPECT_DOUBLE_EQ(v(0, se), 0.25);
  EXPECT_DOUBLE_EQ(v(1, se), 0.25);
  EXPECT_DOUBLE_EQ(v(0, cum) + v(1, cum), 3);
  EXPECT_NEAR(v(0, haz), std::log(2.0), 1e-15);
  // The censored case at 2.
  EXPECT_EQ(v(2, sur), host::kSysmis);
  EXPECT_EQ(v(2, se), host::kSysmis);
  EXPECT_EQ(v(2, haz), host::kSysmis);
  EXPECT_DOUBLE_EQ(v(2, cum), 2);
  // S = 0 at time 5: SE 0, no hazard.
  EXPECT_DOUBLE_EQ(v(3, sur), 0);
  EXPECT_DOUBLE_EQ(v(3, se), 0);
  EXPECT_EQ(v(3, haz), host::kSysmis);
}

TEST_F(KmBehaviour, WeightsMustBeWholeNumbers) {
  kmtest::runHost("CALCULATE w = 2.5.\nCASEWEIGHT w.");
  auto f = run("KM t /STATUS=s(1)");
  EXPECT_TRUE(kmtest::hasMessage(20081));
  EXPECT_TRUE(f.empty());
  // A weight of 3 counts as three cases: with the two tied events of level 1 weighing 3, time
  // 2 has d = 6 of n = 8: S = 1/4, V = 6/(8*2), SE = S*sqrt(V).
  kmtest::runHost("CALCULATE w = 1 + 2*(t = 2 AND s = 1 AND h = 1 AND g = 1 AND w = 2.5).");
  kmtest::runHost("CALCULATE w = MIN(w, 3).");
  f = run("KM t BY g /STATUS=s(1)");
  auto steps = kmtest::figures(f, "step");
  ASSERT_FALSE(steps.empty());
  EXPECT_NEAR(steps[0].value, 0.25, 1e-15);
  EXPECT_NEAR(steps[0].stderror, std::sqrt(6.0 / 16) / 4, 1e-15);
  kmtest::runHost("CASEWEIGHT OFF.");
}

// The case weights of a group may add up to 2^53, beyond which whole numbers are no longer
// exact in a double: a larger total stops the command with 20124 rather than giving wrong
// counts. Only the cases analysed count towards it.
TEST_F(KmBehaviour, WeightTotalsBeyondExactCountsAreRefused) {
  struct Case {
    const char* weight;
    bool missingStatus;  // the case at time 7 has the user-missing status 9
    bool refused;
  };
  const Case cases[] = {
      {"1125899906842624", false, false},  // 8 cases of 2^50: exactly 2^53
      {"1125899906842624 + (t = 7)", false, true},  // one more
      {"1E300", false, true},
      {"1E300 * (t = 7) + 1125899906842624 * (t < 7)", false, true},
      {"1E300 * (t = 7) + 1125899906842624 * (t < 7)", true, false},
  };
  for (const Case& c : cases) {
    kmtest::runHost(kSmall);
    if (c.missingStatus) kmtest::runHost("CALCULATE s = 9 * (t = 7) + s * (t <> 7).");
    kmtest::runHost(std::string("CALCULATE w = ") + c.weight + ".\nCASEWEIGHT w.");
    auto f = run("KM t BY g /STATUS=s(1) /TEST");
    EXPECT_EQ(kmtest::hasMessage(20124), c.refused) << c.weight;
    EXPECT_EQ(f.empty(), c.refused) << c.weight;
    if (c.refused) continue;
    // Weights all alike leave the estimates of the unweighted data: S = 1/2 at time 2.
    auto steps = kmtest::figures(f, "step");
    ASSERT_FALSE(steps.empty()) << c.weight;
    EXPECT_EQ(steps[0].value, 0.5) << c.weight;
  }
  kmtest::runHost("CASEWEIGHT OFF.");
}

TEST_F(KmBehaviour, NegativeTimeAndUserMissingStatus) {
  kmtest::runHost(
      "INLINE.\nt,s\n-1,1\n-2,1\n3,9\n4,1\n5,0\nEND INLINE.\nUSERMISSING s = 9.");
  auto f = run("KM t /STATUS=s(1)");
  int32_t negative = 0;
  for (int32_t m : kmtest::lastMessages()) negative += m == 20123;
  EXPECT_EQ(negative, 1);
  // Only 4 and 5 are analysed: S(4) = 1/2.
  auto steps = kmtest::figures(f, "step");
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_DOUBLE_EQ(steps[0].value, 0.5);
  EXPECT_TRUE(listed("Number of Cases:  2"));
}

TEST_F(KmBehaviour, GroupsWithoutCasesOrOneLevel) {
  // Group 1 has one factor level, group 2 two: the tests of group 2 still run (one group does
  // not switch them off for the next). Group 3 has only missing times.
  kmtest::runHost(
      "INLINE.\nk,t,s,g\n1,1,1,1\n1,2,1,1\n1,3,0,1\n2,1,1,1\n2,2,1,2\n2,3,1,1\n2,4,1,2\n"
      "3,,1,1\nEND INLINE.\nGROUPBY k.");
  auto f = run("KM t BY g /STATUS=s(1) /TEST");
  EXPECT_TRUE(kmtest::hasMessage(20083));
  EXPECT_TRUE(kmtest::hasMessage(20084));
  auto overall = kmtest::figures(f, "overall");
  ASSERT_EQ(overall.size(), 1u);
  EXPECT_EQ(overall[0].group, 2);
  kmtest::runHost("GROUPBY OFF.");
}

TEST_F(KmBehaviour, EmptySplitGroupIsReported) {
  // Every case weighs 0 and is left out: the one group of the file has no case.
  kmtest::runHost("CALCULATE w = 0.\nCASEWEIGHT w.");
  auto f = run("KM t /STATUS=s(1)");
  EXPECT_TRUE(kmtest::hasMessage(20122));
  EXPECT_TRUE(f.empty());
  kmtest::runHost("CASEWEIGHT OFF.");
}

TEST_F(KmBehaviour, AnalysisWarnings) {
  run("KM t BY g /STRATA=h /STATUS=s(1) /PLOT");
  EXPECT_FALSE(kmtest::hasMessage(20082));
  run("KM t /STRATA=st /STATUS=s(7)");
  EXPECT_TRUE(kmtest::hasMessage(20077));  // no level has an event
  run("KM t BY g /STATUS=s(1) /PLOT");
  EXPECT_FALSE(kmtest::hasMessage(20088));
  run("KM t BY h /STRATA=g /STATUS=s(1) /PLOT");
  EXPECT_TRUE(kmtest::hasMessage(20088));  // one event per level in a stratum
  kmtest::runHost("CALCULATE one = 1.");
  run("KM t /STRATA=one /STATUS=s(1)");
  EXPECT_TRUE(kmtest::hasMessage(20082));
}

// Strata whose factor values differ: no overall pooled table (20087), the other comparisons
// still run; a stratum with one level gives no statistic, and its pairwise line says so.
TEST_F(KmBehaviour, StrataWithDifferentLevels) {
  kmtest::runHost(
      "INLINE.\nk,t,s,g\n1,1,1,1\n1,2,1,1\n1,3,1,3\n1,4,1,3\n2,1,1,2\n2,2,1,2\n2,3,1,3\n"
      "2,4,0,3\n2,5,1,3\n3,1,1,4\n3,2,1,4\nEND INLINE.");
  auto f = run("KM t BY g /STRATA=k /STATUS=s(1) /COMPARE OVERALL POOLED");
  EXPECT_TRUE(kmtest::hasMessage(20087));
  EXPECT_TRUE(kmtest::figures(f, "overall").empty());
  f = run("KM t BY g /STRATA=k /STATUS=s(1) /COMPARE OVERALL STRATA");
  auto byStratum = kmtest::figures(f, "overall");
  ASSERT_EQ(byStratum.size(), 3u);
  EXPECT_EQ(byStratum[2].df, 0);
  EXPECT_EQ(byStratum[2].value, host::kSysmis);
  EXPECT_EQ(byStratum[0].df, 1);
  f = run("KM t BY g /STRATA=k /STATUS=s(1) /COMPARE PAIRWISE STRATA");
  EXPECT_TRUE(listed("Pairwise comparison cannot be performed since there is only one valid "
                     "factor."));
  f = run("KM t BY g /STRATA=k /STATUS=s(1) /COMPARE PAIRWISE POOLED");
  EXPECT_TRUE(kmtest::hasMessage(20096));
  run("KM t BY g /STATUS=s(1) /COMPARE OVERALL STRATA");
  EXPECT_TRUE(kmtest::hasMessage(20079));
}

// A stratum whose first factor value equals the previous stratum's last: its levels are still
// numbered afresh (level 1 of stratum 2 is value 2, not left without a value).
TEST_F(KmBehaviour, LevelsRestartInEachStratum) {
  kmtest::runHost(
      "INLINE.\nk,t,s,g\n1,1,1,1\n1,2,1,1\n1,3,1,2\n1,4,1,2\n2,1,1,2\n2,2,1,2\n2,3,1,3\n"
      "2,4,1,3\nEND INLINE.");
  auto f = run("KM t BY g /STRATA=k /STATUS=s(1) /COMPARE PAIRWISE STRATA");
  auto pairs = kmtest::figures(f, "pair");
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].a, 2);
  EXPECT_EQ(pairs[0].b, 1);
  EXPECT_EQ(pairs[1].a, 3);
  EXPECT_EQ(pairs[1].b, 2);
  EXPECT_TRUE(listed("Factor G = 2"));
}

TEST_F(KmBehaviour, ChartsAndCharacterPlots) {
  kmtest::runHost("SETTING CHARPLOTS = ON.\nLABEL VALUES g 1 'Treated' 2 'Control'.");
  host::clearChartRecord();
  run("KM t BY g /STATUS=s(1) /PLOT ALL");
  const auto& charts = host::chartRecord();
  ASSERT_EQ(charts.size(), 3u);
  EXPECT_EQ(charts[0].procedure, 30);
  EXPECT_EQ(charts[0].name, "Survival Functions");
  EXPECT_EQ(charts[1].name, "Log Minus Log Functions");
  EXPECT_EQ(charts[2].name, "Hazard Functions");
  for (const auto& c : charts) {
    EXPECT_TRUE(c.ended);
    EXPECT_FALSE(c.killed);
    EXPECT_EQ(c.series.at(1).type, host::kSeriesStep);
    EXPECT_EQ(c.series.at(1).legend, "Treated");
  }
  // Survival: level 1 starts at (0, 1), then (2, 0.5), (5, 0).
  const auto& sp = charts[0].points;
  ASSERT_GE(sp.size(), 3u);
  EXPECT_EQ(sp[0].values, (std::vector<double>{0, 1}));
  EXPECT_EQ(sp[1].values, (std::vector<double>{2, 0.5}));
  EXPECT_EQ(sp[2].values, (std::vector<double>{5, 0}));
  // Log minus log: ln(-ln S) for 0 < S < 1; S = 0 ends the curve.
  const auto& lp = charts[1].points;
  ASSERT_GE(lp.size(), 1u);
  EXPECT_NEAR(lp[0].values[1], std::log(std::log(2.0)), 1e-12);
  EXPECT_EQ(lp[1].series, 2);
  // Hazard: -ln S.
  EXPECT_NEAR(charts[2].points[0].values[1], std::log(2.0), 1e-12);
  // The character plots and their legend, symbols from the value labels.
  EXPECT_TRUE(listed("Survival Functions"));
  EXPECT_TRUE(listed("T - Treated"));
  EXPECT_TRUE(listed("C - Control"));
  kmtest::runHost("SETTING CHARPLOTS = OFF.");
}

TEST_F(KmBehaviour, SyntaxCheckReadsNoCase) {
  kmtest::runHost("SETTING SYNTAXCHECK = ON.");
  auto f = run("KM t BY g /STATUS=s(1)");
  EXPECT_TRUE(f.empty());
  kmtest::runHost("SETTING SYNTAXCHECK = OFF.");
}

TEST_F(KmBehaviour, IdColumnAndLongStrings) {
  run("KM t /STATUS=s(1) /ID=ls");
  EXPECT_TRUE(listed("abcdefghijkl"));
  run("KM t /STATUS=s(1) /ID=st");
  EXPECT_TRUE(kmtest::lastMessages().empty());
}

}  // namespace
