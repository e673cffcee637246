// Missing values: the system-missing value and each variable's user-missing values.
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/dict.h"

namespace host {

bool isMissingValue(const Variable& var, const Cell8& value, bool include) {
  const MissingSpec& m = var.missing;
  if (var.isString()) {
    if (include) return false;
    for (int32_t k = 0; k < m.kind && k < 3; ++k)
      if (std::memcmp(m.s[k].c, value.c, 8) == 0) return true;
    return false;
  }
  if (value.d == kSysmis) return true;
  return !include && isUserMissingNumber(m, value.d);
}

bool isUserMissingNumber(const MissingSpec& m, double x) {
  if (m.kind == 0) return false;
  if (m.kind > 0) {
    for (int32_t k = 0; k < m.kind && k < 3; ++k)
      if (x == m.v[k]) return true;
    return false;
  }
  // A range (LO and HI are stored as the extreme numbers), and with kind -3 one value more.
  if (x >= m.v[0] && x <= m.v[1]) return true;
  return m.kind == -3 && x == m.v[2];
}

bool QAMISS(const Cell8& value, int32_t variable, bool include, WorkArea&) {
  const Dictionary& d = activeFile().dict;
  if (variable < 1 || variable > d.size()) return false;
  return isMissingValue(d.at(variable), value, include);
}

bool QAMISS(double value, int32_t variable, bool include, WorkArea& wa) {
  Cell8 cell{};
  cell.d = value;
  return QAMISS(cell, variable, include, wa);
}

// Called for every case of a data pass, so the dictionary is looked up once per call and a
// numeric variable without user-missing values costs one comparison.
bool QLMISS(const Cell8* values, int32_t n, const int32_t* list, bool include, WorkArea&) {
  const std::vector<Variable>& vars = activeFile().dict.entries();
  const auto size = static_cast<int32_t>(vars.size());
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = list[i];
    if (v < 1 || v > size) continue;
    const Variable& var = vars[static_cast<size_t>(v - 1)];
    const Cell8& value = values[v - 1];
    if (var.width == 0 && var.missing.kind == 0) {
      if (value.d == kSysmis) return true;
    } else if (isMissingValue(var, value, include)) {
      return true;
    }
  }
  return false;
}

bool QLMISS(const double* values, int32_t n, const int32_t* list, bool include, WorkArea& wa) {
  return QLMISS(reinterpret_cast<const Cell8*>(values), n, list, include, wa);
}

}  // namespace host
