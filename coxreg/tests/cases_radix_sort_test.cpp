// The radix sort that orders the memory store's case keys: checked against std::sort on keys
// with many ties in the leading words, read positions in the low half of the last word.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "coxreg/cases/radix_sort.h"
#include "host/parallel.h"

namespace {

template <size_t N>
using Key = std::array<uint64_t, N>;

// Keys whose leading words take `distinct` values (so most keys tie there) and whose last word
// holds a small status above the read position p.
template <size_t N>
std::vector<Key<N>> makeKeys(size_t n, uint64_t distinct, uint32_t seed) {
  std::mt19937_64 random(seed);
  std::vector<Key<N>> keys(n);
  for (size_t p = 0; p < n; ++p) {
    for (size_t w = 0; w + 1 < N; ++w) keys[p][w] = (random() % distinct) * 0x0101010101010101u;
    keys[p][N - 1] = (uint64_t(random() % 3) << 32) | uint32_t(p);
  }
  return keys;
}

template <size_t N>
void expectSortedLikeStdSort(std::vector<Key<N>> keys) {
  std::vector<Key<N>> expected = keys;
  std::sort(expected.begin(), expected.end());
  std::vector<Key<N>> buffer(keys.size());
  const auto result = cox::radixSortKeys<N>(keys, buffer, 4);
  ASSERT_EQ(result.size(), expected.size());
  EXPECT_TRUE(std::equal(result.begin(), result.end(), expected.begin()));
}

struct SortCase {
  size_t n;
  uint64_t distinct;  // values of each leading word
};

class RadixSortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(RadixSortTest, TwoWordKeysMatchStdSort) {
  expectSortedLikeStdSort<2>(makeKeys<2>(GetParam().n, GetParam().distinct, 7));
}

TEST_P(RadixSortTest, ThreeWordKeysMatchStdSort) {
  expectSortedLikeStdSort<3>(makeKeys<3>(GetParam().n, GetParam().distinct, 11));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RadixSortTest,
                         ::testing::Values(SortCase{0, 1}, SortCase{1, 5}, SortCase{2, 2},
                                           SortCase{50, 1}, SortCase{1000, 3},
                                           SortCase{5000, 1000}, SortCase{20000, 1u << 30}));

// Many pieces of keys, each counted and moved on its own thread: the same order at every count.
TEST(RadixSort, ManyPiecesMatchStdSortAtEveryThreadCount) {
  const auto keys = makeKeys<3>(300000, 50, 5);
  for (int32_t threads : {1, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    host::setWorkerThreads(threads);
    expectSortedLikeStdSort<3>(keys);
  }
  host::setWorkerThreads(0);
}

// Full 64-bit values in the leading word exercise every byte pass, the top byte included.
TEST(RadixSort, WideValuesMatchStdSort) {
  std::mt19937_64 random(3);
  std::vector<Key<2>> keys(4000);
  for (size_t p = 0; p < keys.size(); ++p) keys[p] = {random(), uint32_t(p)};
  expectSortedLikeStdSort<2>(keys);
}

// When every key shares every byte that is sorted on, no pass runs and the input is the result.
TEST(RadixSort, KeysEqualBeyondThePositionNeedNoPass) {
  std::vector<Key<2>> keys(10);
  for (size_t p = 0; p < keys.size(); ++p) keys[p] = {42, uint32_t(p)};
  std::vector<Key<2>> buffer(keys.size());
  const auto result = cox::radixSortKeys<2>(keys, buffer, 4);
  EXPECT_EQ(result.data(), keys.data());
  for (size_t p = 0; p < keys.size(); ++p) EXPECT_EQ(result[p][1], p);
}

}  // namespace
