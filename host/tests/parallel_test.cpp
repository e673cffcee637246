// The chunked loops: every chunk (and every item of the fixed pieces) runs exactly once
// whatever the thread count, and a chunk's failure reaches the caller after the other threads
// have stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

#include "host/parallel.h"

namespace {

class ParallelTest : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { host::setWorkerThreads(0); }
};

TEST_P(ParallelTest, EveryChunkRunsOnce) {
  host::setWorkerThreads(GetParam());
  for (int64_t n : {0, 1, 5, 1000}) {
    std::vector<std::atomic<int>> runs(static_cast<size_t>(n));
    host::parallelChunks(n, [&](int64_t k) { ++runs[static_cast<size_t>(k)]; });
    for (int64_t k = 0; k < n; ++k) EXPECT_EQ(runs[static_cast<size_t>(k)], 1) << n << " " << k;
  }
}

TEST_P(ParallelTest, PiecesCoverEveryItemOnceInFixedRanges) {
  host::setWorkerThreads(GetParam());
  for (int64_t n : {0, 1, 63, 64, 65, 1000}) {
    std::vector<std::atomic<int>> seen(static_cast<size_t>(n));
    host::parallelPieces(n, 64, [&](int64_t chunk, int64_t begin, int64_t end) {
      EXPECT_EQ(begin, chunk * 64);
      EXPECT_EQ(end, std::min<int64_t>(n, begin + 64));
      for (int64_t i = begin; i < end; ++i) ++seen[static_cast<size_t>(i)];
    });
    for (int64_t i = 0; i < n; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << n << " " << i;
  }
}

TEST_P(ParallelTest, AFailingChunkIsRethrownHere) {
  host::setWorkerThreads(GetParam());
  std::atomic<int> started{0};
  EXPECT_THROW(host::parallelChunks(200,
                                    [&](int64_t k) {
                                      ++started;
                                      if (k == 3) throw std::runtime_error("chunk 3");
                                    }),
               std::runtime_error);
  EXPECT_GE(started.load(), 4);
}

INSTANTIATE_TEST_SUITE_P(Threads, ParallelTest, ::testing::Values(1, 2, 7));

}  // namespace
