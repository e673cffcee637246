// The chunked loops: every chunk (and every item of the fixed pieces) runs exactly once
// whatever the thread count, and a chunk's failure reaches the caller after the other threads
// have stopped. The worker threads are kept from loop to loop, and a loop may be run from a
// chunk, from several threads at once and at a changed thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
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

TEST_P(ParallelTest, LoopsRunFromChunksAndFromSeveralThreadsEndWithEveryChunkOnce) {
  host::setWorkerThreads(GetParam());
  constexpr int64_t kOuter = 24, kInner = 40;
  std::vector<std::atomic<int>> inner(size_t(kOuter * kInner));
  host::parallelChunks(kOuter, [&](int64_t o) {
    host::parallelChunks(kInner, [&](int64_t i) { ++inner[size_t(o * kInner + i)]; });
  });
  for (size_t k = 0; k < inner.size(); ++k) EXPECT_EQ(inner[k], 1) << k;
  std::vector<std::atomic<int>> runs(4 * 500);
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&, t] {
      for (int loop = 0; loop < 50; ++loop)
        host::parallelChunks(10, [&](int64_t k) { ++runs[size_t(t * 500 + loop * 10 + k)]; });
    });
  for (std::thread& c : callers) c.join();
  for (size_t k = 0; k < runs.size(); ++k) EXPECT_EQ(runs[k], 1) << k;
}

TEST_P(ParallelTest, AFailedLoopLeavesTheThreadsFitForTheNext) {
  host::setWorkerThreads(GetParam());
  EXPECT_THROW(host::parallelChunks(50, [](int64_t k) { if (k % 7 == 3) throw std::runtime_error("x"); }),
               std::runtime_error);
  std::vector<std::atomic<int>> runs(300);
  host::parallelChunks(300, [&](int64_t k) { ++runs[size_t(k)]; });
  for (size_t k = 0; k < runs.size(); ++k) EXPECT_EQ(runs[k], 1) << k;
}

INSTANTIATE_TEST_SUITE_P(Threads, ParallelTest, ::testing::Values(1, 2, 7));

// Slow chunks, so that every thread of a loop takes some.
void runSlowLoop(const std::function<void()>& inChunk) {
  host::parallelChunks(48, [&](int64_t) {
    inChunk();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
}

// A loop wakes the threads the last one used rather than starting fresh ones.
TEST(ParallelPool, TheWorkerThreadsAreKeptFromLoopToLoop) {
  host::setWorkerThreads(4);
  thread_local int loopsSeen = 0, lastLoop = -1;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> mostLoopsOnAHelper{0};
  for (int loop = 0; loop < 5; ++loop)
    runSlowLoop([&] {
      if (lastLoop != loop) {
        lastLoop = loop;
        ++loopsSeen;
      }
      if (std::this_thread::get_id() != caller && loopsSeen > mostLoopsOnAHelper)
        mostLoopsOnAHelper = loopsSeen;
    });
  host::setWorkerThreads(0);
  EXPECT_GE(mostLoopsOnAHelper.load(), 2);
}

// A lower thread count after a higher one uses no more threads than it says.
TEST(ParallelPool, ALoopUsesNoMoreThreadsThanTheCountNowSet) {
  for (int threads : {7, 2, 5, 1, 3}) {
    host::setWorkerThreads(threads);
    std::mutex lock;
    std::set<std::thread::id> used;
    runSlowLoop([&] {
      std::lock_guard<std::mutex> hold(lock);
      used.insert(std::this_thread::get_id());
    });
    EXPECT_LE(used.size(), size_t(threads)) << threads;
    EXPECT_TRUE(used.count(std::this_thread::get_id())) << threads;  // the caller works too
  }
  host::setWorkerThreads(0);
}

}  // namespace
