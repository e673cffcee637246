// Work split in fixed chunks and spread over worker threads. Each chunk writes only its own
// results and the caller combines them in chunk order, so a result never depends on how many
// threads ran: the chunking is fixed by the data, not by the thread count.
#pragma once

#include <cstdint>
#include <functional>

namespace host {

// The worker threads a parallel loop may use: by default the machine's processors (at most 8).
int32_t workerThreads();
// Sets the count; 0 restores the default, 1 runs every chunk on the caller's thread.
void setWorkerThreads(int32_t count);

// Calls work(chunk) once for every chunk 0 .. nchunks - 1, on up to workerThreads() threads:
// the caller's and threads of a pool started when first needed and kept for the run, so a
// loop costs a wake-up, not a thread start. work must not call the host's services; it may
// run a loop of its own. The first exception thrown by a chunk is rethrown on the caller's
// thread once every thread has stopped.
void parallelChunks(int64_t nchunks, const std::function<void(int64_t)>& work);
// The same over the items 0 .. n - 1 cut into pieces of `piece` items (the last one shorter):
// work(chunk, begin, end) for each.
void parallelPieces(int64_t n, int64_t piece,
                    const std::function<void(int64_t, int64_t, int64_t)>& work);

}  // namespace host
