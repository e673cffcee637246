// Access to the parser's block records and to the values of host lists.
#pragma once

#include <cstdint>
#include <vector>

#include "host/workarea.h"

namespace cox {

// Cell k (1-based) of a block of 32-bit ints at Idx4 `block`.
int32_t& blockCell(host::WorkArea& wa, int32_t block, int32_t k);
// The values of a host list in order (an empty vector for list 0).
std::vector<int32_t> listValues(int32_t list);
// The block records of blklist in order; the first is the VARIABLES record.
std::vector<int32_t> blockRecords();
// The term blocks (Idx4) on a record's list, in order.
std::vector<int32_t> recordTerms(host::WorkArea& wa, int32_t record);

}  // namespace cox
