// Block records and host-list walks.
#include "coxreg/command/block_records.h"

#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "host/lists.h"

namespace cox {

int32_t& blockCell(host::WorkArea& wa, int32_t block, int32_t k) {
  return wa.i32(host::Idx4{block + k - 1});
}

// Returns a copy, so a caller may append to the list while looping over the result. The walk uses
// the list's own read position, which is reset before and after it, so two walks of one list
// cannot be interleaved.
std::vector<int32_t> listValues(int32_t list) {
  std::vector<int32_t> values;
  if (list == 0) return values;
  const int32_t n = host::LSTLEN(list);
  values.reserve(static_cast<size_t>(n));
  host::LSTRES(list);
  for (int32_t k = 0; k < n; ++k) values.push_back(host::LSTNXT(list));
  host::LSTRES(list);
  return values;
}

std::vector<int32_t> blockRecords() { return listValues(CXBLK.blklist); }

std::vector<int32_t> recordTerms(host::WorkArea& wa, int32_t record) {
  return listValues(blockCell(wa, record, tbl::kRecList));
}

}  // namespace cox
