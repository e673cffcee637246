// Temporary matrices: find-or-add, stable rows, reading positions and their sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/parallel.h"
#include "host/pool.h"
#include "host/session.h"
#include "host/tempmat.h"
#include "host/workarea.h"
#include "../src/sorting/rowtable.h"

namespace {

using host::Idx4;
using host::Idx8;

// Up to 8 characters, blank padded, in one cell.
double text8(const char* s) {
  host::Cell8 c;
  std::memset(c.c, ' ', 8);
  std::memcpy(c.c, s, std::min<size_t>(8, std::strlen(s)));
  return c.d;
}

class TempMatrix : public ::testing::Test {
 protected:
  host::WorkArea& wa = host::theWorkArea();
  void SetUp() override {
    host::clearInternalNotes();
    host::TMOPEN(wa);
    matrixBlocks = wa.liveBlocks(host::kLevelMatrix);
    memoryBlocks = wa.liveBlocks(host::kLevelHostMemory);
  }
  void TearDown() override {
    host::TMCLOS(wa);
    host::test::clearAllocationFaults();
    EXPECT_EQ(wa.liveBlocks(host::kLevelMatrix), matrixBlocks);
    EXPECT_EQ(wa.liveBlocks(host::kLevelHostMemory), memoryBlocks);
  }
  // Adds (or finds) a one-cell key.
  Idx8 get(int32_t m, double key, bool& isNew) { return host::TMGETV(wa, wa, m, key, isNew); }
  // The rows a reading position lists, as each row's first key cell.
  std::vector<double> firstKeys(Idx4 vec, int32_t n, int32_t column = 1) {
    std::vector<double> out;
    for (int32_t i = 0; i < n; ++i)
      out.push_back(wa.f64(Idx8{wa.i32(Idx4{vec.v + i}) + column - 1}));
    return out;
  }
  bool noMisuse() const {
    return std::none_of(host::internalNotes().begin(), host::internalNotes().end(),
                        [](const std::string& n) { return n.rfind("952", 0) == 0; });
  }
  int64_t matrixBlocks = 0;
  int64_t memoryBlocks = 0;
};

TEST_F(TempMatrix, RepeatedKeyAddsNoRow) {
  int32_t m = host::TMNEWT(wa, wa, 1, 2);
  ASSERT_GT(m, 0);
  bool isNew = false;
  Idx8 a = get(m, 5.0, isNew);
  ASSERT_NE(a.v, 0);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(wa.f64(a), 0.0);
  EXPECT_EQ(wa.f64(Idx8{a.v + 1}), 0.0);
  EXPECT_EQ(wa.f64(Idx8{a.v - 1}), 5.0);  // the key cell just before the data
  wa.f64(a) = 2.5;
  Idx8 b = get(m, 5.0, isNew);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(b.v, a.v);
  EXPECT_EQ(wa.f64(b), 2.5);
  Idx8 c = get(m, -5.0, isNew);
  EXPECT_TRUE(isNew);
  EXPECT_NE(c.v, a.v);
  EXPECT_EQ(host::TMSIZE(wa, m), 2);
  EXPECT_EQ(host::TMCGET(wa, wa, m, 5.0).v, a.v);
  EXPECT_EQ(host::TMCGET(wa, wa, m, 7.0).v, 0);  // absent: look-up adds nothing
  EXPECT_EQ(host::TMSIZE(wa, m), 2);
  host::TMFREE(wa, wa, m);
  EXPECT_TRUE(noMisuse());
}

TEST_F(TempMatrix, WideKeysCompareEveryCell) {
  // KM's form: a key of the whole case row and one data cell.
  int32_t m = host::TMNEWT(wa, wa, 3, 1);
  double k1[3] = {1.0, 2.0, 3.0};
  double k2[3] = {1.0, 2.0, 4.0};  // differs only in the last cell
  bool isNew = false;
  Idx8 a = host::TMGETV(wa, wa, m, k1[0], isNew);
  EXPECT_TRUE(isNew);
  Idx8 b = host::TMGETV(wa, wa, m, k2[0], isNew);
  EXPECT_TRUE(isNew);
  EXPECT_NE(a.v, b.v);
  EXPECT_EQ(host::TMGETV(wa, wa, m, k1[0], isNew).v, a.v);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(host::TMSIZE(wa, m), 2);
}

TEST_F(TempMatrix, KeyOnlyRowsStillGiveAValidIndex) {
  // Cox's stratum matrix has no data cells; the index is only tested against 0.
  int32_t m = host::TMNEWT(wa, wa, 1, 0);
  bool isNew = false;
  for (int k = 0; k < 16; ++k) EXPECT_NE(get(m, k, isNew).v, 0);
  EXPECT_EQ(host::TMSIZE(wa, m), 16);
}

TEST_F(TempMatrix, RowsStayInPlaceWhileTheMatrixGrows) {
  int32_t m = host::TMNEWT(wa, wa, 2, 1);
  const int32_t n = 300000;
  std::vector<int32_t> where(n);
  bool isNew = false;
  for (int32_t i = 0; i < n; ++i) {
    double key[2] = {double(i % 1000), double(i / 1000)};
    Idx8 d = host::TMGETV(wa, wa, m, key[0], isNew);
    ASSERT_TRUE(isNew);
    where[i] = d.v;
    wa.f64(d) = i + 0.5;
  }
  ASSERT_EQ(host::TMSIZE(wa, m), n);
  for (int32_t i = 0; i < n; i += 7) {
    double key[2] = {double(i % 1000), double(i / 1000)};
    Idx8 d = host::TMCGET(wa, wa, m, key[0]);
    ASSERT_EQ(d.v, where[i]);
    ASSERT_EQ(wa.f64(d), i + 0.5);
  }
}

TEST_F(TempMatrix, StripEmptiesAndTheMatrixCanBeRefilled) {
  int32_t m = host::TMNEWT(wa, wa, 1, 1);
  bool isNew = false;
  for (int k = 0; k < 100; ++k) wa.f64(get(m, k, isNew)) = 9.0;
  host::TMSTRP(wa, wa, m);
  EXPECT_EQ(host::TMSIZE(wa, m), 0);
  EXPECT_EQ(host::TMCGET(wa, wa, m, 3.0).v, 0);
  EXPECT_EQ(wa.liveBlocks(host::kLevelMatrix), matrixBlocks);
  Idx8 d = get(m, 3.0, isNew);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(wa.f64(d), 0.0);  // no data survives from before
  EXPECT_EQ(host::TMSIZE(wa, m), 1);
}

TEST_F(TempMatrix, ReadingPositionListsRowsInCreationOrder) {
  int32_t m = host::TMNEWT(wa, wa, 1, 1);
  bool isNew = false;
  const std::vector<double> keys = {4.0, -1.0, 7.5, 0.0};
  for (double k : keys) get(m, k, isNew);
  Idx4 vec = host::TMPOIN(wa, m);
  ASSERT_GT(vec.v, 0);
  EXPECT_EQ(firstKeys(vec, 4), keys);
  const host::BlockInfo* b = wa.blockAt(host::to8(vec));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->level, host::kLevelHostMemory);
  host::TMDSCP(wa, m, vec);
  EXPECT_NE(wa.blockAt(host::to8(vec)), nullptr);  // the vector outlives the position
  EXPECT_TRUE(noMisuse());
}

TEST_F(TempMatrix, ReadingPositionOfAnEmptyMatrixIsAOneSlotVector) {
  int32_t m = host::TMNEWT(wa, wa, 1, 1);
  Idx4 vec = host::TMPOIN(wa, m);
  ASSERT_GT(vec.v, 0);
  const host::BlockInfo* b = wa.blockAt(host::to8(vec));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->slots, 1);
  int32_t keys[1] = {1}, types[1] = {3};
  EXPECT_EQ(host::TMSORT(wa, wa, m, vec, keys, types, 1), 0);
  host::TMDSCP(wa, m, vec);
}

TEST_F(TempMatrix, VectorGivenBackByTheCallerIsNotFreedAgain) {
  int32_t m = host::TMNEWT(wa, wa, 1, 1);
  bool isNew = false;
  for (int k = 0; k < 5; ++k) get(m, k, isNew);
  Idx4 given = host::TMPOIN(wa, m);
  Idx4 kept = host::TMPOIN(wa, m);
  host::TMDSCP(wa, m, given);
  // The caller gives back the position and its 5 references, as the Cox coding table does.
  host::FREMEM(given.v, 4, 4, 5, wa);
  EXPECT_EQ(wa.blockAt(host::to8(given)), nullptr);
  // A host block taken in its place must survive TMFREE.
  Idx8 other = wa.allocate(3, host::kLevelHostMemory, "GETMEM");
  ASSERT_EQ(other.v, host::to8(given).v);  // first fit puts it where the vector was
  host::TMFREE(wa, wa, m);
  EXPECT_EQ(wa.blockAt(host::to8(kept)), nullptr);
  EXPECT_NE(wa.blockAt(other), nullptr);
  EXPECT_TRUE(noMisuse());
  wa.release(other, host::kLevelHostMemory, "GETMEM");
}

TEST_F(TempMatrix, CloseFreesEveryMatrixAndVector) {
  bool isNew = false;
  for (int t = 0; t < 3; ++t) {
    int32_t m = host::TMNEWT(wa, wa, 1, 1);
    for (int k = 0; k < 50; ++k) get(m, k, isNew);
    host::TMPOIN(wa, m);
  }
  host::TMCLOS(wa);
  EXPECT_EQ(wa.liveBlocks(host::kLevelMatrix), matrixBlocks);
  EXPECT_EQ(wa.liveBlocks(host::kLevelHostMemory), memoryBlocks);
}

TEST_F(TempMatrix, CommandEndReleasesWhatTheProcedureLeft) {
  host::beginCommand({"TEST", "-", 0, {}});
  int32_t m = host::TMNEWT(wa, wa, 1, 1);
  bool isNew = false;
  get(m, 1.0, isNew);
  host::TMPOIN(wa, m);
  host::endCommand();
  EXPECT_EQ(wa.liveBlocks(host::kLevelMatrix), matrixBlocks);
  EXPECT_EQ(host::TMSIZE(wa, m), 0);  // the handle is gone
}

TEST_F(TempMatrix, RefusedRequestsAllocateNothing) {
  int32_t m = host::TMNEWT(wa, wa, 1, 1);
  bool isNew = true;
  host::test::failRequest(1);
  EXPECT_EQ(get(m, 1.0, isNew).v, 0);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(host::TMSIZE(wa, m), 0);
  EXPECT_NE(get(m, 1.0, isNew).v, 0);
  host::test::failRequest(1);
  EXPECT_EQ(host::TMPOIN(wa, m).v, 0);
  EXPECT_EQ(wa.liveBlocks(host::kLevelHostMemory), memoryBlocks);
}

TEST_F(TempMatrix, MisuseIsRefusedAndNoted) {
  EXPECT_EQ(host::TMNEWT(wa, wa, 0, 1), 0);
  EXPECT_EQ(host::TMNEWT(wa, wa, 1, -1), 0);
  bool isNew = false;
  EXPECT_EQ(get(12345678, 1.0, isNew).v, 0);
  EXPECT_EQ(host::TMSIZE(wa, 12345678), 0);
  int32_t m = host::TMNEWT(wa, wa, 1, 1);
  get(m, 1.0, isNew);
  get(m, 2.0, isNew);
  Idx4 vec = host::TMPOIN(wa, m);
  const struct {
    int32_t column, type;
  } bad[] = {{0, 3}, {3, 3}, {1, 2}, {2, 0}};
  for (auto b : bad) {
    EXPECT_EQ(host::TMSORT(wa, wa, m, vec, &b.column, &b.type, 1), 2) << b.column << "," << b.type;
  }
  int32_t col = 1, type = 3;
  EXPECT_EQ(host::TMSORT(wa, wa, m, Idx4{vec.v + 2}, &col, &type, 1), 2);  // not a position
#ifdef VELK_DEBUG
  EXPECT_FALSE(noMisuse());
#endif
}

// A table of one-key sorts: keys in creation order and the creation ranks expected after an
// ascending stable sort, worked by hand.
struct OneKeyCase {
  const char* name;
  int32_t type;
  std::vector<double> keys;
  std::vector<int> expected;  // 0-based creation ranks in sorted order
};

class TempMatrixSort : public TempMatrix, public ::testing::WithParamInterface<OneKeyCase> {};

TEST_P(TempMatrixSort, OrdersTheVectorStably) {
  const OneKeyCase& c = GetParam();
  // Key column 1 holds the sort value, column 2 the creation rank (keeps keys distinct).
  int32_t m = host::TMNEWT(wa, wa, 2, 1);
  bool isNew = false;
  for (size_t i = 0; i < c.keys.size(); ++i) {
    double key[2] = {c.keys[i], double(i)};
    wa.f64(host::TMGETV(wa, wa, m, key[0], isNew)) = 100.0 + double(i);
  }
  Idx4 vec = host::TMPOIN(wa, m);
  int32_t col = 1;
  ASSERT_EQ(host::TMSORT(wa, wa, m, vec, &col, &c.type, 1), 0);
  std::vector<double> ranks = firstKeys(vec, int32_t(c.keys.size()), 2);
  std::vector<double> want(c.expected.begin(), c.expected.end());
  EXPECT_EQ(ranks, want);
  // The rows did not move: the data cell still follows its own key.
  std::vector<double> data = firstKeys(vec, int32_t(c.keys.size()), 3);
  for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(data[i], 100.0 + ranks[i]);
}

const double kSys = -DBL_MAX;

INSTANTIATE_TEST_SUITE_P(
    Keys, TempMatrixSort,
    ::testing::Values(
        OneKeyCase{"negatives", 3, {3.0, -2.0, 0.5, -10.0, 2.0}, {3, 1, 2, 4, 0}},
        OneKeyCase{"ties_keep_creation_order", 3, {2.0, 1.0, 2.0, 1.0, 2.0}, {1, 3, 0, 2, 4}},
        // -0.0 is equal to 0.0: both stay in creation order among the zeros.
        OneKeyCase{"negative_zero", 3, {0.0, -0.0, -1.0, 0.0, -0.0}, {2, 0, 1, 3, 4}},
        OneKeyCase{"sysmis_lowest", 3, {-1e300, kSys, 5.0, kSys}, {1, 3, 0, 2}},
        // Unsigned bytes: 'A' (0x41) < 'Z' < 'a' (0x61) < 0xE9; blank (0x20) before letters.
        OneKeyCase{"bytes_unsigned", 1,
                   {text8("a"), text8("\xE9t\xE9"), text8("Z"),
                    text8("A"), text8(" B"), text8("AB")},
                   {4, 3, 5, 2, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TempMatrix, TwoKeysOfBothTypesOnAKeyAndADataColumn) {
  // Key: stratum string, time, creation rank (keeps rows distinct); data: the status class.
  int32_t m = host::TMNEWT(wa, wa, 3, 1);
  struct Row {
    const char* stratum;
    double time, status;
  };
  const Row rows[] = {{"b", 3.0, 1}, {"a", 5.0, 0}, {"b", 1.0, 2}, {"a", -1.0, 1}, {"a", 5.0, 1}};
  bool isNew = false;
  double rank = 0;
  for (const Row& r : rows) {
    double key[3] = {text8(r.stratum), r.time, rank++};
    wa.f64(host::TMGETV(wa, wa, m, key[0], isNew)) = r.status;
  }
  Idx4 vec = host::TMPOIN(wa, m);
  int32_t cols[2] = {1, 2}, types[2] = {1, 3};
  ASSERT_EQ(host::TMSORT(wa, wa, m, vec, cols, types, 2), 0);
  // a: -1 (3), 5 (1), 5 (4); b: 1 (2), 3 (0).
  EXPECT_EQ(firstKeys(vec, 5, 3), (std::vector<double>{3, 1, 4, 2, 0}));
  // Then by the data column alone (KM's status-class key): 0, 1, 1, 1, 2, stable.
  int32_t col = 4, type = 3;
  ASSERT_EQ(host::TMSORT(wa, wa, m, vec, &col, &type, 1), 0);
  EXPECT_EQ(firstKeys(vec, 5, 4), (std::vector<double>{0, 1, 1, 1, 2}));
  EXPECT_EQ(firstKeys(vec, 5, 3), (std::vector<double>{1, 3, 4, 0, 2}));
}

TEST_F(TempMatrix, LargeSortAgreesWithAComparisonSort) {
  // Enough rows for the radix path; few distinct values so that ties are common.
  int32_t m = host::TMNEWT(wa, wa, 3, 0);
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> small(-20, 20);
  const int32_t n = 50000;
  std::vector<std::array<double, 3>> rows(n);
  bool isNew = false;
  for (int32_t i = 0; i < n; ++i) {
    rows[i] = {small(rng) * 0.25, text8(std::string(1, char('a' + small(rng) + 20)).c_str()),
               double(i)};
    if (small(rng) == 0) rows[i][0] = kSys;
    host::TMGETV(wa, wa, m, rows[i][0], isNew);
  }
  Idx4 vec = host::TMPOIN(wa, m);
  int32_t cols[2] = {2, 1}, types[2] = {1, 3};
  ASSERT_EQ(host::TMSORT(wa, wa, m, vec, cols, types, 2), 0);
  auto want = rows;
  std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
    int c = std::memcmp(&a[1], &b[1], 8);
    if (c != 0) return c < 0;
    return a[0] < b[0];
  });
  std::vector<double> got = firstKeys(vec, n, 3);
  for (int32_t i = 0; i < n; ++i) ASSERT_EQ(got[i], want[i][2]) << "at " << i;
}

TEST_F(TempMatrix, MixOfNewAndRepeatedKeysAgreesWithAMap) {
  // Repeats right after an add (still waiting for its slot), across every doubling, and of
  // long-settled rows, checked against std::map as the model.
  int32_t m = host::TMNEWT(wa, wa, 3, 1);
  std::mt19937_64 rng(11);
  std::map<std::array<double, 3>, int32_t> model;  // key -> data index
  std::vector<std::array<double, 3>> seen;
  bool isNew = false;
  for (int32_t i = 0; i < 200000; ++i) {
    std::array<double, 3> key;
    const uint64_t pick = rng() % 8;
    if (pick < 2 && !seen.empty()) {  // a recent key
      key = seen[seen.size() - 1 - rng() % std::min<size_t>(seen.size(), 20)];
    } else if (pick < 4 && !seen.empty()) {  // any earlier key
      key = seen[rng() % seen.size()];
    } else {
      key = {double(rng() % 500), double(rng() % 7) * 0.5, text8("same")};
    }
    Idx8 d = host::TMGETV(wa, wa, m, key[0], isNew);
    ASSERT_NE(d.v, 0);
    auto [at, added] = model.try_emplace(key, d.v);
    ASSERT_EQ(isNew, added) << "at " << i;
    ASSERT_EQ(d.v, at->second) << "at " << i;
    if (added) seen.push_back(key);
  }
  EXPECT_EQ(host::TMSIZE(wa, m), int32_t(model.size()));
  for (const auto& [key, index] : model) ASSERT_EQ(host::TMCGET(wa, wa, m, key[0]).v, index);
  // Keys never added are absent, whether or not they resemble added ones.
  for (int32_t i = 0; i < 1000; ++i) {
    std::array<double, 3> key = {double(500 + i), 0.0, text8("same")};
    ASSERT_EQ(host::TMCGET(wa, wa, m, key[0]).v, 0);
  }
  EXPECT_EQ(host::TMSIZE(wa, m), int32_t(model.size()));
}

TEST_F(TempMatrix, GrowingKeysAreStillFoundWhenRepeated) {
  // Rows whose case-number cell grows are added without probing the index (as KM's are); a
  // later repeat of any of them, or a key below every cell's largest value, must still find
  // its row, and after a strip nothing of the old rows is found.
  int32_t m = host::TMNEWT(wa, wa, 2, 1);
  bool isNew = false;
  std::vector<int32_t> where;
  for (int32_t i = 0; i < 5000; ++i) {
    double key[2] = {double(i % 3), double(i)};
    Idx8 d = host::TMGETV(wa, wa, m, key[0], isNew);
    ASSERT_TRUE(isNew) << i;
    where.push_back(d.v);
    if (i % 1000 == 999) {  // a repeat between runs of new keys
      double old[2] = {double((i / 2) % 3), double(i / 2)};
      ASSERT_EQ(host::TMGETV(wa, wa, m, old[0], isNew).v, where[size_t(i / 2)]);
      ASSERT_FALSE(isNew);
    }
  }
  double absent[2] = {1.0, 3.0};  // every cell within the largest so far, yet no such row
  EXPECT_EQ(host::TMCGET(wa, wa, m, absent[0]).v, 0);
  for (int32_t i = 0; i < 5000; i += 13) {
    double key[2] = {double(i % 3), double(i)};
    ASSERT_EQ(host::TMCGET(wa, wa, m, key[0]).v, where[size_t(i)]);
  }
  EXPECT_EQ(host::TMSIZE(wa, m), 5000);
  host::TMSTRP(wa, wa, m);
  double first[2] = {0.0, 0.0};
  EXPECT_EQ(host::TMCGET(wa, wa, m, first[0]).v, 0);
  host::TMGETV(wa, wa, m, first[0], isNew);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(host::TMSIZE(wa, m), 1);
}

class TempMatrixThreads : public TempMatrix, public ::testing::WithParamInterface<int32_t> {
 protected:
  void TearDown() override {
    host::setWorkerThreads(0);
    TempMatrix::TearDown();
  }
};

TEST_P(TempMatrixThreads, SortOfManyChunksIsTheStableOrder) {
  // More rows than one chunk of the parallel radix sort; times with many ties, as KM's are,
  // under a factor key, so that stability across chunks shows.
  host::setWorkerThreads(GetParam());
  int32_t m = host::TMNEWT(wa, wa, 3, 0);
  std::mt19937_64 rng(5);
  const int32_t n = 700000;
  std::vector<std::array<double, 3>> rows(n);
  bool isNew = false;
  for (int32_t i = 0; i < n; ++i) {
    rows[size_t(i)] = {double(rng() % 4 + 1), std::round(double(rng() % 30000)) / 10.0 - 5.0,
                       double(i)};
    host::TMGETV(wa, wa, m, rows[size_t(i)][0], isNew);
  }
  Idx4 vec = host::TMPOIN(wa, m);
  int32_t cols[2] = {1, 2}, types[2] = {3, 3};
  ASSERT_EQ(host::TMSORT(wa, wa, m, vec, cols, types, 2), 0);
  auto want = rows;
  std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
    return a[0] != b[0] ? a[0] < b[0] : a[1] < b[1];
  });
  std::vector<double> got = firstKeys(vec, n, 3);
  for (int32_t i = 0; i < n; ++i) ASSERT_EQ(got[size_t(i)], want[size_t(i)][2]) << "at " << i;
}

INSTANTIATE_TEST_SUITE_P(Threads, TempMatrixThreads, ::testing::Values(1, 3, 8));

TEST_F(TempMatrix, KeysOneBitApartAreDifferentRows) {
  // Every single-bit change of a five-cell key, 0.0 against -0.0 among them.
  int32_t m = host::TMNEWT(wa, wa, 5, 1);
  const std::array<double, 5> base = {0.0, 1.0, -3.25, text8("abcdefgh"), 1e300};
  bool isNew = false;
  std::vector<int32_t> index;
  for (int32_t bit = -1; bit < 5 * 64; ++bit) {
    std::array<double, 5> key = base;
    if (bit >= 0) {
      unsigned char* bytes = reinterpret_cast<unsigned char*>(key.data());
      bytes[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
    }
    Idx8 d = host::TMGETV(wa, wa, m, key[0], isNew);
    ASSERT_TRUE(isNew) << "bit " << bit;
    index.push_back(d.v);
  }
  EXPECT_EQ(host::TMSIZE(wa, m), 5 * 64 + 1);
  EXPECT_EQ(host::TMGETV(wa, wa, m, base[0], isNew).v, index[0]);
  EXPECT_FALSE(isNew);
}

TEST(RowIndex, RowsSharingAFingerprintAreToldApartByTheirKeys) {
  // Equal hashes force every look-up through the key comparison; the rows must still be
  // found one by one, before and after the table grows and while rows wait for their slot.
  host::RowTable table;
  const uint64_t hash = 0x123456789abcdef0ULL;
  for (int32_t row = 0; row < 300; ++row) {
    ASSERT_TRUE(table.reserve(row + 1));
    table.insert(row, row % 2 == 0 ? hash : hash ^ 0xffffffffULL);  // low half unused
    for (int32_t want : {0, row / 2, row})
      ASSERT_EQ(table.find(hash, [&](int32_t r) { return r == want; }), want);
  }
  EXPECT_EQ(table.find(hash, [](int32_t) { return false; }), -1);
  EXPECT_EQ(table.find(~hash, [](int32_t) { return true; }), -1);
  EXPECT_GE(table.slots(), 600u);  // never more than half full
  table.clear();
  EXPECT_EQ(table.find(hash, [](int32_t) { return true; }), -1);
}

TEST(RowIndex, RoomIsReservedAheadAndAbsurdCountsAreRefused) {
  host::RowTable table;
  ASSERT_TRUE(table.reserve(100000));
  const size_t slots = table.slots();
  EXPECT_GE(slots, 200000u);
  std::mt19937_64 rng(3);
  std::vector<uint64_t> hashes(100000);
  for (int32_t row = 0; row < 100000; ++row) {
    hashes[row] = rng();
    table.insert(row, hashes[row]);
  }
  EXPECT_EQ(table.slots(), slots);  // no growth within the reserved room
  for (int32_t row = 0; row < 100000; row += 13)
    ASSERT_EQ(table.find(hashes[row], [&](int32_t r) { return r == row; }), row);
  EXPECT_FALSE(table.reserve(-1));
  EXPECT_FALSE(table.reserve(int64_t(1) << 40));
  EXPECT_EQ(table.slots(), slots);
}

}  // namespace
