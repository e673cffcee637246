// The marks of the stored cases of a split group: which cases the analysis can use. The first
// marking counts the cases over every analysis variable and prints the counts; the final one,
// after the group's variables were tested, decides what the estimation sees.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace lgr {

// Marks every stored case over the entries whose role (termrole, one per variable-table entry)
// is not 1, counts the usable selected ones (nincluded) and prints the three count lines.
// Status 3 when a record cannot be read back.
void LrCountIncludedCases(const int32_t* termrole, int32_t valueTables, int32_t ncases,
                          int32_t nselected, int32_t& nincluded, host::WorkArea& wa,
                          int32_t& status);

// Marks every stored case again over the entries left in the model, a category without a
// coding row in the group counting as missing, and a dependent value other than the group's
// two encoded ones as a missing dependent. Prints nothing.
void LrMarkCases(const int32_t* termrole, int32_t valueTables, int32_t ncases,
                 host::WorkArea& wa, int32_t& status);

}  // namespace lgr
