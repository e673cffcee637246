// Times the temporary matrices on ten million rows of two keys: adding the rows, then sorting
// a reading position, against std::sort of the same key pairs held in a plain vector.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "host/tempmat.h"
#include "host/workarea.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t n = argc > 1 ? std::atoi(argv[1]) : 10'000'000;
  host::WorkArea& wa = host::theWorkArea();
  wa.setCheckedViews(false);

  std::mt19937_64 rng(42);
  std::uniform_int_distribution<int> stratum(1, 20);
  std::uniform_real_distribution<double> time(-1000.0, 1000.0);
  std::vector<std::pair<double, double>> keys(n);
  for (auto& k : keys) k = {double(stratum(rng)), time(rng)};

  host::TMOPEN(wa);
  int32_t m = host::TMNEWT(wa, wa, 2, 0);
  auto t0 = std::chrono::steady_clock::now();
  bool isNew = false;
  for (const auto& k : keys) {
    double key[2] = {k.first, k.second};
    if (host::TMGETV(wa, wa, m, key[0], isNew).v == 0) {
      std::fprintf(stderr, "refused after %d rows\n", host::TMSIZE(wa, m));
      return 1;
    }
  }
  const double addTime = seconds(t0);
  const int32_t rows = host::TMSIZE(wa, m);

  host::Idx4 vec = host::TMPOIN(wa, m);
  int32_t columns[2] = {1, 2}, types[2] = {3, 3};
  t0 = std::chrono::steady_clock::now();
  int32_t rc = host::TMSORT(wa, wa, m, vec, columns, types, 2);
  const double sortTime = seconds(t0);

  t0 = std::chrono::steady_clock::now();
  std::sort(keys.begin(), keys.end());
  const double stdTime = seconds(t0);

  // The sorted vector must list the keys in the order std::sort gives.
  int64_t wrong = 0;
  for (int32_t i = 0; i < rows && i < n; ++i) {
    host::Idx8 row{wa.i32(host::Idx4{vec.v + i})};
    if (wa.f64(row) != keys[i].first || wa.f64(host::Idx8{row.v + 1}) != keys[i].second) ++wrong;
  }
  host::TMCLOS(wa);
  std::printf("rows %d (distinct of %d), TMGETV adds %.3f s, TMSORT %.3f s (result %d), "
              "std::sort %.3f s, ratio %.2f, mismatches %lld\n",
              rows, n, addTime, sortTime, rc, stdTime, sortTime / stdTime, (long long)wrong);
  return rc == 0 && wrong == 0 && rows == n ? 0 : 1;
}
