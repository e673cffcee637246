// Times the missing-value test of a data pass: QLMISS over the variables of each case, against
// asking QAMISS value by value, on cases of twelve numeric variables of which one has
// user-missing values; both must find the same cases missing.
//   missing_bench [cases (default 2000000)]   (CPU seconds, the best of three runs each)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dict.h"

namespace {

constexpr int kVariables = 12;

// CPU seconds of this thread: on a busy machine wall time also counts the waits for a core.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The least CPU time of three runs of `pass`, which returns the cases found missing.
template <class Pass>
double bestOfThree(Pass pass, int64_t& missing) {
  double best = 1e300;
  for (int k = 0; k < 3; ++k) {
    const double start = cpuSeconds();
    missing = pass();
    best = std::min(best, cpuSeconds() - start);
  }
  return best;
}

void makeDictionary() {
  host::Dictionary& d = host::activeFile().dict;
  d.clear();
  for (int j = 1; j <= kVariables; ++j) {
    host::Variable v;
    v.name = "X" + std::to_string(j);
    if (j == kVariables) {
      v.missing.kind = 2;
      v.missing.v[0] = 99;
      v.missing.v[1] = 98;
    }
    d.add(v);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t n = argc > 1 ? std::atoll(argv[1]) : 2'000'000;
  makeDictionary();
  std::mt19937_64 random(7);
  std::vector<host::Cell8> cases(static_cast<size_t>(n * kVariables));
  for (auto& c : cases) {
    const auto r = random() % 1000;
    c.d = r == 0 ? host::kSysmis : r == 1 ? 99.0 : double(r);
  }
  std::vector<int32_t> list(kVariables);
  for (int j = 0; j < kVariables; ++j) list[j] = j + 1;
  host::WorkArea& wa = host::theWorkArea();

  int64_t byValue = 0, byList = 0;
  const double valueSeconds = bestOfThree(
      [&] {
        int64_t missing = 0;
        for (int64_t c = 0; c < n; ++c) {
          const host::Cell8* row = &cases[static_cast<size_t>(c * kVariables)];
          for (int j = 0; j < kVariables; ++j)
            if (host::QAMISS(row[j], list[j], false, wa)) {
              ++missing;
              break;
            }
        }
        return missing;
      },
      byValue);
  const double listSeconds = bestOfThree(
      [&] {
        int64_t missing = 0;
        for (int64_t c = 0; c < n; ++c)
          missing += host::QLMISS(&cases[static_cast<size_t>(c * kVariables)], kVariables,
                                  list.data(), false, wa);
        return missing;
      },
      byList);
  const double values = double(n) * kVariables;
  std::printf("%lld cases of %d variables\n", static_cast<long long>(n), kVariables);
  std::printf("QAMISS value by value: %.3f s (%.2f ns a value), %lld missing\n", valueSeconds,
              1e9 * valueSeconds / values, static_cast<long long>(byValue));
  std::printf("QLMISS:                %.3f s (%.2f ns a value), %lld missing\n", listSeconds,
              1e9 * listSeconds / values, static_cast<long long>(byList));
  return byValue == byList ? 0 : 1;
}
