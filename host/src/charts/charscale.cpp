// Axis scales of the character plots (LCHSCL, NELSCL, ILOG10) and the character-plot setting.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/charplot.h"
#include "host/session.h"
#include "charts/nicescale.h"

namespace host {
namespace {

// Ticks closer than this many positions crowd the labels; short vertical axes get more.
// A tiny axis takes what it has.
int32_t minimumTickSpacing(int32_t positions) {
  return std::min(positions < 30 ? 4 : 8, positions - 1);
}

// Tick values for a fixed range: {1, 2, 2.5, 5} x 10^k (0, .25, .5, .75, 1 reads as well as
// 0, .2, ... 1), ascending from `from` up to half the range.
std::vector<double> fixedTickValues(double from, double range) {
  std::vector<double> values;
  double power = std::pow(10.0, std::floor(std::log10(from)) - 1);
  for (; values.size() < 64; power *= 10) {
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
      const double v = m * power;
      if (v > range / 2 * (1 + 1e-9)) return values;
      if (v >= from * (1 - 1e-9)) values.push_back(v);
    }
  }
  return values;
}

struct FixedTicks {
  double step = 0;   // units per position
  int32_t tick = 0;  // positions between ticks
};

// A fixed range keeps its bounds, so ticks read well only when a nice value v divides it into
// n whole intervals, each `tick` positions long. When n does not divide the span, the few
// positions left over go above the top tick (the plot gets that much headroom). Chosen: the
// most ticks at least the minimum spacing apart that leave no more than max(1, tick / 4)
// positions over; else the fewest left over. No such v: ticks at the two bounds alone.
FixedTicks fixedTicks(double range, int32_t positions) {
  const int32_t span = positions - 1;
  const int32_t spacing = minimumTickSpacing(positions);
  FixedTicks best;
  int32_t bestLeft = span;
  if (span > spacing) {
    for (double v : fixedTickValues(range * spacing / span, range)) {
      const double intervals = std::round(range / v);
      if (intervals < 2 || std::abs(intervals * v - range) > 1e-9 * range) continue;
      const auto tick = static_cast<int32_t>(span / intervals);
      if (tick < spacing) continue;
      const int32_t left = span - static_cast<int32_t>(intervals) * tick;
      if (left <= std::max(1, tick / 4)) return {v / tick, tick};
      if (left < bestLeft) {
        best = {v / tick, tick};
        bestLeft = left;
      }
    }
  }
  if (best.tick > 0) return best;
  return {range / std::max(span, 1), std::max(span, 1)};
}

}  // namespace

void LCHSCL(bool fixed, bool keepLow, double& high, double& step, int32_t& tick, double& low,
            int32_t positions, double upper, double lower) {
  positions = std::max(positions, 2);
  if (!std::isfinite(upper - lower)) {
    internalNote(952, "LCHSCL: an axis bound is not finite");
    upper = 1;
    lower = 0;
  }
  if (lower > upper) std::swap(lower, upper);
  if (upper == lower) {
    double widen = upper != 0 ? 0.1 * std::abs(upper) : 1.0;
    lower -= widen;
    upper += widen;
  }
  if (fixed) {
    low = lower;
    high = upper;
    const FixedTicks ticks = fixedTicks(high - low, positions);
    step = ticks.step;
    tick = ticks.tick;
    return;
  }
  int32_t spacing = minimumTickSpacing(positions);
  double value = nice::atLeast(spacing * (upper - lower) / (positions - 1));
  for (int32_t tries = 0; tries < 100; ++tries, value = nice::next(value)) {
    low = keepLow ? lower : nice::floorTo(lower, value);
    // The finest whole number of positions per tick that still reaches upper.
    double perTick = std::floor(value * (positions - 1) / (upper - low) * (1 + 1e-12));
    if (perTick < spacing) continue;
    tick = static_cast<int32_t>(std::min(perTick, double(positions - 1)));
    step = value / tick;
    high = low + step * (positions - 1);
    if (high >= upper) return;  // false only where huge values swamp the range
  }
  // Only a tiny axis across zero gets here: its bounds as given, a tick at each end.
  low = lower;
  high = upper;
  tick = positions - 1;
  step = (high - low) / tick;
}

void LCHSCL(double lower, double upper, int32_t positions, double& low, double& high,
            double& step, int32_t& tick, bool keepLow, bool fixed) {
  LCHSCL(fixed, keepLow, high, step, tick, low, positions, upper, lower);
}

int32_t ILOG10(double x) {
  if (!(x > 0) || !std::isfinite(x)) return 0;
  auto k = static_cast<int32_t>(std::floor(std::log10(x)));
  if (std::pow(10.0, k + 1) <= x) ++k;
  if (std::pow(10.0, k) > x) --k;
  return k;
}

void NELSCL(double min, double max, int32_t divisions, double& step, double& origin,
            int32_t& status) {
  if (divisions < 1) {
    status = 1;
    return;
  }
  if (!std::isfinite(min) || !std::isfinite(max)) {
    status = 2;
    return;
  }
  status = 0;
  if (min > max) std::swap(min, max);
  if (min == max) {
    min -= 1;
    max += 1;
  }
  if (!std::isfinite(max - min)) {
    status = 2;
    return;
  }
  // One division cannot span zero from a multiple of its step: give up after a while.
  step = nice::atLeast((max - min) / divisions);
  for (int32_t tries = 0; tries < 64 && std::isfinite(step); ++tries, step = nice::next(step)) {
    origin = nice::floorTo(min, step);
    if (origin + divisions * step >= max - 1e-12 * std::abs(max)) return;
  }
  status = 3;
}

void NELSCL(float min, float max, int32_t divisions, float& step, float& origin,
            int32_t& status) {
  double s = 0, o = 0;
  NELSCL(double(min), double(max), divisions, s, o, status);
  if (status == 0) {
    step = static_cast<float>(s);
    origin = static_cast<float>(o);
  }
}

bool QXYLOR(int32_t /*chart*/, int32_t& flag, WorkArea& /*wa*/) {
  const Settings& s = settings();
  // SVG charts come besides the plots, never instead: only the setting turns the plots off.
  bool on = s.characterPlots;
  flag = on ? 1 : 0;
  return on;
}

bool QXYLOR(int32_t chart, bool& flag, WorkArea& wa) {
  int32_t cell = 0;
  flag = QXYLOR(chart, cell, wa);
  return flag;
}

}  // namespace host
