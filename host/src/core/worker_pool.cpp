// The kept worker threads: a loop is posted with a number of seats, idle threads take them,
// and the caller works through the chunks beside them.
#include "core/worker_pool.h"

#include <algorithm>
#include <system_error>

namespace host {

WorkerPool& WorkerPool::instance() {
  static WorkerPool pool;
  return pool;
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    closing_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::grow(int32_t size) {
  while (static_cast<int32_t>(threads_.size()) < size) {
    try {
      threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      return;  // no more threads to be had: the loops run on those there are
    }
  }
}

void WorkerPool::workThrough(Loop& loop) {
  try {
    for (int64_t c = loop.next++; c < loop.nchunks; c = loop.next++) (*loop.work)(c);
  } catch (...) {
    std::lock_guard<std::mutex> hold(loop.failureLock);
    if (!loop.failure) loop.failure = std::current_exception();
    loop.next = loop.nchunks;  // the others stop at their next chunk
  }
}

void WorkerPool::serve() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [this] { return closing_ || !open_.empty(); });
    if (open_.empty()) return;  // closing, with nothing left to help with
    Loop& loop = *open_.front();
    if (--loop.seats == 0) open_.pop_front();
    ++loop.working;
    hold.unlock();
    workThrough(loop);
    hold.lock();
    if (--loop.working == 0) finished_.notify_all();
  }
}

void WorkerPool::run(int64_t nchunks, int32_t helpers,
                     const std::function<void(int64_t)>& work) {
  Loop loop;
  loop.work = &work;
  loop.nchunks = nchunks;
  bool posted = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    grow(helpers);
    loop.seats = std::min(helpers, static_cast<int32_t>(threads_.size()));
    posted = loop.seats > 0;
    if (posted) open_.push_back(&loop);
  }
  if (posted) wake_.notify_all();
  workThrough(loop);
  {
    // Every chunk is taken: no helper may join now, and those inside are waited for.
    std::unique_lock<std::mutex> hold(lock_);
    if (loop.seats > 0) {
      open_.erase(std::find(open_.begin(), open_.end(), &loop));
      loop.seats = 0;
    }
    finished_.wait(hold, [&loop] { return loop.working == 0; });
  }
  if (loop.failure) std::rethrow_exception(loop.failure);
}

}  // namespace host
