// Reading the group's case records through the sorted reading position, and the positions of
// entries in the group's tables.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "host/blocks.h"
#include "host/workarea.h"
#include "lines.h"
#include "options.h"

namespace km {

// The Idx8 of the first cell of the i-th record (1-based) in the current sort order.
inline int32_t kmRow(host::WorkArea& wa, int32_t i) {
  return wa.i32(host::Idx4{kmOptions().readref + i - 1});
}
// Asks the processor for the record `ahead` places further on in sort order, so that walks
// over a million rows in sorted order do not wait for memory at every row.
inline void kmPrefetch(host::WorkArea& wa, int32_t i, int32_t ahead = 64) {
  const KmOptions& o = kmOptions();
  if (i + ahead > o.nrows) return;
  const host::Cell8* row = &wa.cell(host::Idx8{kmRow(wa, i + ahead)});
  __builtin_prefetch(row);
  __builtin_prefetch(row + o.rowwidth);  // a record may run into the next cache line
}
// Cell `column` (1-based) of the record that starts at `row`.
inline host::Cell8& kmCell(host::WorkArea& wa, int32_t row, int32_t column) {
  return wa.cell(host::Idx8{row + column - 1});
}
inline bool isSysmisCell(const host::Cell8& c) {
  return std::memcmp(&c, &host::CMNGLB.sysmis, 8) == 0;
}
inline bool sameCell(const host::Cell8& a, const host::Cell8& b) {
  return std::memcmp(&a, &b, 8) == 0;
}
inline host::Cell8 sysmisCell() {
  host::Cell8 c;
  c.d = host::CMNGLB.sysmis;
  return c;
}

}  // namespace km
