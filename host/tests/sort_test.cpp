// The sort with caller exits, in memory and through run files, against a comparison sort.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/session.h"
#include "host/sort.h"
#include "host/workarea.h"

namespace {

namespace fs = std::filesystem;

// What the exits see: the records fed in, the records handed back, and when to interrupt.
struct ExitState {
  std::vector<std::vector<double>> input;
  std::vector<std::vector<double>> output;
  size_t next = 0;
  int32_t inputCalls = 0;
  int32_t outputCalls = 0;
  int32_t interruptInputAt = -1;   // the input call (1-based) that answers 14
  int32_t interruptOutputAt = -1;  // the output call (1-based) that answers 14
  int32_t wrongCells = 0;          // calls whose cell count was not the record length
  int32_t recordLength = 0;
  fs::path watchDir;               // a folder that must stay empty while the sort runs
  int32_t filesSeen = 0;
};
ExitState gExits;

int32_t countFiles(const fs::path& dir) {
  if (dir.empty()) return 0;
  return int32_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

int32_t readExit(int32_t&, double* record, int32_t& cells) {
  ++gExits.inputCalls;
  if (cells != gExits.recordLength) ++gExits.wrongCells;
  if (gExits.inputCalls == gExits.interruptInputAt) return 14;
  if (gExits.next == gExits.input.size()) return 1;
  std::copy(gExits.input[gExits.next].begin(), gExits.input[gExits.next].end(), record);
  ++gExits.next;
  return 0;
}

int32_t writeExit(int32_t&, double* record, int32_t& cells) {
  ++gExits.outputCalls;
  if (cells != gExits.recordLength) ++gExits.wrongCells;
  gExits.filesSeen = std::max(gExits.filesSeen, countFiles(gExits.watchDir));
  if (gExits.outputCalls == gExits.interruptOutputAt) return 14;
  gExits.output.emplace_back(record, record + cells);
  return 0;
}

double text8(const std::string& s) {
  char c[8];
  std::memset(c, ' ', 8);
  std::memcpy(c, s.data(), std::min<size_t>(8, s.size()));
  double d;
  std::memcpy(&d, c, 8);
  return d;
}

// The key description as the callers lay it out: positions, then directions, then widths.
struct Key {
  int32_t position, direction, width;
};
std::vector<int32_t> describe(const std::vector<Key>& keys) {
  std::vector<int32_t> d;
  for (auto& k : keys) d.push_back(k.position);
  for (auto& k : keys) d.push_back(k.direction);
  for (auto& k : keys) d.push_back(k.width);
  return d;
}

// The expected order, by a plain comparison sort: doubles as doubles, strings as unsigned
// bytes of min(w, 8).
std::vector<std::vector<double>> referenceSort(std::vector<std::vector<double>> records,
                                               const std::vector<Key>& keys) {
  std::stable_sort(records.begin(), records.end(), [&](const auto& a, const auto& b) {
    for (const Key& k : keys) {
      const double x = a[k.position - 1], y = b[k.position - 1];
      int c = 0;
      if (k.width == 0) {
        c = x < y ? -1 : (y < x ? 1 : 0);
      } else {
        c = std::memcmp(&x, &y, size_t(std::min(k.width, 8)));
      }
      if (c != 0) return k.direction > 0 ? c < 0 : c > 0;
    }
    return false;
  });
  return records;
}

class RecordSort : public ::testing::Test {
 protected:
  void SetUp() override {
    gExits = ExitState{};
    host::clearInternalNotes();
    char pattern[] = "/tmp/velk-sort-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tempDir = pattern;
    const char* old = getenv("TMPDIR");
    oldTmp = old ? old : "";
    hadTmp = old != nullptr;
    setenv("TMPDIR", tempDir.c_str(), 1);
  }
  void TearDown() override {
    host::setSortMemoryBudget(0);
    host::test::failSortRunWrites(false);
    if (hadTmp) {
      setenv("TMPDIR", oldTmp.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    EXPECT_EQ(countFiles(tempDir), 0) << "the sort left files behind";
    fs::remove_all(tempDir);
  }
  int32_t sort(int32_t recordLength, const std::vector<int32_t>& keys, int32_t keyCount) {
    gExits.recordLength = recordLength;
    int32_t result = -1;
    int32_t r = host::SRTFIL(host::theWorkArea(), readExit, writeExit, recordLength, keys.data(),
                             keyCount, 0, true, result, host::Idx4{0}, 0);
    EXPECT_EQ(r, result);
    return r;
  }
  fs::path tempDir;
  std::string oldTmp;
  bool hadTmp = false;
};

std::vector<std::vector<double>> randomRecords(int32_t n, int32_t length, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> small(-3, 3);
  std::uniform_real_distribution<double> real(-1e6, 1e6);
  const char* words[] = {"alpha", "alpine", "Beta", "beta", "\xE9t\xE9", "", "zz"};
  std::vector<std::vector<double>> out(n, std::vector<double>(length));
  for (int32_t i = 0; i < n; ++i) {
    out[i][0] = double(i);  // the input rank: lets stability be seen
    out[i][1] = small(rng) * 0.5;
    out[i][2] = text8(words[small(rng) + 3]);
    out[i][3] = real(rng);
    out[i][4] = small(rng) == 0 ? -DBL_MAX : small(rng) * 1.0;
    if (small(rng) == 3) out[i][1] = -0.0;
    for (int32_t c = 5; c < length; ++c) out[i][c] = real(rng);
  }
  return out;
}

struct SortCase {
  const char* name;
  int64_t budget;  // 0: the default, so the records stay in memory
  int32_t records;
  std::vector<Key> keys;
  int32_t minRunFiles;  // 0: the sort must stay in memory
};

class RecordSortCases : public RecordSort, public ::testing::WithParamInterface<SortCase> {};

TEST_P(RecordSortCases, AgreesWithAStableComparisonSort) {
  const SortCase& c = GetParam();
  const int32_t length = 7;
  gExits.input = randomRecords(c.records, length, 11);
  gExits.watchDir = tempDir;
  host::setSortMemoryBudget(c.budget);
  std::vector<int32_t> keys = describe(c.keys);
  ASSERT_EQ(sort(length, keys, int32_t(c.keys.size())), 0);
  EXPECT_EQ(gExits.output, referenceSort(gExits.input, c.keys));
  EXPECT_EQ(gExits.inputCalls, c.records + 1);  // every record, then the end
  EXPECT_EQ(gExits.outputCalls, c.records);
  EXPECT_EQ(gExits.wrongCells, 0);
  if (c.minRunFiles == 0) {
    EXPECT_EQ(host::test::lastSortRunCount(), 0);
  } else {
    EXPECT_GE(host::test::lastSortRunCount(), c.minRunFiles);
  }
  EXPECT_EQ(gExits.filesSeen, 0);  // run files have no name even while in use
}

const std::vector<Key> kMixedKeys = {{2, -1, 0}, {3, 1, 5}, {5, 1, 0}};
const std::vector<Key> kStringFirst = {{3, -1, 8}, {2, 1, 0}, {4, -1, 0}};

INSTANTIATE_TEST_SUITE_P(
    Layouts, RecordSortCases,
    ::testing::Values(SortCase{"memory_mixed", 0, 3000, kMixedKeys, 0},
                      SortCase{"memory_string_first", 0, 3000, kStringFirst, 0},
                      SortCase{"memory_few", 0, 5, kMixedKeys, 0},
                      SortCase{"memory_none", 0, 0, kMixedKeys, 0},
                      // About 40 records per run: more runs than one merge takes (64), so
                      // the runs are merged twice.
                      SortCase{"external_many_runs", 3500, 6000, kMixedKeys, 65},
                      SortCase{"external_few_runs", 60000, 3000, kStringFirst, 2},
                      SortCase{"external_one_record_runs", 1, 150, kMixedKeys, 150}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordSort, NumbersCompareAsNumbers) {
  // Worked by hand: ascending on cell 1, ranks in cell 2.
  // sysmis lowest, -0.0 equal to 0.0 (input order kept), negatives before positives.
  gExits.input = {{2.0, 0}, {-0.0, 1}, {-DBL_MAX, 2}, {0.0, 3}, {-7.5, 4}, {-0.0, 5}, {1e-300, 6}};
  ASSERT_EQ(sort(2, describe({{1, 1, 0}}), 1), 0);
  std::vector<double> ranks;
  for (auto& r : gExits.output) ranks.push_back(r[1]);
  EXPECT_EQ(ranks, (std::vector<double>{2, 4, 1, 3, 5, 6, 0}));
}

TEST_F(RecordSort, StringWidthLimitsTheBytesCompared) {
  // Width 3: "abcz" and "abca" are equal and keep their input order; 0xE9 sorts after 'z'.
  gExits.input = {{text8("abcz"), 0}, {text8("\xE9"), 1}, {text8("abca"), 2}, {text8("abb"), 3}};
  ASSERT_EQ(sort(2, describe({{1, 1, 3}}), 1), 0);
  std::vector<double> ranks;
  for (auto& r : gExits.output) ranks.push_back(r[1]);
  EXPECT_EQ(ranks, (std::vector<double>{3, 0, 2, 1}));
}

TEST_F(RecordSort, InterruptInTheInputEndsTheSort) {
  gExits.input = randomRecords(100, 7, 3);
  gExits.interruptInputAt = 40;
  host::setSortMemoryBudget(2000);  // runs have been written by then
  EXPECT_EQ(sort(7, describe(kMixedKeys), 3), 14);
  EXPECT_EQ(gExits.inputCalls, 40);
  EXPECT_EQ(gExits.outputCalls, 0);
}

TEST_F(RecordSort, InterruptInTheOutputEndsTheSort) {
  for (int64_t budget : {int64_t(0), int64_t(2000)}) {
    gExits = ExitState{};
    gExits.input = randomRecords(100, 7, 3);
    gExits.interruptOutputAt = 10;
    host::setSortMemoryBudget(budget);
    EXPECT_EQ(sort(7, describe(kMixedKeys), 3), 14) << budget;
    EXPECT_EQ(gExits.outputCalls, 10) << budget;
    EXPECT_EQ(gExits.output.size(), 9u) << budget;
  }
}

TEST_F(RecordSort, UnusableDescriptionsGiveResultTwo) {
  gExits.input = randomRecords(10, 7, 5);
  const struct {
    const char* what;
    int32_t length;
    std::vector<Key> keys;
  } bad[] = {
      {"position 0", 7, {{0, 1, 0}}},
      {"position past the record", 7, {{8, 1, 0}}},
      {"direction 0", 7, {{1, 0, 0}}},
      {"direction 2", 7, {{1, 2, 0}}},
      {"negative width", 7, {{1, 1, -1}}},
      {"record length 0", 0, {{1, 1, 0}}},
      {"no keys", 7, {}},
  };
  for (const auto& b : bad) {
    std::vector<int32_t> keys = describe(b.keys);
    keys.resize(std::max<size_t>(keys.size(), 3));
    EXPECT_EQ(sort(b.length, keys, int32_t(b.keys.size())), 2) << b.what;
  }
  EXPECT_EQ(gExits.inputCalls, 0);
  EXPECT_EQ(gExits.outputCalls, 0);
}

TEST_F(RecordSort, RunFileWriteFailureIsNoRoom) {
  gExits.input = randomRecords(200, 7, 9);
  host::setSortMemoryBudget(2000);
  host::test::failSortRunWrites(true);
  EXPECT_EQ(sort(7, describe(kMixedKeys), 3), 3);
  EXPECT_EQ(gExits.outputCalls, 0);
}

TEST_F(RecordSort, MissingTemporaryFolderIsNoRoom) {
  gExits.input = randomRecords(200, 7, 9);
  host::setSortMemoryBudget(2000);
  setenv("TMPDIR", (tempDir / "absent").c_str(), 1);
  EXPECT_EQ(sort(7, describe(kMixedKeys), 3), 3);
  EXPECT_EQ(gExits.outputCalls, 0);
}

TEST_F(RecordSort, PreparationIsAFormality) {
  int32_t result = -1, size = -1;
  std::vector<int32_t> keys = describe(kMixedKeys);
  host::SRTFMC(7, 0, 3, keys.data(), 1000, result, size);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(size, 1);
}

}  // namespace
