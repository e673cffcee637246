// The data and arithmetic of the tests of equality: the risk table filled during the walk, the
// pooled table of event times per stratum, the scores and variances of the levels and of pairs
// of levels, and the work arrays of the comparisons.
#include <cmath>
#include <queue>
#include <utility>
#include <vector>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/pool.h"
#include "km.h"
#include "options.h"
#include "records.h"

namespace km {

using host::CMNGLB;
using host::Idx8;

void KmClearRiskTable(WorkArea& wa, int32_t risk) {
  const KmOptions& o = kmOptions();
  const int32_t entries = o.capacity * o.nlevels * o.nstrata;
  double* t = &wa.f64(Idx8{risk});
  for (int32_t i = 0; i < entries; ++i) {
    t[3 * i] = -1.0;
    t[3 * i + 1] = 0.0;
    t[3 * i + 2] = 0.0;
  }
}

void KmAddRiskEntry(WorkArea& wa, double events, double atrisk, double time, int32_t stratum,
                    int32_t level, int32_t& entry, int32_t risk) {
  if (entry > 1 && wa.f64(Idx8{KmRiskEntry(risk, entry - 1, level, stratum)}) == time) --entry;
  if (entry > kmOptions().capacity) return;
  double* e = &wa.f64(Idx8{KmRiskEntry(risk, entry, level, stratum)});
  e[0] = time;
  e[1] = events;
  e[2] = atrisk;
}

// The pooled event times of each stratum, merged from the levels' risk entries in time order:
// at each time the events of all levels and the number at risk of all levels together (each
// level's count at its first entry at or after the time). This gives the table that a pass
// over the records sorted by stratum and time would, without sorting them again.
void KmBuildPooledTable(WorkArea& wa, int32_t pooled, int32_t risk) {
  const KmOptions& o = kmOptions();
  for (int32_t k = 1; k <= o.nstrata; ++k)
    for (int32_t m = 1; m <= o.timeslots; ++m) {
      double* e = &wa.f64(Idx8{KmPooledEntry(pooled, m, k)});
      e[0] = -1.0;
      e[1] = e[2] = 0.0;
    }
  using Head = std::pair<double, int32_t>;  // a level's current entry time, the level
  std::vector<int32_t> at(o.nlevels);
  std::vector<double> count(o.nlevels);
  for (int32_t k = 1; k <= o.nstrata; ++k) {
    auto entry = [&](int32_t j, int32_t i) {
      return &wa.f64(Idx8{KmRiskEntry(risk, i + 1, j + 1, k)});
    };
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
    double N = 0;
    for (int32_t j = 0; j < o.nlevels; ++j) {
      at[j] = 0;
      count[j] = 0;
      if (o.capacity > 0 && entry(j, 0)[0] >= 0) {
        count[j] = entry(j, 0)[2];
        heads.push({entry(j, 0)[0], j});
      }
      N += count[j];
    }
    int32_t m = 1;
    while (!heads.empty()) {
      const double T = heads.top().first;
      const double atRisk = N;
      double D = 0;
      while (!heads.empty() && heads.top().first == T) {
        const int32_t j = heads.top().second;
        heads.pop();
        D += entry(j, at[j])[1];
        double next = 0;
        if (++at[j] < o.capacity && entry(j, at[j])[0] >= 0) {
          next = entry(j, at[j])[2];
          heads.push({entry(j, at[j])[0], j});
        }
        N += next - count[j];
        count[j] = next;
      }
      if (D == 0 || m > o.timeslots) continue;
      double* e = &wa.f64(Idx8{KmPooledEntry(pooled, m++, k)});
      e[0] = T;
      e[1] = atRisk;
      e[2] = D;
    }
  }
}

namespace {

double testWeight(int32_t test, double N) {
  return test == 1 ? 1.0 : test == 2 ? N : std::sqrt(N);
}

// The number at risk and the events of one level at the pooled times, walked in order.
class LevelCursor {
 public:
  LevelCursor(WorkArea& wa, int32_t risk, int32_t level, int32_t stratum)
      : e_(&wa.f64(Idx8{KmRiskEntry(risk, 1, level, stratum)})), cap_(kmOptions().capacity) {
    done_ = time(0) < 0;
    n_ = done_ ? 0 : e_[2];
  }
  // Moves to pooled time T; n() and d() are then the level's at T (0 after its last case).
  void at(double T) {
    d_ = 0;
    if (done_) return;
    if (T > time(p_)) {
      do ++p_;
      while (p_ < cap_ && time(p_) >= 0 && time(p_) < T);
      if (p_ >= cap_ || time(p_) < 0) {
        done_ = true;
        n_ = 0;
        return;
      }
      n_ = e_[3 * p_ + 2];
    }
    if (time(p_) == T) d_ = e_[3 * p_ + 1];
  }
  double n() const { return n_; }
  double d() const { return d_; }

 private:
  double time(int32_t p) const { return e_[3 * p]; }
  const double* e_;
  int32_t cap_, p_ = 0;
  bool done_ = false;
  double n_ = 0, d_ = 0;
};

// Calls f(T, N, D) for each pooled event time of the stratum.
template <class F>
void forPooledTimes(WorkArea& wa, int32_t pooled, int32_t stratum, F f) {
  const int32_t slots = kmOptions().timeslots;
  for (int32_t m = 1; m <= slots; ++m) {
    const double* e = &wa.f64(Idx8{KmPooledEntry(pooled, m, stratum)});
    if (e[0] < 0) break;
    if (!f(e[0], e[1], e[2])) break;
  }
}

}  // namespace

void KmLevelScore(WorkArea& wa, int32_t risk, int32_t pooled, double& score, int32_t level,
                  int32_t stratum, int32_t test) {
  LevelCursor j(wa, risk, level, stratum);
  forPooledTimes(wa, pooled, stratum, [&](double T, double N, double D) {
    j.at(T);
    score += testWeight(test, N) * (j.d() - D * j.n() / N);
    return true;
  });
}

void KmLevelCovariance(WorkArea& wa, int32_t risk, int32_t pooled, double& accumulator,
                       int32_t l, int32_t j, int32_t stratum, int32_t test, double indicator) {
  LevelCursor cj(wa, risk, j, stratum), cl(wa, risk, l, stratum);
  forPooledTimes(wa, pooled, stratum, [&](double T, double N, double D) {
    if (N <= 1) return false;
    cj.at(T);
    cl.at(T);
    const double w = testWeight(test, N);
    accumulator += w * w * D * (N - D) / (N * (N - 1)) * cl.n() * (indicator - cj.n() / N);
    return true;
  });
}

void KmPairScore(WorkArea& wa, int32_t risk, int32_t pooled, double& variance, double& score,
                 int32_t b, int32_t a, int32_t stratum, int32_t test) {
  LevelCursor ca(wa, risk, a, stratum), cb(wa, risk, b, stratum);
  forPooledTimes(wa, pooled, stratum, [&](double T, double, double) {
    ca.at(T);
    cb.at(T);
    const double N = ca.n() + cb.n(), D = ca.d() + cb.d();
    if (N <= 1) return false;
    const double w = testWeight(test, N), na = ca.n();
    variance += w * w * D * (N - D) * na * (1 - na / N) / (N * (N - 1));
    score += w * (ca.d() - D * na / N);
    return true;
  });
}

void KmTestsSetUp(WorkArea& wa, const KmGroupArrays& a) {
  const KmOptions& o = kmOptions();
  KmTestArrays t;
  t.r = o.trend ? o.nlevels : o.nlevels - 1;
  const int32_t r = t.r;
  struct Block {
    int32_t index = 0, got = 0, unit = 8, size = 8;
  };
  Block blocks[5];
  const bool overall = o.overallpooled || o.overallstrata;
  const int32_t counts[5] = {overall ? r : 1, overall ? r : 0, overall ? r : 0,
                             overall ? r * r : 0, o.nlevels};
  bool ok = true;
  for (int32_t b = 0; b < 5 && ok; ++b) {
    if (counts[b] == 0) continue;
    if (b == 2) blocks[b].unit = blocks[b].size = 4;
    host::GETMEM(blocks[b].index, blocks[b].unit, counts[b], blocks[b].size, blocks[b].got, wa);
    if (blocks[b].got < counts[b]) {
      host::ERROR(20078, 2, 3);
      ok = !CMNGLB.errflag;
    }
  }
  if (ok) {
    t.u = &wa.f64(Idx8{blocks[0].index});
    t.work = overall ? &wa.f64(Idx8{blocks[1].index}) : t.u;
    t.iwork = overall ? &wa.i32(host::Idx4{blocks[2].index}) : nullptr;
    t.v = overall ? &wa.f64(Idx8{blocks[3].index}) : t.u;
    t.pairvalues = &wa.f64(Idx8{blocks[4].index});
    KmTestEquality(wa, a, t);
  }
  for (Block& b : blocks)
    if (b.index > 0) host::FREMEM(b.index, b.unit, b.size, b.got, wa);
}

}  // namespace km
