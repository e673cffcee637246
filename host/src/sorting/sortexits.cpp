// The sort with caller exits: the records come in through one exit and go back in key order
// through the other. The caller's buffer is not needed: the exits read and write the sorter's
// own record slots, so each record is copied only by the exits themselves.
#include <algorithm>
#include <string>
#include <vector>

#include "host/pool.h"
#include "host/sort.h"

namespace host {
namespace {

constexpr int64_t kDefaultSortBudget = int64_t(2) << 30;
constexpr int32_t kMaxRecordLength = 1 << 20;  // cells

int64_t gSortBudget = kDefaultSortBudget;
int32_t gLastRunCount = 0;

// The key description: keyCount positions, then directions, then string widths.
bool readKeys(int32_t recordLength, const int32_t* keys, int32_t keyCount,
              std::vector<RecordKeyField>& fields) {
  if (keyCount < 1 || !keys) return false;
  for (int32_t k = 0; k < keyCount; ++k) {
    RecordKeyField f{keys[k] - 1, keys[keyCount + k], keys[2 * keyCount + k]};
    if (f.cell < 0 || f.cell >= recordLength) return false;
    if (f.direction != 1 && f.direction != -1) return false;
    if (f.width < 0) return false;
    fields.push_back(f);
  }
  return true;
}

}  // namespace

int64_t sortMemoryBudget() { return gSortBudget; }
void setSortMemoryBudget(int64_t bytes) { gSortBudget = bytes > 0 ? bytes : kDefaultSortBudget; }

namespace test {
int32_t lastSortRunCount() { return gLastRunCount; }
}  // namespace test

void SRTFMC(int32_t, int32_t, int32_t, const int32_t*, int32_t, int32_t& result,
            int32_t& bufferSize) {
  result = 0;
  bufferSize = 1;
}

int32_t SRTFIL(WorkArea&, SortExit input, SortExit output, int32_t recordLength,
               const int32_t* keys, int32_t keyCount, int32_t, bool, int32_t& result, Idx4,
               int32_t) {
  gLastRunCount = 0;
  std::vector<RecordKeyField> fields;
  if (!input || !output || recordLength < 1 || recordLength > kMaxRecordLength ||
      !readKeys(recordLength, keys, keyCount, fields)) {
    noteMisuse("SRTFIL", "record length " + std::to_string(recordLength) + " or its " +
                             std::to_string(keyCount) + " keys cannot be used");
    return result = kSortBadDescription;
  }
  RecordSorter sorter(recordLength, std::move(fields), sortMemoryBudget());
  int32_t unused = 0;
  for (;;) {
    int32_t rc = kSortDone;
    double* record = sorter.nextRecord(rc);
    if (!record) {
      gLastRunCount = sorter.runFiles();
      return result = rc;
    }
    int32_t cells = recordLength;
    rc = input(unused, record, cells);
    if (rc == kSortInterrupted) return result = kSortInterrupted;
    if (rc != 0) break;  // 1, or any other answer, ends the input
    sorter.keepRecord();
  }
  int32_t rc = sorter.finish([&](double* sorted) {
    int32_t cells = recordLength;
    return output(unused, sorted, cells) == kSortInterrupted ? kSortInterrupted : 0;
  });
  gLastRunCount = sorter.runFiles();
  return result = rc;
}

}  // namespace host
