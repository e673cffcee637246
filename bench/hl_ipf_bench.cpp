// Times HILOGLINEAR's iterative proportional fit per cycle on tables of growing size: six
// factors (n x 8 x 6 x 5 x 4 x 3 cells for n = 5, 10, 20, 40), the model of all three-way
// classes, a fixed number of cycles. Prints the best time per cycle and per cycle and
// million cells, which stays flat when a cycle costs time linear in the cells.
// Usage: hl_ipf_bench [repeats=5]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hiloglinear/fit/hl_ipf.h"

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 5;
  constexpr int32_t nfac = 6, cycles = 10;
  std::vector<int32_t> classes;
  int32_t nclass = 0;
  for (int32_t a = 1; a <= nfac; ++a)
    for (int32_t b = a + 1; b <= nfac; ++b)
      for (int32_t c = b + 1; c <= nfac; ++c) {
        std::vector<int32_t> row(nfac, 0);
        row[0] = a, row[1] = b, row[2] = c;
        classes.insert(classes.end(), row.begin(), row.end());
        ++nclass;
      }
  for (int32_t first : {5, 10, 20, 40}) {
    const std::vector<int32_t> nlev = {first, 8, 6, 5, 4, 3};
    size_t ncells = 1, margins = 0, largest = 0;
    for (int32_t l : nlev) ncells *= size_t(l);
    for (int32_t c = 0; c < nclass; ++c) {
      size_t m = 1;
      for (int32_t j = 0; j < 3; ++j) m *= size_t(nlev[classes[size_t(c) * nfac + j] - 1]);
      margins += m;
      largest = std::max(largest, m);
    }
    std::vector<double> observed(ncells), fitted(ncells), marg(margins), work(largest);
    std::vector<int32_t> starts(nclass);
    for (size_t i = 0; i < ncells; ++i) observed[i] = 1.0 + double((i * 2654435761u) % 97);
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
      std::fill(fitted.begin(), fitted.end(), 1.0);
      const auto t0 = std::chrono::steady_clock::now();
      // A criterion of 0 runs every cycle.
      hiloglinear::HlFitIpf(nfac, nlev, nclass, classes, {observed, fitted, starts, marg, work},
                            0.0f, cycles, nullptr);
      const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
      best = std::min(best, d.count() / cycles);
    }
    std::printf("cells %7zu: %.5f s per cycle, %.4f s per cycle and million cells\n", ncells, best,
                best / double(ncells) * 1e6);
  }
}
