// The memory and scratch-file case stores: order, status codes, strata, removal of cases that
// can belong to no risk set, counts and centring, against R on lung and veteran and on small
// hand-made cases; and the agreement of the two stores on the same data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cases_fixture.h"
#include "coxreg/cases/memory_store.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/parallel.h"
#include "host/pool.h"
#include "host/sort.h"

namespace {

using namespace coxtest;
using cox::CXBLK;

// Each test runs once per store, with the parameter copied into ModelSpec::external, and holds
// both stores to the same expected values. The path is the same throughout: fill the active file,
// prepare the model, then call loadGroups, which gives one StoreSnapshot per split group. Sequence
// numbers count the cases from 1 in read order, so seq[k] - 1 is the file row of the case at store
// position k + 1.
class CaseStoreTest : public CoxCasesTest,
                      public ::testing::WithParamInterface<bool> {  // EXTERNAL or not
 protected:
  bool external() const { return GetParam(); }
  ModelSpec lungModel() const {
    ModelSpec m{"TIME", "STATUS", "", {2.0}, {{"AGE"}, {"SEX"}, {"PH.ECOG"}}, {}};
    m.external = external();
    return m;
  }
  // CELLTYPE has four values and is coded against its first, which leaves the three design columns
  // ct1 to ct3 of the reference means.
  ModelSpec veteranModel() const {
    ModelSpec m{"TIME", "STATUS", "TRT", {1.0}, {{"KARNO"}, {"AGE"}, {"CELLTYPE"}},
                {{"CELLTYPE", cox::tbl::kCtrIndicator, 1, {}}}};
    m.external = external();
    return m;
  }
  // Adds the weight variable W = 1 + (row mod 3), row counted from 1, and weights by it.
  void weightByRowPattern() {
    host::ActiveFile& f = host::activeFile();
    // The dictionary must grow before the rows do, and the rows before W is written. W is then the
    // last variable: its number, counted from 1, is dict.size(), and its cell is at dict.size() -
    // 1.
    f.dict.add(numeric("W"));
    f.widenRows();
    // The weights run 2, 3, 1, 2 and so on: row 0 gets 1 + 1 % 3 = 2 and row 2 gets 1 + 3 % 3 = 1.
    for (int64_t c = 0; c < f.caseCount(); ++c) f.row(c)[f.dict.size() - 1].d = 1 + (c + 1) % 3;
    f.weightVar = f.dict.size();
  }
  // Compares a group's store with the R reference files store_<name>*.csv.
  void expectMatchesReference(const StoreSnapshot& s, const std::string& name,
                              const std::vector<std::string>& meanNames) {
    const auto cases = readReference("cox/store_" + name + ".csv");
    ASSERT_EQ(s.ncases, static_cast<int32_t>(cases.size()));
    for (size_t k = 0; k < cases.size(); ++k) {
      SCOPED_TRACE("store position " + std::to_string(k + 1));
      EXPECT_EQ(s.seq[k], std::stoi(cases[k][0]));
      EXPECT_EQ(s.status[k], std::stoi(cases[k][1]));
      EXPECT_EQ(s.time[k], std::stod(cases[k][2]));
    }
    std::map<std::string, std::string> summary;
    // The summary has one name and value per line. A name absent from the file makes stoi throw
    // below, so a gap in the reference cannot pass as 0.
    for (const auto& r : readReference("cox/store_" + name + "_summary.csv")) summary[r[0]] = r[1];
    EXPECT_EQ(s.counts.missing, std::stoi(summary["missing"]));
    EXPECT_EQ(s.counts.nonPositive, std::stoi(summary["nonpositive"]));
    EXPECT_EQ(s.counts.earlyCensored, std::stoi(summary["early"]));
    EXPECT_EQ(s.nstrat, std::stoi(summary["nstrat"]));
    EXPECT_EQ(s.ntime, std::stoi(summary["ntime"]));
    EXPECT_EQ(s.ntime2, std::stoi(summary["ntime2"]));
    for (int32_t st = 1; st <= s.nstrat; ++st)
      EXPECT_EQ(s.strlast[st - 1], std::stoi(summary["strlast" + std::to_string(st)]));
    ASSERT_EQ(s.xmean.size(), meanNames.size());
    // The tolerance is relative; the added 1e-15 keeps it above 0 for a mean of 0.
    for (size_t j = 0; j < meanNames.size(); ++j)
      EXPECT_NEAR(s.xmean[j], std::stod(summary["mean_" + meanNames[j]]),
                  1e-12 * std::fabs(s.xmean[j]) + 1e-15)
          << meanNames[j];
  }
};

TEST_P(CaseStoreTest, LungMatchesR) {
  loadCsv(dataPath("../../examples/lung.csv"));
  ASSERT_TRUE(prepare(lungModel()));
  const auto groups = loadGroups();
  ASSERT_EQ(groups.size(), 1u);
  expectMatchesReference(groups[0], "lung", {"age", "sex", "ecog"});
  // The design values are the case's values less the means.
  const StoreSnapshot& s = groups[0];
  const host::ActiveFile& f = host::activeFile();
  for (int32_t k = 0; k < s.ncases; k += 17) {
    const host::Cell8* row = f.row(s.seq[k] - 1);
    EXPECT_DOUBLE_EQ(s.design[k][0] + s.xmean[0], row[var("AGE") - 1].d);
    EXPECT_DOUBLE_EQ(s.design[k][2] + s.xmean[2], row[var("PH.ECOG") - 1].d);
  }
}

TEST_P(CaseStoreTest, WeightedLungMatchesR) {
  loadCsv(dataPath("../../examples/lung.csv"));
  weightByRowPattern();
  ASSERT_TRUE(prepare(lungModel()));
  const auto groups = loadGroups();
  ASSERT_EQ(groups.size(), 1u);
  expectMatchesReference(groups[0], "lung_weighted", {"age", "sex", "ecog"});
  // W was made from the row counted from 1, which is the sequence number here: case 5 has 1 + 5 %
  // 3 = 3.
  EXPECT_EQ(groups[0].weight[0], 1 + groups[0].seq[0] % 3);
}

TEST_P(CaseStoreTest, StratifiedVeteranWithCellTypeMatchesR) {
  loadCsv(dataPath("veteran.csv"), {"celltype"});
  ASSERT_TRUE(prepare(veteranModel()));
  const auto groups = loadGroups();
  ASSERT_EQ(groups.size(), 1u);
  expectMatchesReference(groups[0], "veteran", {"karno", "age", "ct1", "ct2", "ct3"});
  EXPECT_EQ(groups[0].strval[0].d, 1.0);
  EXPECT_EQ(groups[0].strval[1].d, 2.0);
}

// A hand-made group: TIME STATUS STRATUM X, in read order.
struct HandCase {
  const char* what;
  std::vector<std::vector<double>> rows;
  bool strata;
  std::vector<int32_t> seq;     // expected store order (sequence numbers)
  // 0 is a censored case, 1 an event with another event at its time still to come, 2 the last
  // event at its time.
  std::vector<int32_t> status;  // expected status codes
  std::vector<int32_t> strlast;
  // ntime counts the times with events. In these groups ntime2 is the largest number of events at
  // one time: 2 in the first, 3 in the last.
  int32_t early, missing, nonPositive, ntime, ntime2;
};

TEST_P(CaseStoreTest, HandMadeGroups) {
  constexpr double M = host::kSysmis;
  // Within a stratum the store runs from the latest time to the earliest. In the third group,
  // stratum 1 has no event and its two cases count as early; stratum 2 is stored as times 7, 3 and
  // stratum 3 as time 2, so seq is 4, 3, 5 and the strata end at positions 2 and 3.
  const std::vector<HandCase> cases = {
      {"ties: the censored case first, then the events, the last one closing the time",
       {{5, 1, 1, 0}, {5, 0, 1, 1}, {5, 1, 1, 2}, {8, 0, 1, 3}},
       false, {4, 2, 1, 3}, {0, 0, 1, 2}, {4}, 0, 0, 0, 1, 2},
      {"events at 9 and 5, censored at 12, 7 and 3: only the case at 3 goes",
       {{12, 0, 1, 0}, {9, 1, 1, 1}, {7, 0, 1, 2}, {5, 1, 1, 3}, {3, 0, 1, 4}},
       false, {1, 2, 3, 4}, {0, 2, 0, 2}, {4}, 1, 0, 0, 2, 1},
      {"a stratum without events is removed and the next one moves up",
       {{4, 0, 1, 0}, {6, 0, 1, 1}, {3, 1, 2, 2}, {7, 0, 2, 3}, {2, 1, 3, 4}},
       true, {4, 3, 5}, {0, 2, 2}, {2, 3}, 2, 0, 0, 2, 1},
      {"no event at all: nothing is kept",
       {{4, 0, 1, 0}, {6, 0, 1, 1}},
       false, {}, {}, {}, 2, 0, 0, 0, 0},
      {"missing with a negative time counts once, as missing; time 0 is non-positive",
       {{-1, 1, 1, M}, {0, 1, 1, 1}, {3, 1, 1, 2}, {M, 1, 1, 2}},
       false, {3}, {2}, {1}, 0, 2, 1, 1, 1},
      {"identical cases keep their read order",
       {{5, 1, 1, 7}, {5, 1, 1, 7}, {5, 1, 1, 7}},
       false, {1, 2, 3}, {1, 1, 2}, {3}, 0, 0, 0, 1, 3},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is set up once per test, but each hand-made group needs a fresh state, so the
    // pair is called by hand.
    TearDown();
    SetUp();
    std::vector<std::vector<host::Cell8>> rows;
    for (const auto& r : c.rows) rows.push_back({num(r[0]), num(r[1]), num(r[2]), num(r[3])});
    makeFile({numeric("TIME"), numeric("STATUS"), numeric("STRATUM"), numeric("X")}, rows);
    ModelSpec m{"TIME", "STATUS", c.strata ? "STRATUM" : "", {1.0}, {{"X"}}, {}};
    m.external = external();
    ASSERT_TRUE(prepare(m));
    const auto groups = loadGroups();
    ASSERT_EQ(groups.size(), 1u);
    const StoreSnapshot& s = groups[0];
    EXPECT_EQ(s.seq, c.seq);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.strlast, c.strlast);
    EXPECT_EQ(s.counts.earlyCensored, c.early);
    EXPECT_EQ(s.counts.missing, c.missing);
    EXPECT_EQ(s.counts.nonPositive, c.nonPositive);
    if (s.ncases > 0) {
      EXPECT_EQ(s.ntime, c.ntime);
      EXPECT_EQ(s.ntime2, c.ntime2);
    } else {
      // With no case kept the mean must still have its one entry, a plain 0 and not the NaN that
      // dividing 0 by 0 would give.
      EXPECT_EQ(s.xmean, std::vector<double>{0.0});
    }
    EXPECT_FALSE(host::CMNGLB.errflag);
  }
}

TEST_P(CaseStoreTest, StrataValuesFollowTheKeptStrata) {
  makeFile({numeric("TIME"), numeric("STATUS"), numeric("STRATUM"), numeric("X")},
           {{num(4), num(0), num(10), num(0)}, {num(3), num(1), num(20), num(1)},
            {num(2), num(1), num(30), num(2)}});
  ModelSpec m{"TIME", "STATUS", "STRATUM", {1.0}, {{"X"}}, {}};
  m.external = external();
  ASSERT_TRUE(prepare(m));
  const auto groups = loadGroups();
  ASSERT_EQ(groups.size(), 1u);
  // Stratum 10 has only a censored case and goes, so 20 must move up to the first place along with
  // its cases.
  ASSERT_EQ(groups[0].strval.size(), 2u);
  EXPECT_EQ(groups[0].strval[0].d, 20.0);
  EXPECT_EQ(groups[0].strval[1].d, 30.0);
}

TEST_P(CaseStoreTest, SequenceNumbersRunOnAcrossSplitGroups) {
  makeFile({numeric("G"), numeric("TIME"), numeric("STATUS"), numeric("X")},
           {{num(1), num(4), num(1), num(0)}, {num(1), num(2), num(1), num(1)},
            {num(2), num(5), num(1), num(2)}, {num(2), num(1), num(0), num(3)},
            {num(2), num(3), num(1), num(4)}});
  host::activeFile().splitVars = {1};
  ModelSpec m{"TIME", "STATUS", "", {1.0}, {{"X"}}, {}};
  m.external = external();
  ASSERT_TRUE(prepare(m));
  const auto groups = loadGroups();
  ASSERT_EQ(groups.size(), 2u);
  // The latest time comes first in each group. The numbers count read cases, dropped ones
  // included, so case 5 keeps its 5, and the second group starts at 3.
  EXPECT_EQ(groups[0].seq, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(groups[1].seq, (std::vector<int32_t>{3, 5}));  // case 4 is censored too early
  EXPECT_EQ(groups[1].counts.earlyCensored, 1);
}

// The weight of 2.5 sits on a case whose X is missing: the weight is checked even for a case that
// could not be used anyway.
TEST_P(CaseStoreTest, FractionalWeightStopsTheGroup) {
  makeFile({numeric("TIME"), numeric("STATUS"), numeric("X"), numeric("W")},
           {{num(4), num(1), num(0), num(1)}, {num(2), num(1), host::Cell8{.d = host::kSysmis},
                                                   num(2.5)}});
  host::activeFile().weightVar = 4;
  ModelSpec m{"TIME", "STATUS", "", {1.0}, {{"X"}}, {}};
  m.external = external();
  ASSERT_TRUE(prepare(m));
  loadGroups();
  EXPECT_TRUE(messageLogged(cox::kMsgFractionalWeight));
  EXPECT_TRUE(host::CMNGLB.errflag);
}

TEST_P(CaseStoreTest, NoCovariatesStillMarksTheTimes) {
  makeFile({numeric("TIME"), numeric("STATUS")},
           {{num(4), num(1)}, {num(4), num(1)}, {num(2), num(0)}, {num(1), num(1)}});
  ModelSpec m{"TIME", "STATUS", "", {1.0}, {}, {}};
  m.external = external();
  ASSERT_TRUE(prepare(m));
  const auto groups = loadGroups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].seq, (std::vector<int32_t>{1, 2, 3, 4}));
  // The times are 4, 4, 2, 1: the first event at 4 gets 1 and the second closes the time with 2.
  // The case censored at 2 stays because the event at 1 comes before it.
  EXPECT_EQ(groups[0].status, (std::vector<int32_t>{1, 2, 0, 2}));
  EXPECT_EQ(groups[0].ntime, 2);
}

INSTANTIATE_TEST_SUITE_P(Stores, CaseStoreTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "External" : "Memory"; });

// The two stores built from the same data hold the same cases in the same order with the
// same codes, strata, means and centred values, to the last bit.
class StoreAgreementTest : public CoxCasesTest {
 protected:
  // Starts from a fresh state so that one test can load the data twice. The checks are EXPECT
  // because gtest's ASSERT needs a void function; without a group an empty snapshot is returned,
  // and the caller's check of ncases stops there.
  StoreSnapshot build(const std::string& data, const std::vector<std::string>& strings,
                      ModelSpec model, bool external) {
    TearDown();
    SetUp();
    loadCsv(dataPath(data), strings);
    model.external = external;
    EXPECT_TRUE(prepare(model));
    auto groups = loadGroups();
    EXPECT_EQ(groups.size(), 1u);
    return groups.empty() ? StoreSnapshot{} : groups[0];
  }
};

TEST_F(StoreAgreementTest, MemoryAndExternalStoresAreIdentical) {
  struct Data {
    std::string file;
    std::vector<std::string> strings;
    ModelSpec model;
  };
  const std::vector<Data> data = {
      {"../../examples/lung.csv", {}, {"TIME", "STATUS", "SEX", {2.0}, {{"AGE"}, {"PH.ECOG"}, {"AGE", "PH.ECOG"}}, {}}},
      {"veteran.csv", {"celltype"},
       {"TIME", "STATUS", "TRT", {1.0}, {{"KARNO"}, {"CELLTYPE"}, {"KARNO", "CELLTYPE"}},
        {{"CELLTYPE", cox::tbl::kCtrNone, 0, {}}}}},
      {"veteran.csv", {"celltype"},
       {"TIME", "STATUS", "CELLTYPE", {1.0}, {{"KARNO"}, {"AGE"}}, {}}},
  };
  for (const Data& d : data) {
    SCOPED_TRACE(d.file + " strata " + d.model.strata);
    const StoreSnapshot memory = build(d.file, d.strings, d.model, false);
    const StoreSnapshot scratch = build(d.file, d.strings, d.model, true);
    // Two empty stores would agree on everything below.
    ASSERT_GT(memory.ncases, 0);
    EXPECT_EQ(memory.ncases, scratch.ncases);
    EXPECT_EQ(memory.seq, scratch.seq);
    EXPECT_EQ(memory.status, scratch.status);
    EXPECT_EQ(memory.time, scratch.time);
    EXPECT_EQ(memory.weight, scratch.weight);
    EXPECT_EQ(memory.design, scratch.design);
    EXPECT_EQ(memory.xmean, scratch.xmean);
    EXPECT_EQ(memory.strlast, scratch.strlast);
    EXPECT_EQ(memory.nstrat, scratch.nstrat);
    EXPECT_EQ(memory.ntime, scratch.ntime);
    EXPECT_EQ(memory.ntime2, scratch.ntime2);
    ASSERT_EQ(memory.strval.size(), scratch.strval.size());
    // Strata are compared as raw bits because CELLTYPE's values are strings, not numbers.
    for (size_t s = 0; s < memory.strval.size(); ++s)
      EXPECT_EQ(memory.strval[s].u, scratch.strval[s].u);
  }
}

// The store read from the group's rows on the worker threads against the one read case by
// case through the buffer (the scratch-file store), on a file large enough for many pieces of
// rows: split groups, a selection, unusable weights, missing values, times not above 0, tied
// times and string strata. They must agree to the last bit, and the rows' store must be the
// same at every thread count.
TEST_F(StoreAgreementTest, RowsReadOnWorkerThreadsMatchTheCaseByCaseStore) {
  constexpr int32_t kRows = 40000;
  std::vector<std::vector<host::Cell8>> rows;
  std::vector<uint8_t> selected;
  uint32_t state = 12345;
  // A linear congruential generator with a fixed start, so every run has the same rows. The comma
  // operator steps the state first and then returns 0 to 999 from its upper bits, as the lowest
  // bits of such a generator repeat after a few steps.
  auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 8) % 1000; };
  const char* strata[] = {"north", "south", "east"};
  for (int32_t r = 0; r < kRows; ++r) {
    const uint32_t a = next(), b = next(), c = next();
    const double time = a < 5 ? 0.0 : a < 10 ? host::kSysmis : double(1 + a % 97);
    // Usable weights stay whole, 1 to 3, since a fractional one stops the group. The status also
    // comes from b % 3, so a usable event always weighs 1 and a censored case 2 or 3.
    const double weight = b < 20 ? 0.0 : b < 30 ? host::kSysmis : double(1 + b % 3);
    // Dividing by 37 gives values that are rounded, so a mean added up in another order could
    // differ in its last bit.
    const double x2 = c < 15 ? host::kSysmis : (double(c) - 500.0) / 37.0;
    rows.push_back({num(r < 26000 ? 1 : 2), num(time), num(b % 3 == 0 ? 1 : 0),
                    str(strata[c % 3]), num(double(a) / 10.0), num(x2), num(weight)});
    selected.push_back(c % 11 != 0);
  }
  const ModelSpec model{"TIME", "STATUS", "S", {1.0}, {{"X1"}, {"X2"}, {"X1", "X2"}}, {}};
  auto build = [&](bool external, int32_t threads) {
    TearDown();
    SetUp();
    host::setWorkerThreads(threads);
    makeFile({numeric("G"), numeric("TIME"), numeric("STATUS"), string8("S", 8),
              numeric("X1"), numeric("X2"), numeric("W")},
             rows);
    host::ActiveFile& f = host::activeFile();
    f.splitVars = {1};
    f.weightVar = 7;
    // X1 is a / 10 and never negative, so the text is true of every row; the rows left out come
    // from the flags alone, and count has to match the flags that are set.
    f.selection.condition = "X1 >= 0";
    f.selection.selected = selected;
    for (uint8_t flag : selected) f.selection.count += flag;
    ModelSpec m = model;
    m.external = external;
    EXPECT_TRUE(prepare(m));
    auto groups = loadGroups();
    host::setWorkerThreads(0);
    return groups;
  };
  auto expectSame = [](const StoreSnapshot& a, const StoreSnapshot& b) {
    EXPECT_EQ(a.ncases, b.ncases);
    EXPECT_EQ(a.seq, b.seq);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.weight, b.weight);
    EXPECT_EQ(a.design, b.design);
    EXPECT_EQ(a.xmean, b.xmean);
    EXPECT_EQ(a.strlast, b.strlast);
    EXPECT_EQ(a.ntime, b.ntime);
    EXPECT_EQ(a.ntime2, b.ntime2);
    EXPECT_EQ(a.counts.missing, b.counts.missing);
    EXPECT_EQ(a.counts.nonPositive, b.counts.nonPositive);
    EXPECT_EQ(a.counts.earlyCensored, b.counts.earlyCensored);
    ASSERT_EQ(a.strval.size(), b.strval.size());
    for (size_t s = 0; s < a.strval.size(); ++s) EXPECT_EQ(a.strval[s].u, b.strval[s].u);
  };
  const auto byCase = build(true, 1);
  ASSERT_EQ(byCase.size(), 2u);
  // Of the group's 26000 rows the selection leaves about 23600 and the unusable values take some
  // more, which still leaves more than 16384.
  ASSERT_GT(byCase[0].ncases, 2 * 8192) << "the first group spans several pieces of rows";
  EXPECT_GT(byCase[0].counts.missing, 0);
  EXPECT_GT(byCase[0].counts.nonPositive, 0);
  // Matching the same one-thread scratch store at 1, 3 and 8 threads also means that the three
  // runs match one another.
  for (int32_t threads : {1, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const auto fromRows = build(false, threads);
    ASSERT_EQ(fromRows.size(), byCase.size());
    for (size_t g = 0; g < byCase.size(); ++g) {
      SCOPED_TRACE("group " + std::to_string(g + 1));
      expectSame(fromRows[g], byCase[g]);
    }
  }
}

}  // namespace
