// Term blocks on host lists: look-up, conditional add, append and copy.
#include "coxreg/shared/term_blocks.h"

#include "host/lists.h"
#include "host/memutil.h"
#include "host/pool.h"

namespace velkreg {

namespace {

// Keeps model terms as small integer blocks on host lists, so that terms can be looked up, added
// once or copied between records. Additions go through one helper that allocates a block, puts it
// on the list and then fills in the term. Lists are created on first use, so callers must keep the
// handle that comes back, even after a failure.
constexpr int32_t kTermLevel = 1;

int32_t& cell(host::WorkArea& wa, int32_t index, int32_t k) {
  return wa.i32(host::Idx4{index + k - 1});
}

// A new term block holding n and the values, appended to list; 0 on failure.
int32_t newTermBlock(host::WorkArea& wa, int32_t n, const int32_t* values, int32_t& list,
                     int32_t& error) {
  int32_t index = 0;
  NewListedBlock(wa, kTermLevel, n + 1, list, index, error);
  if (error != 0) return 0;
  cell(wa, index, 1) = n;
  host::IMOVE(values, &cell(wa, index, 2), n);
  return index;
}

}  // namespace

void NewListedBlock(host::WorkArea& wa, int32_t level, int32_t count, int32_t& list,
                    int32_t& index, int32_t& error) {
  // Failure is assumed until the block is on the list. index can be nonzero although error is 1,
  // so callers must test error.
  error = 1;
  index = 0;
  host::SPLGTB(wa, level, index, 4, count, 4);
  if (index == 0) return;
  host::IZERO(&cell(wa, index, 1), count);
  if (list == 0) {
    list = host::LSTNEW(wa, level);
    if (list == 0) return;
  }
  if (host::LSTADD(list, index) != 0) return;
  error = 0;
}

int32_t FindTermBlock(host::WorkArea& wa, const int32_t* values, int32_t n, int32_t list) {
  if (n <= 0 || list == 0) return 0;
  // Walk by position rather than with the list's own cursor, which a caller may be using.
  const int32_t length = host::LSTLEN(list);
  host::LSTRES(list);
  int32_t found = 0;
  for (int32_t k = 1; k <= length; ++k) {
    const int32_t block = host::LSTNXT(list);
    // The lengths are compared first, so values are compared only between terms of equal size. The
    // first match is kept while the walk runs on to the end.
    if (found == 0 && block != 0 && cell(wa, block, 1) == n &&
        host::QSTIEQ(n, values, &cell(wa, block, 2))) {
      found = block;
    }
  }
  host::LSTRES(list);
  return found;
}

void AddTermBlockIfNew(host::WorkArea& wa, int32_t n, const int32_t* values, int32_t& list,
                       int32_t& error, int32_t& found) {
  error = 0;
  found = FindTermBlock(wa, values, n, list);
  if (found != 0) return;
  // found is 0 after a failed add as well as after a successful one; only error tells them apart.
  newTermBlock(wa, n, values, list, error);
}

void AppendTermBlock(host::WorkArea& wa, int32_t n, const int32_t* values, int32_t record,
                     int32_t& error) {
  int32_t list = cell(wa, record, 2);
  const int32_t index = newTermBlock(wa, n, values, list, error);
  // Stored even when the append failed, because the list may have been created before the failure.
  // The count rises only for a complete block.
  cell(wa, record, 2) = list;
  if (index != 0) cell(wa, record, 1) += 1;
}

void CopyTermBlockList(host::WorkArea& wa, int32_t source, int32_t target, int32_t& error) {
  error = 1;
  const int32_t list = host::LSTNEW(wa, kTermLevel);
  if (list == 0) return;
  // Set before the source is examined, so an empty source still leaves the target with its own
  // empty list.
  cell(wa, target, 2) = list;
  error = 0;
  const int32_t from = cell(wa, source, 2);
  if (from == 0) return;
  const int32_t length = host::LSTLEN(from);
  host::LSTRES(from);
  // The first failure ends the copy; blocks already copied stay on the target and in its count.
  for (int32_t k = 1; k <= length && error == 0; ++k) {
    const int32_t block = host::LSTNXT(from);
    AppendTermBlock(wa, cell(wa, block, 1), &cell(wa, block, 2), target, error);
  }
  host::LSTRES(from);
}

}  // namespace velkreg
