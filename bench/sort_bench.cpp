// Times SRTFIL on ten million records of 12 doubles with four keys (stratum, time, status
// descending, case number), with the default memory budget (in memory) and with a 1 GiB
// budget (two run files), against std::sort of the same keys held in a plain vector.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "host/sort.h"
#include "host/workarea.h"

namespace {

constexpr int32_t kCells = 12;
std::vector<double> gRecords;
size_t gNext = 0;
size_t gOut = 0;
bool gOrdered = true;
std::array<double, 4> gLast{};

std::array<double, 4> keysOf(const double* r) { return {r[1], r[0], -r[2], r[3]}; }

int32_t readExit(int32_t&, double* record, int32_t& cells) {
  if (gNext * kCells == gRecords.size()) return 1;
  std::copy_n(gRecords.data() + gNext * kCells, cells, record);
  ++gNext;
  return 0;
}

int32_t writeExit(int32_t&, double* record, int32_t&) {
  auto k = keysOf(record);
  if (gOut > 0 && k < gLast) gOrdered = false;
  gLast = k;
  ++gOut;
  return 0;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<int> stratum(1, 20), status(0, 2);
  std::uniform_real_distribution<double> value(-1000.0, 1000.0);
  gRecords.resize(n * kCells);
  for (size_t i = 0; i < n; ++i) {
    double* r = gRecords.data() + i * kCells;
    r[0] = value(rng);  // time
    r[1] = stratum(rng);
    r[2] = status(rng);
    r[3] = double(i + 1);  // case number
    for (int32_t c = 4; c < kCells; ++c) r[c] = value(rng);
  }
  // Stratum ascending, time ascending, status descending, case number ascending.
  const int32_t keys[12] = {2, 1, 3, 4, 1, 1, -1, 1, 0, 0, 0, 0};

  std::vector<std::array<double, 4>> plain(n);
  for (size_t i = 0; i < n; ++i) plain[i] = keysOf(gRecords.data() + i * kCells);
  auto t0 = std::chrono::steady_clock::now();
  std::sort(plain.begin(), plain.end());
  const double stdTime = seconds(t0);
  plain = {};

  int status_ = 0;
  for (int64_t budget : {int64_t(0), int64_t(1) << 30}) {
    host::setSortMemoryBudget(budget);
    gNext = gOut = 0;
    gOrdered = true;
    int32_t result = -1;
    t0 = std::chrono::steady_clock::now();
    int32_t r = host::SRTFIL(host::theWorkArea(), readExit, writeExit, kCells, keys, 4, 0, true,
                             result, host::Idx4{0}, 0);
    const double t = seconds(t0);
    std::printf("budget %s: SRTFIL %.3f s (result %d, run files %d, %s), std::sort %.3f s, "
                "ratio %.2f\n",
                budget ? "1 GiB" : "default", t, r, host::test::lastSortRunCount(),
                gOrdered && gOut == n ? "ordered" : "NOT ORDERED", stdTime, t / stdTime);
    if (r != 0 || !gOrdered || gOut != n) status_ = 1;
  }
  return status_;
}
