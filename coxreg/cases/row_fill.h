// The memory store filled from the split group's rows on the worker threads: the cases are
// checked and counted in fixed pieces of rows, their sort keys sorted, and the store written
// once, in store order, each case's values read straight from its row. No copy of the store
// is made to put it in order, and the result is the same whatever the number of threads.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "coxreg/cases/data_pass.h"
#include "coxreg/cases/memory_store.h"
#include "host/workarea.h"

namespace cox {

// Design values read straight from a row: column j is the product of the row's values in
// slots[from[j]] .. slots[from[j + 1] - 1] (one slot for a plain covariate).
struct RowDesign {
  std::vector<int32_t> from;   // ncovar + 1 offsets into slots
  std::vector<int32_t> slots;  // 0-based slots of the row
  void values(const host::Cell8* row, double* out) const;
};
// The design of the design-column table when every column is a covariate or a product of
// covariates; none when a categorical covariate takes part (its coding is looked up case by
// case) or the table does not give ncovar columns.
std::optional<RowDesign> rowDesign(host::WorkArea& wa, const int32_t* table, int32_t ncovar);

// Loads the current group's cases into the memory store's positions 1.. in store order, as
// cxledm and cxsedm do one after the other, and sets `error` as cxledm does. False, with
// nothing read, when the cases must come through the case buffer (a categorical covariate, or
// a pass that cannot hand out its rows); the caller then reads them so.
bool CxFillSortedMemoryStore(host::WorkArea& wa, int32_t designTable, const MemoryCases& m,
                             bool stringStrata, DropCounts& counts, int32_t& error);

// The usable cases of the current group (a positive time and nothing missing on the missing
// list), counted on the worker threads, and whether any case the pass delivers has an event
// value; the pass is left at the group's break. None, with nothing read, when the cases must
// come through the buffer.
struct UsableRows {
  int32_t usable = 0;
  bool delivered = false;  // the group has a case
  bool event = false;      // a case has an event value
};
std::optional<UsableRows> CxCountUsableRows(host::WorkArea& wa, const EventStatus& status);

}  // namespace cox
