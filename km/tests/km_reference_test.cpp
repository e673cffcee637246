// KM's figures against R (tests/r/km_reference.R wrote the expected values into
// tests/data/km): product-limit steps, mean, median and percentiles with their standard
// errors, the log rank, Breslow and Tarone-Ware tests in every comparison, and the saved
// variables; with a factor, with strata, weighted, with lost cases and with split groups.
#include <gtest/gtest.h>

#include <cmath>

#include "host/activefile.h"
#include "host/blocks.h"
#include "km_support.h"

namespace {

using kmtest::Table;
using km::test::Figure;

// Relative tolerance, scaled by the size of the expected figure: an expected 250 accepts a
// difference of 2.5e-4.
constexpr double kRel = 1e-6;     // doubles
// A float keeps about seven significant digits, so these are held to a tolerance ten times wider
// than kRel.
constexpr double kSigRel = 1e-5;  // single-precision significances

// An empty or NA reference field reaches here as NaN, and then the figure must be exactly
// host::kSysmis. NaN has to be caught first, because no comparison within a tolerance can succeed
// against it.
void expectNear(double actual, double expected, double rel, const std::string& what) {
  if (std::isnan(expected)) {
    EXPECT_EQ(actual, host::kSysmis) << what << " should be missing";
    return;
  }
  // A purely relative tolerance would shrink to zero when the expected value is 0, as for survival
  // after a last event, so that case gets a small absolute one.
  const double tol = expected == 0 ? 1e-12 : rel * std::fabs(expected);
  EXPECT_NEAR(actual, expected, tol) << what;
}

// Each table is read once per process and kept. References handed out stay valid when further
// tables are added, because std::map does not move its elements. A file that cannot be opened is
// cached as an empty table.
const Table& reference(const std::string& name) {
  static std::map<std::string, Table> tables;
  auto it = tables.find(name);
  if (it == tables.end())
    it = tables.emplace(name, kmtest::readTable(kmtest::dataPath("km/" + name))).first;
  return it->second;
}

// Every event time of every level of the scenario, matched by level and time.
void checkSteps(const std::vector<Figure>& all, const std::string& scenario, int32_t stratum = 1) {
  const Table& t = reference("steps.csv");
  auto rows = t.where("scenario", scenario);
  // Without this check a misspelt scenario would leave the loop with nothing to compare. ASSERT
  // returns only from this helper, so the calling test goes on to its next check.
  ASSERT_FALSE(rows.empty());
  auto steps = kmtest::figures(all, "step");
  int32_t matched = 0;
  for (const auto& r : rows) {
    const int32_t level = static_cast<int32_t>(kmtest::number(r[t.col("level")]));
    const double time = kmtest::number(r[t.col("time")]);
    // A step figure carries its time in a. The match is exact, so a time differing in its last bit
    // is not compared at all and shows up as a shortfall in matched.
    for (const Figure& f : steps)
      if (f.level == level && f.stratum == stratum && f.a == time) {
        expectNear(f.value, kmtest::number(r[t.col("surv")]), kRel, scenario + " S");
        expectNear(f.stderror, kmtest::number(r[t.col("se")]), kRel, scenario + " SE");
        ++matched;
      }
  }
  // The first count shows that the reference rows were found, the second that KM reported no extra
  // steps. The second counts steps of all strata, so this helper suits runs with a single stratum.
  EXPECT_EQ(matched, static_cast<int32_t>(rows.size())) << scenario;
  EXPECT_EQ(steps.size(), rows.size()) << scenario;
}

// Returns the first match, or nullptr if there is none. The argument a counts only for percentiles
// and is ignored for other kinds. The pointer leads into all, so it is good only while that vector
// lives unchanged.
const Figure* find(const std::vector<Figure>& all, const std::string& kind, int32_t stratum,
                   int32_t level, double a = 0) {
  for (const Figure& f : all)
    if (f.kind == kind && f.stratum == stratum && f.level == level &&
        (kind != "percentile" || f.a == a))
      return &f;
  return nullptr;
}

void checkSummary(const std::vector<Figure>& all, const std::string& scenario, int32_t stratum,
                  bool percentiles) {
  // Rows are selected by scenario and level only. The stratum argument picks among KM's figures,
  // so each stratum needs a scenario name of its own, such as vet_cell_trt2 for stratum 2.
  const Table& t = reference("summary.csv");
  auto rows = t.where("scenario", scenario);
  ASSERT_FALSE(rows.empty()) << scenario;
  for (const auto& r : rows) {
    const int32_t level = static_cast<int32_t>(kmtest::number(r[t.col("level")]));
    auto value = [&](const char* c) { return kmtest::number(r[t.col(c)]); };
    const std::string where = scenario + " level " + std::to_string(level);
    const Figure* mean = find(all, "mean", stratum, level);
    const Figure* median = find(all, "median", stratum, level);
    // Both pointers are dereferenced below, so a missing figure has to end the helper here.
    ASSERT_TRUE(mean && median) << where;
    expectNear(mean->value, value("mean"), kRel, where + " mean");
    expectNear(mean->stderror, value("mean_se"), kRel, where + " mean SE");
    expectNear(median->value, value("median"), kRel, where + " median");
    expectNear(median->stderror, value("median_se"), kRel, where + " median SE");
    if (!percentiles) continue;
    // The number serves twice: as the a value of the figure and in the column names, so 25 is
    // compared with p25 and p25_se.
    for (int p : {25, 50, 75}) {
      const Figure* f = find(all, "percentile", stratum, level, p);
      ASSERT_TRUE(f) << where << " percentile " << p;
      const std::string c = "p" + std::to_string(p);
      expectNear(f->value, value(c.c_str()), kRel, where + " " + c);
      expectNear(f->stderror, value((c + "_se").c_str()), kRel, where + " " + c + " SE");
    }
  }
}

// Indexed by the test code of a figure, which counts from 1: code 2 is matched with the rows named
// breslow. The empty first entry only fills position 0.
const char* kTests[] = {"", "logrank", "breslow", "tarone"};

// The statistics of one comparison (kind overall, trend or pair) against the reference rows.
void checkTests(const std::vector<Figure>& all, const std::string& scenario,
                const std::string& comparison, const std::string& kind, int32_t stratum) {
  const Table& t = reference("tests.csv");
  // The comparison argument selects reference rows and kind selects figures. They can differ:
  // trend_last rows are checked against trend figures, and pairwise rows against pair figures.
  int32_t matched = 0;
  for (const auto& r : t.rows) {
    if (r[t.col("scenario")] != scenario || r[t.col("comparison")] != comparison ||
        kmtest::number(r[t.col("stratum")]) != stratum)
      continue;
    for (const Figure& f : all) {
      if (f.kind != kind || f.stratum != stratum || kTests[f.test] != r[t.col("test")]) continue;
      // For pairs, a and b name the two levels and must agree in the same order as in the
      // reference. Other kinds skip this check.
      const bool otherPair = f.a != kmtest::number(r[t.col("a")]) ||
                             f.b != kmtest::number(r[t.col("b")]);
      if (kind == "pair" && otherPair) continue;
      const std::string where = scenario + " " + comparison + " " + r[t.col("test")];
      expectNear(f.value, kmtest::number(r[t.col("statistic")]), kRel, where);
      EXPECT_EQ(f.df, kmtest::number(r[t.col("df")])) << where;
      expectNear(f.sig, kmtest::number(r[t.col("sig")]), kSigRel, where + " significance");
      ++matched;
    }
  }
  // This only proves that something was compared. Tests that care about the exact number of
  // statistics count the figures themselves.
  EXPECT_GT(matched, 0) << scenario << " " << comparison << " " << stratum;
}

TEST(KmReference, VeteranByTreatment) {
  kmtest::runHost("LOAD CSV FILE = '" + kmtest::dataPath("km/vet.csv") + "'.");
  auto all = kmtest::runKm(
      "KM time BY trt /STATUS=status(1) /PERCENTILES /TEST LOGRANK BRESLOW TARONE");
  checkSteps(all, "vet_trt");
  checkSummary(all, "vet_trt", 1, true);
  // Stratum 0 marks a comparison over all strata together, whereas steps and summaries are
  // numbered from stratum 1 even when no strata are requested.
  checkTests(all, "vet_trt", "overall", "overall", 0);
  EXPECT_EQ(kmtest::figures(all, "overall").size(), 3u);
}

TEST(KmReference, WeightedCasesGiveTheSameFigures) {
  kmtest::runHost("LOAD CSV FILE = '" + kmtest::dataPath("km/vet_weighted.csv") +
                  "'.\nCASEWEIGHT w.");
  auto all = kmtest::runKm(
      "KM time BY trt /STATUS=status(1) /PERCENTILES /TEST LOGRANK BRESLOW TARONE");
  // The reference rows are those of the unweighted run, so the weighted file has to reproduce them
  // exactly, standard errors and tests included.
  checkSteps(all, "vet_trt");
  checkSummary(all, "vet_trt", 1, true);
  checkTests(all, "vet_trt", "overall", "overall", 0);
  kmtest::runHost("CASEWEIGHT OFF.");
}

// Weights whose sums pass 2^31 (each veteran row weighing its count times 1e9; six cases of
// weight 4e8) give R's weighted figures, not wrapped counts.
TEST(KmReference, WeightsBeyond32BitSums) {
  kmtest::runHost("LOAD CSV FILE = '" + kmtest::dataPath("km/vet_heavy.csv") +
                  "'.\nCASEWEIGHT w.");
  auto all = kmtest::runKm(
      "KM time BY trt /STATUS=status(1) /PERCENTILES /TEST LOGRANK BRESLOW TARONE");
  // The log is cleared at the start of runKm, so this concerns the KM command alone and not the
  // loading before it.
  EXPECT_TRUE(kmtest::lastMessages().empty());
  checkSteps(all, "vet_heavy");
  checkSummary(all, "vet_heavy", 1, true);
  checkTests(all, "vet_heavy", "overall", "overall", 0);

  // The total weight is 6 * 4e8 = 2.4e9, above 2147483647. Equal weights cancel in the survival
  // steps: 5/6 at time 1, then 5/6 * 3/4 = 0.625 at 3, 0.625 * 2/3 = 0.4167 at 4, and 0 at 6.
  kmtest::runHost("INLINE.\nt,s\n1,1\n2,0\n3,1\n4,1\n5,0\n6,1\nEND INLINE.\n"
                  "CALCULATE w = 400000000.\nCASEWEIGHT w.");
  all = kmtest::runKm("KM t /STATUS=s(1) /PERCENTILES");
  checkSteps(all, "six_heavy");
  checkSummary(all, "six_heavy", 1, true);
  kmtest::runHost("CASEWEIGHT OFF.");
}

TEST(KmReference, LostCasesCountAsCensored) {
  kmtest::runHost("LOAD CSV FILE = '" + kmtest::dataPath("km/vet.csv") + "'.");
  auto all = kmtest::runKm(
      "KM time BY trt /STATUS=status3 EVENT(1) LOST(2) /PERCENTILES /TEST LOGRANK BRESLOW "
      "TARONE");
  // The expected rows come from the plain status(1) scenario, so naming code 2 as lost must leave
  // every figure as it was.
  checkSteps(all, "vet_trt");
  checkSummary(all, "vet_trt", 1, true);
  checkTests(all, "vet_trt", "overall", "overall", 0);
}

TEST(KmReference, LungBySexWithLimitedMeans) {
  kmtest::runHost("LOAD CSV FILE = '" + std::string(VELK_SOURCE_DIR) + "/examples/lung.csv'.");
  auto all = kmtest::runKm(
      "KM time BY sex /STATUS=status(2) /PERCENTILES /TEST LOGRANK BRESLOW TARONE");
  checkSteps(all, "lung_sex");
  checkSummary(all, "lung_sex", 1, true);
  checkTests(all, "lung_sex", "overall", "overall", 0);
}

TEST(KmReference, CellTypeWithStrataInEveryComparison) {
  kmtest::runHost("LOAD CSV FILE = '" + kmtest::dataPath("km/vet.csv") + "'.");
  const std::string base =
      "KM time BY cell /STRATA=trt /STATUS=status(1) /TEST LOGRANK BRESLOW TARONE";
  auto pooled = kmtest::runKm(base + " /COMPARE OVERALL POOLED");
  // The base command asks for no percentiles, hence false; looking for them would fail the check.
  checkSummary(pooled, "vet_cell_trt1", 1, false);
  checkSummary(pooled, "vet_cell_trt2", 2, false);
  checkTests(pooled, "vet_cell", "overall", "overall", 0);

  auto trend = kmtest::runKm(base + " /TREND");
  checkTests(trend, "vet_cell", "trend", "trend", 0);
  // hasMessage sees only the latest runKm, so this has to come before the next run.
  EXPECT_TRUE(kmtest::hasMessage(20103));  // the default metric -3, -1, 1, 3

  // A metric all but constant loses no digits: it gives the statistics of 0, 0, 0, 1.
  auto nearlyConstant = kmtest::runKm(base + " /TREND (1 1 1 1.000001)");
  // A trend statistic does not change when the metric is shifted or rescaled: subtracting 1 and
  // dividing by 0.000001 turns 1, 1, 1, 1.000001 into 0, 0, 0, 1.
  checkTests(nearlyConstant, "vet_cell", "trend_last", "trend", 0);

  // A constant metric measures no trend: the statistics are missing, with the note.
  for (const char* constant : {"(2 2 2 2)", "(0.1 0.1 0.1 0.1)", "(0 0 0 0)"}) {
    // Unlike 2 and 0, 0.1 has no exact binary form, so sums and means of it can leave a tiny
    // remainder instead of a true zero.
    auto flat = kmtest::runKm(base + " /TREND " + constant);
    auto stats = kmtest::figures(flat, "trend");
    // The three tests must still be reported, with missing values rather than no figures. The size
    // check also keeps the loop below from passing on an empty list.
    ASSERT_EQ(stats.size(), 3u) << constant;
    for (const Figure& f : stats) {
      EXPECT_EQ(f.value, host::kSysmis) << constant << " test " << f.test;
      EXPECT_EQ(f.sig, host::kSysmis4) << constant << " test " << f.test;
    }
    bool note = false;
    for (const auto& l : kmtest::lastListing())
      note = note || l.find(". is used where test statistics cannot be computed") == 0;
    EXPECT_TRUE(note) << constant;
  }

  auto strata = kmtest::runKm(base + " /COMPARE OVERALL STRATA");
  // Compared within strata, the figures carry the stratum's own number instead of 0.
  checkTests(strata, "vet_cell", "overall", "overall", 1);
  checkTests(strata, "vet_cell", "overall", "overall", 2);

  auto pairs = kmtest::runKm(base + " /COMPARE PAIRWISE POOLED");
  checkTests(pairs, "vet_cell", "pairwise", "pair", 0);
  // Four cell types form 4 * 3 / 2 = 6 pairs, so each pair is reported once and not again in
  // reverse order.
  EXPECT_EQ(kmtest::figures(pairs, "pair").size(), 18u);  // 6 pairs, 3 tests

  auto pairsByStratum = kmtest::runKm(base + " /COMPARE PAIRWISE STRATA");
  checkTests(pairsByStratum, "vet_cell", "pairwise", "pair", 1);
  checkTests(pairsByStratum, "vet_cell", "pairwise", "pair", 2);
}

TEST(KmReference, SavedVariablesAcrossSplitGroups) {
  kmtest::runHost("LOAD CSV FILE = '" + kmtest::dataPath("km/lung_split.csv") +
                  "'.\nGROUPBY sex.");
  // The returned figures are not used, because the results under test are the columns written to
  // the active file.
  kmtest::runKm("KM time /STATUS=status(2) /SAVE SURVIVAL HAZARD SE CUMEVENT");
  // One negative time, reported once (in the first group).
  int32_t negative = 0;
  for (int32_t m : kmtest::lastMessages()) negative += m == 20123;
  EXPECT_EQ(negative, 1);
  const host::Dictionary& d = host::activeFile().dict;
  // Positions count from 1, so a variable's cell in a row is at its position minus 1, and a
  // positive result means it was found.
  const int32_t sur = d.find("SUR_1"), haz = d.find("HAZ_1"), se = d.find("SE_1"),
                cum = d.find("CUM_1");
  ASSERT_TRUE(sur > 0 && haz > 0 && se > 0 && cum > 0);
  EXPECT_EQ(d.at(sur).label, "Survival function");
  EXPECT_EQ(d.at(haz).label, "Hazard function");
  EXPECT_EQ(d.at(se).label, "Standard Error");
  EXPECT_EQ(d.at(cum).label, "Cumulative Event");
  const Table& t = reference("saved_lung_split.csv");
  // Reference row c is compared with case c, so both must have the same length and order before
  // the loop may index them together.
  ASSERT_EQ(static_cast<int64_t>(t.rows.size()), host::activeFile().caseCount());
  for (size_t c = 0; c < t.rows.size(); ++c) {
    const host::Cell8* row = host::activeFile().row(static_cast<int64_t>(c));
    const std::string where = "case " + std::to_string(c + 1);
    expectNear(row[sur - 1].d, kmtest::number(t.rows[c][t.col("sur")]), kRel, where + " SUR");
    expectNear(row[haz - 1].d, kmtest::number(t.rows[c][t.col("haz")]), kRel, where + " HAZ");
    expectNear(row[se - 1].d, kmtest::number(t.rows[c][t.col("se")]), kRel, where + " SE");
    expectNear(row[cum - 1].d, kmtest::number(t.rows[c][t.col("cum")]), kRel, where + " CUM");
  }
  // The host session is shared by the tests in this process, so the grouping is ended here.
  kmtest::runHost("GROUPBY OFF.");
}

}  // namespace
