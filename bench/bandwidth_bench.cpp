// The machine's memory bandwidth, STREAM-like: the best of five sweeps that read an array of
// 512 MiB of doubles (a sum, as one pass of the risk-set sums reads the case store) and that
// copy one into another, on 1 thread and on the worker threads. The floor of a pass over a
// case store of B bytes is B divided by the read rate.
// Run: bandwidth_bench [threads]   (default: host::workerThreads())
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/parallel.h"

namespace {

constexpr int64_t kDoubles = int64_t(1) << 26;  // 512 MiB
constexpr int64_t kChunks = 256;

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// GB/s of the best of five runs of sweep, which moves bytes bytes.
template <class Sweep>
double rate(double bytes, Sweep sweep) {
  double best = 1e30;
  for (int i = 0; i < 5; ++i) {
    const double t0 = seconds();
    sweep();
    best = std::min(best, seconds() - t0);
  }
  return bytes / best / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t many = argc > 1 ? std::atoi(argv[1]) : host::workerThreads();
  std::vector<double> a(kDoubles), b(kDoubles);
  const int64_t per = kDoubles / kChunks;
  // First touch by the threads that sweep, as the case store is filled.
  host::setWorkerThreads(many);
  host::parallelChunks(kChunks, [&](int64_t c) {
    std::fill_n(a.data() + c * per, per, 1.0);
    std::fill_n(b.data() + c * per, per, 2.0);
  });
  std::vector<double> sums(kChunks);
  auto read = [&] {
    host::parallelChunks(kChunks, [&](int64_t c) {
      const double* p = a.data() + c * per;
      double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      for (int64_t i = 0; i < per; i += 4) {
        s0 += p[i];
        s1 += p[i + 1];
        s2 += p[i + 2];
        s3 += p[i + 3];
      }
      sums[size_t(c)] = s0 + s1 + s2 + s3;
    });
  };
  auto copy = [&] {
    host::parallelChunks(kChunks, [&](int64_t c) {
      std::copy_n(a.data() + c * per, per, b.data() + c * per);
    });
  };
  const double bytes = double(kDoubles) * 8;
  std::printf("%8s %12s %12s\n", "threads", "read_GB/s", "copy_GB/s");
  for (int32_t t : {1, many}) {
    host::setWorkerThreads(t);
    const double r = rate(bytes, read), c = rate(2 * bytes, copy);
    std::printf("%8d %12.1f %12.1f\n", t, r, c);
  }
  double check = 0;
  for (double s : sums) check += s;
  return check == double(kDoubles) ? 0 : 1;
}
