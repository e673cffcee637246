// What the data pass prints about a split group once its cases are loaded, before any model
// is fitted: the case counts, the dependent-variable line and the table of events and
// censored cases per stratum.
#pragma once

#include <cstdint>

namespace host {
class WorkArea;
}

namespace cox {

// The group heading, then the counts: cases read, dropped (missing values, non-positive
// times, censored before the earliest event of their stratum) and available.
void CxCaseCounts(int32_t casesRead, int32_t missing, int32_t nonPositive,
                  int32_t earlyCensored, int32_t available);
// "Dependent Variable:" with the time variable's name and label.
void CxDependentVariableLine(host::WorkArea& wa);
// Weighted events and censored cases per stratum and in total, read from the group's store.
void CxStatusTable(host::WorkArea& wa);

}  // namespace cox
