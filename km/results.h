// The figures of a run as they are printed, handed to an observer that tests install, so that
// they can check them at full precision.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace km::test {

struct Figure {
  std::string kind;  // step, mean, median, percentile, overall, trend, pair
  int32_t group = 0, stratum = 0, level = 0, test = 0;
  double a = 0, b = 0;  // pair: the row and column factor values; percentile: p; step: time
  double value = 0, stderror = 0;
  int32_t df = 0;
  float sig = 0;
};

// Installs the observer (an empty function removes it).
void setFigureObserver(std::function<void(const Figure&)> observer);
bool observing();
void record(const Figure& f);

}  // namespace km::test
