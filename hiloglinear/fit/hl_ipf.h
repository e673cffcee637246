// Iterative proportional fitting of a hierarchical model, its chi-squares and the default
// convergence criterion.
#pragma once

#include <cstdint>
#include <span>

namespace host {
class WorkArea;
}

namespace hiloglinear {

struct HlIpfResult {
  int32_t cycles = 0;     // the cycle that converged, or the most cycles
  double maxdiff = 0.0;  // largest marginal difference of the last cycle
  bool converged = true;
  int32_t small = 0;      // fitted cells of 1.0E-4 or less
};

// The arrays a fit works on. fitted holds the starting values on entry (cell weights, or
// 1.0), the fit on return; starts (nclass entries), margins (the sum of the classes' marginal
// sizes) and work (the largest marginal size) are scratch.
struct HlIpfArrays {
  std::span<const double> observed;
  std::span<double> fitted;
  std::span<int32_t> starts;
  std::span<double> margins;
  std::span<double> work;
};

// Fits the first nclass classes (those before the first empty one). wa, when given, is
// checked for an interrupt once per cycle.
HlIpfResult HlFitIpf(int32_t nfac, std::span<const int32_t> nlev, int32_t nclass,
                     std::span<const int32_t> classes, const HlIpfArrays& a, float criterion,
                     int32_t maxcycles, host::WorkArea* wa);

// Likelihood-ratio and Pearson chi-squares over the cells fitted above 0.
struct HlChiPair {
  double lr = 0.0;
  double pearson = 0.0;
};
HlChiPair HlChiSquares(std::span<const double> observed, std::span<const double> fitted);

// max(0.001 x the largest observed count times cell weight, 0.25).
double HlDefaultCriterion(std::span<const double> observed, std::span<const double> weights);

}  // namespace hiloglinear
