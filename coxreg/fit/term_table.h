// Reading the CxTermTable: five cells per term (variable-list index, number of variables,
// last design column, degrees of freedom in the current fit, hidden flag). A term's design
// columns run from the previous term's last column + 1 (1 for term 1) to its own last.
#pragma once

#include <cstdint>

#include "coxreg/command/model_tables.h"

namespace cox {

inline constexpr int32_t kTermCells = tbl::kTermCells;

inline int32_t termVariableIndex(const int32_t* trm, int32_t t) { return trm[(t - 1) * kTermCells]; }
inline int32_t termVariableCount(const int32_t* trm, int32_t t) {
  return trm[(t - 1) * kTermCells + 1];
}
inline int32_t termLastColumn(const int32_t* trm, int32_t t) { return trm[(t - 1) * kTermCells + 2]; }
inline int32_t termFirstColumn(const int32_t* trm, int32_t t) {
  return t == 1 ? 1 : termLastColumn(trm, t - 1) + 1;
}
inline int32_t& termDf(int32_t* trm, int32_t t) { return trm[(t - 1) * kTermCells + 3]; }
inline int32_t termDf(const int32_t* trm, int32_t t) { return trm[(t - 1) * kTermCells + 3]; }
inline bool termHidden(const int32_t* trm, int32_t t) { return trm[(t - 1) * kTermCells + 4] != 0; }

// CxTermStatistics: three doubles per term (statistic, removal chi-square, significance).
inline double& termStat(double* stats, int32_t t, int32_t element) {
  return stats[(t - 1) * 3 + element - 1];
}
inline double termStat(const double* stats, int32_t t, int32_t element) {
  return stats[(t - 1) * 3 + element - 1];
}

}  // namespace cox
