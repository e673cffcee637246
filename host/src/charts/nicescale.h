// "Nice" numbers for axis scales: the sequence 1, 2, 5, 10, 20, 50, ... and its neighbours.
// Shared by the character-plot scales and the SVG chart axes.
#pragma once

#include <cmath>

namespace host::nice {

// The smallest value of the form {1, 2, 5} x 10^k that is >= x (x > 0).
inline double atLeast(double x) {
  double power = std::pow(10.0, std::floor(std::log10(x)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    // A relative tolerance keeps exact nice inputs (0.3 * 10 ...) from jumping a step.
    if (m * power >= x * (1 - 1e-12)) return m * power;
  }
  return 10.0 * power;
}

// The nice value that follows v in the sequence (v itself nice).
inline double next(double v) { return atLeast(v * 1.000001); }

// The largest multiple of step not above x; a value a rounding error below a multiple
// counts as that multiple.
inline double floorTo(double x, double step) {
  double q = std::round(x / step);
  if (std::abs(x - q * step) <= 1e-12 * std::abs(x)) return q * step;
  return std::floor(x / step) * step;
}

}  // namespace host::nice
