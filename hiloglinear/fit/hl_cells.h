// The observed table of one split group: its cases counted one by one, or from the group's
// rows, each row's cell found on the worker threads and the counts and cell-weight means then
// added up in case order by the same rule, so that the table is the same to the last bit.
#pragma once

#include <cstdint>
#include <span>

namespace host {
class WorkArea;
union Cell8;
}

namespace hiloglinear {

// What the case reading needs to know of the factors and the variables.
struct HlCellRules {
  int32_t nfac = 0;
  const int32_t* facvar = nullptr;  // variable of each factor
  const int32_t* lomin = nullptr;   // value v lies in level v - lomin
  const int32_t* nlev = nullptr;
  bool include = false;  // user-missing values count as valid
  int32_t wgtvar = 0;    // the case weight's variable, 0 none
  int32_t cwvar = 0;     // the cell-weight variable, 0 none
};

// The counts of the cases read.
struct HlCaseCounts {
  int32_t accepted = 0, outOfRange = 0, missing = 0;
  double weighted = 0;
};

// What ended the reading when it did not take the whole group.
enum class HlRowsStop { none, missingWeight, missingCellWeight };

// Counts one case (its values row, its weight: 1 when the file is unweighted) into obs and cw:
// as missing, as out of range, or in its cell. A missing weight or cell weight adds nothing
// and is returned, to stop the reading.
HlRowsStop HlCountCase(const host::Cell8* row, double weight, const HlCellRules& rules,
                       std::span<double> obs, std::span<double> cw, HlCaseCounts& n,
                       host::WorkArea& wa);

// Adds the rest of the current split group, from the case in the buffer on, into obs and cw
// and leaves the pass at the group's break. False, with nothing read, when the pass cannot
// hand the group's rows over; the cases must then be read one by one.
bool HlCountGroupRows(host::WorkArea& wa, const HlCellRules& rules, std::span<double> obs,
                      std::span<double> cw, HlCaseCounts& n, HlRowsStop& stop);

}  // namespace hiloglinear
