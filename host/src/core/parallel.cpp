// The chunked loops, run on the kept worker threads.
#include "host/parallel.h"

#include <algorithm>
#include <thread>

#include "core/worker_pool.h"

namespace host {

namespace {

// Divides work into numbered chunks and runs them: parallelPieces turns a length into index ranges
// and hands them to parallelChunks, which loops on the calling thread or goes to WorkerPool.
constexpr int32_t kMaxDefaultThreads = 8;
int32_t gThreads = 0;  // 0: the default

int32_t defaultThreads() {
  // May return 0 when the count is unknown; the clamp makes that 1.
  const unsigned hw = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int32_t>(hw), 1, kMaxDefaultThreads);
}

}  // namespace

int32_t workerThreads() { return gThreads > 0 ? gThreads : defaultThreads(); }

void setWorkerThreads(int32_t count) { gThreads = std::max(0, count); }

void parallelChunks(int64_t nchunks, const std::function<void(int64_t)>& work) {
  if (nchunks <= 0) return;
  const int64_t nthreads = std::min<int64_t>(workerThreads(), nchunks);
  if (nthreads <= 1) {
    for (int64_t c = 0; c < nchunks; ++c) work(c);
    return;
  }
  // The calling thread works too, so one fewer helper is requested.
  WorkerPool::instance().run(nchunks, static_cast<int32_t>(nthreads - 1), work);
}

void parallelPieces(int64_t n, int64_t piece,
                    const std::function<void(int64_t, int64_t, int64_t)>& work) {
  if (n <= 0 || piece <= 0) return;
  // Rounds up: n=10, piece=4 gives 3 chunks, the last covering [8, 10).
  parallelChunks((n + piece - 1) / piece,
                 [&](int64_t c) { work(c, c * piece, std::min(n, (c + 1) * piece)); });
}

}  // namespace host
