// Iterative proportional fitting: the fitted table is rescaled, one generating class after
// another, until its marginal tables agree with the observed ones.
#include "hiloglinear/fit/hl_ipf.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/errors.h"
#include "hiloglinear/fit/hl_model.h"

namespace hiloglinear {

namespace {

// Per factor, the step of the class's marginal index (0 for factors outside the class);
// within a marginal table the class's first listed factor varies fastest.
struct MarginMap {
  int32_t stride[kMaxOrder] = {};
  int64_t size = 1;
};

MarginMap marginMap(int32_t nfac, std::span<const int32_t> nlev, const int32_t* cls) {
  MarginMap m;
  for (int32_t j = 0; j < nfac && cls[j] != 0; ++j) {
    m.stride[cls[j] - 1] = static_cast<int32_t>(m.size);
    m.size *= nlev[cls[j] - 1];
  }
  return m;
}

// Calls visit(cell, marginal index) for every cell in cell order.
template <class Visit>
void walkCells(int32_t nfac, std::span<const int32_t> nlev, const MarginMap& m, Visit visit) {
  int64_t ncells = 1;
  for (int32_t f = 0; f < nfac; ++f) ncells *= nlev[f];
  int32_t level[kMaxOrder] = {};
  int64_t idx = 0;
  const int32_t last = nfac - 1;
  const int32_t innerStride = m.stride[last];
  const int32_t inner = nlev[last];
  for (int64_t cell = 0; cell < ncells; cell += inner) {
    for (int32_t l = 0; l < inner; ++l) visit(cell + l, idx + int64_t(l) * innerStride);
    for (int32_t f = last - 1; f >= 0; --f) {
      idx += m.stride[f];
      if (++level[f] < nlev[f]) break;
      idx -= int64_t(m.stride[f]) * nlev[f];
      level[f] = 0;
    }
  }
}

}  // namespace

HlIpfResult HlFitIpf(int32_t nfac, std::span<const int32_t> nlev, int32_t nclass,
                     std::span<const int32_t> classes, const HlIpfArrays& a, float criterion,
                     int32_t maxcycles, host::WorkArea* wa) {
  HlIpfResult r;
  const size_t ncells = a.fitted.size();
  double total = 0.0, startTotal = 0.0;
  for (size_t i = 0; i < ncells; ++i) {
    total += a.observed[i];
    startTotal += a.fitted[i];
  }
  int32_t used = 0;
  while (used < nclass && classes[size_t(used) * nfac] != 0) ++used;
  if (used < 1) {
    // Constant only: the mean over the cells that can hold a count (cells of weight 0 stay 0).
    int64_t open = 0;
    for (double v : a.fitted)
      if (v > 0.0) ++open;
    const double mean = open > 0 ? total / double(open) : 0.0;
    for (double& v : a.fitted) v = v > 0.0 ? mean : 0.0;
    r.maxdiff = mean;
  } else {
    const double scale = startTotal > 0.0 ? total / startTotal : 0.0;
    for (double& v : a.fitted) v *= scale;
    std::vector<MarginMap> maps;
    int32_t start = 0;
    for (int32_t c = 0; c < used; ++c) {
      maps.push_back(marginMap(nfac, nlev, classes.data() + size_t(c) * nfac));
      a.starts[c] = start + 1;
      const MarginMap& m = maps.back();
      double* obs = a.margins.data() + start;
      std::fill(obs, obs + m.size, 0.0);
      walkCells(nfac, nlev, m, [&](int64_t cell, int64_t k) {
        if (a.fitted[cell] > 0.0) obs[k] += a.observed[cell];
      });
      start += static_cast<int32_t>(m.size);
    }
    r.converged = false;
    r.cycles = maxcycles;
    for (int32_t cycle = 1; cycle <= maxcycles; ++cycle) {
      if (wa) host::ATNJMP(*wa);
      double largest = 0.0;
      for (int32_t c = 0; c < used; ++c) {
        const MarginMap& m = maps[c];
        const double* obs = a.margins.data() + (a.starts[c] - 1);
        double* fit = a.work.data();
        std::fill(fit, fit + m.size, 0.0);
        walkCells(nfac, nlev, m, [&](int64_t cell, int64_t k) { fit[k] += a.fitted[cell]; });
        // Each marginal cell's factor once, rather than once for every cell under it.
        for (int64_t k = 0; k < m.size; ++k) {
          largest = std::max(largest, std::fabs(obs[k] - fit[k]));
          fit[k] = fit[k] <= 0.0 ? -1.0 : obs[k] / fit[k];
        }
        walkCells(nfac, nlev, m, [&](int64_t cell, int64_t k) {
          a.fitted[cell] = fit[k] < 0.0 ? 0.0 : a.fitted[cell] * fit[k];
        });
      }
      r.maxdiff = largest;
      if (largest < criterion) {
        r.converged = true;
        r.cycles = cycle;
        break;
      }
    }
  }
  for (double v : a.fitted)
    if (v <= 1.0e-4) ++r.small;
  return r;
}

HlChiPair HlChiSquares(std::span<const double> observed, std::span<const double> fitted) {
  HlChiPair p;
  for (size_t i = 0; i < fitted.size(); ++i) {
    const double e = fitted[i], o = observed[i];
    if (e <= 0.0) continue;
    p.pearson += (o - e) * (o - e) / e;
    if (o > 0.0) p.lr += o * std::log(o / e);
  }
  p.lr *= 2.0;
  return p;
}

double HlDefaultCriterion(std::span<const double> observed, std::span<const double> weights) {
  double m = 0.0;
  for (size_t i = 0; i < observed.size(); ++i) m = std::max(m, observed[i] * weights[i]);
  return std::max(0.001 * m, 0.25);
}

}  // namespace hiloglinear
