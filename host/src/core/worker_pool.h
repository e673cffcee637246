// The process's worker threads, started when a parallel loop first needs them and kept for
// the rest of the run, so that a loop costs a wake-up rather than a thread start.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

class WorkerPool {
 public:
  // The one pool of the process; its threads are joined at exit.
  static WorkerPool& instance();
  ~WorkerPool();

  // Calls work(chunk) once for every chunk below nchunks, on this thread and on up to
  // `helpers` of the pool's threads (more are started when there are fewer). Returns once
  // every chunk has run and every helper has left the loop; the first exception a chunk threw
  // is rethrown then. Safe from a chunk of another loop, and from several threads at once:
  // the caller works through the chunks itself, so the loop ends whether helpers come or not.
  void run(int64_t nchunks, int32_t helpers, const std::function<void(int64_t)>& work);

 private:
  struct Loop {
    const std::function<void(int64_t)>* work = nullptr;
    int64_t nchunks = 0;
    std::atomic<int64_t> next{0};
    int32_t seats = 0;    // helpers that may still join (under the pool's lock)
    int32_t working = 0;  // helpers inside the loop (under the pool's lock)
    std::exception_ptr failure;
    std::mutex failureLock;
  };
  WorkerPool() = default;
  void grow(int32_t size);
  void serve();
  static void workThrough(Loop& loop);

  std::mutex lock_;
  std::condition_variable wake_;      // a loop has seats, or the pool is closing
  std::condition_variable finished_;  // a helper has left its loop
  std::deque<Loop*> open_;            // loops with seats, oldest first
  std::vector<std::thread> threads_;
  bool closing_ = false;
};

}  // namespace host
