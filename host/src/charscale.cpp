// Axis scales of the character plots (LCHSCL, NELSCL, ILOG10) and the character-plot setting.
#include <algorithm>
#include <cmath>

#include "host/charplot.h"
#include "host/session.h"
#include "nicescale.h"

namespace host {
namespace {

// Ticks closer than this many positions crowd the labels; short vertical axes get more.
// A tiny axis takes what it has.
int32_t minimumTickSpacing(int32_t positions) {
  return std::min(positions < 30 ? 4 : 8, positions - 1);
}

// Positions between ticks for a fixed range: a nice tick value that falls on whole positions
// when there is one, else a divisor of the span so the top end gets a tick, else the spacing.
int32_t fixedTick(double step, int32_t positions) {
  int32_t spacing = minimumTickSpacing(positions);
  int32_t span = positions - 1;
  if (span <= spacing) return std::max(span, 1);
  // Both choices keep at least three ticks.
  for (double v = nice::atLeast(spacing * step); v <= span / 2 * step * (1 + 1e-9);
       v = nice::next(v)) {
    double t = v / step;
    if (std::abs(t - std::round(t)) < 1e-6 * t) return static_cast<int32_t>(std::lround(t));
  }
  for (int32_t t = spacing; t <= span / 2; ++t)
    if (span % t == 0) return t;
  return spacing;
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
    step = (high - low) / (positions - 1);
    tick = fixedTick(step, positions);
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
  bool on = s.characterPlotsSet ? s.characterPlots : s.chartDir.empty();
  flag = on ? 1 : 0;
  return on;
}

bool QXYLOR(int32_t chart, bool& flag, WorkArea& wa) {
  int32_t cell = 0;
  flag = QXYLOR(chart, cell, wa);
  return flag;
}

}  // namespace host
