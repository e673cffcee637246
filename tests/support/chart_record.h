// Charts read back from the host's chart record: a procedure's chart by its title, and the
// points of one of its series.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/charts.h"

namespace velktest {

// The first chart of the procedure with the title, or nullptr.
inline const host::Chart* chartTitled(int32_t procedure, const std::string& title) {
  for (const auto& c : host::chartRecord())
    if (c.procedure == procedure && c.text(host::kChartTitle1) == title) return &c;
  return nullptr;
}

// The chart's points of series s, in the order sent.
inline std::vector<const host::ChartPoint*> chartSeries(const host::Chart& c, int32_t s) {
  std::vector<const host::ChartPoint*> out;
  for (const auto& p : c.points)
    if (p.series == s) out.push_back(&p);
  return out;
}

}  // namespace velktest
