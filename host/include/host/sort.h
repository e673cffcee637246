// Sorting: the record sort with caller exits (in memory, or through run files on disk when the
// records exceed the sort's memory budget) and the key ordering it shares with the matrices.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "host/workarea.h"

namespace host {

// A record exit: the input exit fills `record` and returns 0, or 1 at the end, or 14 when
// interrupted; the output exit takes `record` and returns 0, or 14 when interrupted.
using SortExit = int32_t (*)(int32_t& unused, double* record, int32_t& cells);

// Results of SRTFIL.
inline constexpr int32_t kSortDone = 0;
inline constexpr int32_t kSortBadDescription = 2;  // record length or keys cannot be used
inline constexpr int32_t kSortNoRoom = 3;          // no memory or disk room for the records
inline constexpr int32_t kSortInterrupted = 14;    // an exit reported an interrupt

// Prepares a sort: result 0 and a buffer of one record (the sort keeps its own buffers).
void SRTFMC(int32_t recordLength, int32_t option, int32_t keyCount, const int32_t* keys,
            int32_t recordCount, int32_t& result, int32_t& bufferSize);
// Reads every record through `input`, sorts them stably by the keys and hands them back in
// order through `output`. `keys` holds keyCount positions, then directions (1, -1), then
// string widths (0 numeric), each keyCount long. Returns (and stores in result) 0, 2, 3 or 14.
int32_t SRTFIL(WorkArea& wa, SortExit input, SortExit output, int32_t recordLength,
               const int32_t* keys, int32_t keyCount, int32_t option, bool flag, int32_t& result,
               Idx4 buffer, int32_t bufferCount);

// The memory the record sort may hold (records and their sort arrays) before it spills sorted
// runs to disk.
int64_t sortMemoryBudget();
void setSortMemoryBudget(int64_t bytes);  // 0 restores the default (2 GiB)

// Order-preserving maps to unsigned 64-bit keys: a double (-0.0 as 0.0, NaN above +inf), and
// the first min(width, 8) bytes compared as unsigned characters.
uint64_t orderedDoubleKey(double x);
uint64_t orderedBytesKey(const char* bytes, int32_t width);

// Fills keys[i] with key `keyNumber` (0 = most significant) of item order[i]. The sort calls
// it from several threads at once, each on its own part of `order`: it must only read.
struct KeySource {
  virtual void fill(int32_t keyNumber, std::span<const uint32_t> order,
                    std::span<uint64_t> keys) const = 0;
  virtual ~KeySource() = default;
};
// Reorders the items in `order` stably so that their keys ascend, most significant first.
// Returns false (order unchanged) when there is no memory for the work arrays.
bool stableOrderByKeys(std::span<uint32_t> order, int32_t keyCount, const KeySource& keys);

// One key of a record: its cell (0-based), 1 ascending or -1 descending, and 0 for a number
// or w > 0 for the cell's first min(w, 8) bytes as unsigned characters.
struct RecordKeyField {
  int32_t cell = 0;
  int32_t direction = 1;
  int32_t width = 0;
};

// Sorts fixed-length records of doubles stably, in memory up to a byte budget and beyond it
// through sorted run files in the system's temporary folder, which are never left behind.
class RecordSorter {
 public:
  RecordSorter(int32_t recordLength, std::vector<RecordKeyField> keys, int64_t budgetBytes);
  ~RecordSorter();
  RecordSorter(const RecordSorter&) = delete;
  RecordSorter& operator=(const RecordSorter&) = delete;
  // Where the next record is to be written (so that it is copied only once), or nullptr with
  // kSortNoRoom in `rc` when neither memory nor disk can hold it. keepRecord() takes it.
  double* nextRecord(int32_t& rc);
  void keepRecord();
  // Hands every record to `emit` in key order (the record may be changed by it). Stops at the
  // first nonzero value `emit` returns and returns it; kSortNoRoom when a run file cannot be
  // written or read back.
  int32_t finish(const std::function<int32_t(double*)>& emit);
  // Run files written so far, intermediate merges included.
  int32_t runFiles() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace test {
// Makes every write of a sort run file fail from now on (false restores normal writes).
void failSortRunWrites(bool on);
// How many run files the last SRTFIL wrote.
int32_t lastSortRunCount();
}  // namespace test

}  // namespace host
