// The record sorter: records gather in memory until the budget is reached, then each batch is
// sorted and written as a run file; the runs are merged back in order. Run files are unlinked
// as soon as they are created, so no path of the program (not even a crash) leaves them behind.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "host/sort.h"
#include "sorting/largebuffer.h"

namespace host {
namespace {

bool gFailRunWrites = false;

constexpr size_t kFanIn = 64;                      // runs merged at once
constexpr size_t kBlockBytes = size_t(32) << 20;   // records are kept in blocks of this size
constexpr size_t kMaxReadBytes = size_t(8) << 20;  // read-back buffer of one run
constexpr int64_t kSortOverheadBytes = 32;         // per record: the sort's order and key arrays

// A run file: a temporary file that no longer has a name.
class RunFile {
 public:
  static std::unique_ptr<RunFile> create() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) return nullptr;
    std::string name = (dir / "velk-sort-XXXXXX").string();
    int fd = mkstemp(name.data());
    if (fd < 0) return nullptr;
    unlink(name.c_str());
    std::FILE* f = fdopen(fd, "w+b");
    if (!f) {
      close(fd);
      return nullptr;
    }
    std::setvbuf(f, nullptr, _IOFBF, size_t(1) << 20);  // few large writes
    return std::unique_ptr<RunFile>(new RunFile(f));
  }
  ~RunFile() { std::fclose(file_); }

  bool write(const double* record, size_t cells) {
    if (gFailRunWrites) return false;
    if (std::fwrite(record, sizeof(double), cells, file_) != cells) return false;
    ++records_;
    return true;
  }
  // Ends writing and goes back to the start for reading.
  bool rewind() { return std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0; }
  size_t read(double* into, size_t cells) { return std::fread(into, sizeof(double), cells, file_); }
  int64_t records() const { return records_; }

 private:
  explicit RunFile(std::FILE* f) : file_(f) {}
  std::FILE* file_;
  int64_t records_ = 0;
};

// Reads one run back record by record through a buffer.
class RunCursor {
 public:
  RunCursor(RunFile& run, size_t recordLength, size_t bufferRecords)
      : run_(run), length_(recordLength), buffer_(bufferRecords * recordLength),
        remaining_(run.records()) {}
  // Moves to the next record; false at the end or when the file cannot be read (`failed`).
  bool next() {
    if (++pos_ < have_) return true;
    if (remaining_ == 0) return false;
    size_t want = size_t(std::min<int64_t>(remaining_, int64_t(buffer_.size() / length_)));
    if (run_.read(buffer_.data(), want * length_) != want * length_) {
      failed = true;
      return false;
    }
    remaining_ -= int64_t(want);
    have_ = want;
    pos_ = 0;
    return true;
  }
  double* record() { return buffer_.data() + pos_ * length_; }
  bool failed = false;

 private:
  RunFile& run_;
  size_t length_;
  std::vector<double> buffer_;
  int64_t remaining_;
  size_t have_ = 0;
  size_t pos_ = 0;
};

uint64_t fieldKey(const double* record, const RecordKeyField& f) {
  uint64_t key = f.width == 0
                     ? orderedDoubleKey(record[f.cell])
                     : orderedBytesKey(reinterpret_cast<const char*>(record + f.cell), f.width);
  return f.direction < 0 ? ~key : key;
}

}  // namespace

namespace test {
void failSortRunWrites(bool on) { gFailRunWrites = on; }
}  // namespace test

struct RecordSorter::Impl : KeySource {
  size_t length;  // cells per record
  std::vector<RecordKeyField> keys;
  int64_t budget;
  size_t runRecords;    // records held in memory before a run is written
  size_t blockRecords;  // records per memory block
  std::vector<LargeArray<double>> blocks;
  size_t count = 0;  // records in memory
  std::vector<std::unique_ptr<RunFile>> runs;
  int32_t runFiles = 0;

  double* slot(size_t i) const {
    return blocks[i / blockRecords].data() + (i % blockRecords) * length;
  }

  void fill(int32_t k, std::span<const uint32_t> order, std::span<uint64_t> out) const override {
    const RecordKeyField& f = keys[size_t(k)];
    constexpr size_t kAhead = 16;  // records are read out of order: ask for them early
    const size_t n = order.size();
    for (size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) __builtin_prefetch(slot(order[i + kAhead]) + f.cell);
      out[i] = fieldKey(slot(order[i]), f);
    }
  }

  // The records in memory, in key order; empty with `ok` false when there is no room.
  std::vector<uint32_t> sortedBatch(bool& ok) const {
    std::vector<uint32_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = uint32_t(i);
    ok = stableOrderByKeys(order, int32_t(keys.size()), *this);
    return order;
  }

  int32_t spill() {
    bool ok = false;
    std::vector<uint32_t> order = sortedBatch(ok);
    if (!ok) return kSortNoRoom;
    std::unique_ptr<RunFile> run = RunFile::create();
    if (!run) return kSortNoRoom;
    ++runFiles;
    for (uint32_t i : order)
      if (!run->write(slot(i), length)) return kSortNoRoom;
    if (!run->rewind()) return kSortNoRoom;
    runs.push_back(std::move(run));
    count = 0;
    return kSortDone;
  }

  bool lessHead(const std::vector<uint64_t>& a, size_t ra, const std::vector<uint64_t>& b,
                size_t rb) const {
    for (size_t k = 0; k < keys.size(); ++k)
      if (a[k] != b[k]) return a[k] < b[k];
    return ra < rb;  // the earlier run holds the earlier records: stability
  }

  // Merges runs[first, last) into `emit`, in order, earlier runs first among equal keys.
  int32_t merge(size_t first, size_t last, const std::function<int32_t(double*)>& emit) {
    const size_t n = last - first;
    const size_t bytes = std::clamp<size_t>(size_t(budget) / (n + 1), length * 8, kMaxReadBytes);
    std::vector<RunCursor> cursors;
    cursors.reserve(n);
    std::vector<std::vector<uint64_t>> heads(n, std::vector<uint64_t>(keys.size()));
    std::vector<size_t> heap;
    auto setHead = [&](size_t r) {
      for (size_t k = 0; k < keys.size(); ++k) heads[r][k] = fieldKey(cursors[r].record(), keys[k]);
    };
    // std::*_heap keep the greatest on top: order by "comes later".
    auto later = [&](size_t a, size_t b) { return lessHead(heads[b], b, heads[a], a); };
    for (size_t r = 0; r < n; ++r) {
      cursors.emplace_back(*runs[first + r], length, std::max<size_t>(1, bytes / (length * 8)));
      if (cursors[r].next()) {
        setHead(r);
        heap.push_back(r);
      } else if (cursors[r].failed) {
        return kSortNoRoom;
      }
    }
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), later);
      size_t r = heap.back();
      if (int32_t rc = emit(cursors[r].record()); rc != 0) return rc;
      if (cursors[r].next()) {
        setHead(r);
        std::push_heap(heap.begin(), heap.end(), later);
      } else {
        if (cursors[r].failed) return kSortNoRoom;
        heap.pop_back();
      }
    }
    return kSortDone;
  }

  // Merges groups of runs into longer runs until one merge can take them all.
  int32_t reduceRuns() {
    while (runs.size() > kFanIn) {
      std::vector<std::unique_ptr<RunFile>> merged;
      for (size_t first = 0; first < runs.size(); first += kFanIn) {
        std::unique_ptr<RunFile> out = RunFile::create();
        if (!out) return kSortNoRoom;
        ++runFiles;
        RunFile& target = *out;
        int32_t rc = merge(first, std::min(first + kFanIn, runs.size()), [&](const double* rec) {
          return target.write(rec, length) ? kSortDone : kSortNoRoom;
        });
        if (rc != kSortDone) return rc;
        if (!out->rewind()) return kSortNoRoom;
        merged.push_back(std::move(out));
      }
      runs.swap(merged);
    }
    return kSortDone;
  }
};

RecordSorter::RecordSorter(int32_t recordLength, std::vector<RecordKeyField> keys,
                           int64_t budgetBytes)
    : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.length = size_t(std::max(recordLength, 1));
  s.keys = std::move(keys);
  s.budget = std::max<int64_t>(budgetBytes, 1);
  const int64_t perRecord = int64_t(s.length) * 8 + kSortOverheadBytes;
  s.runRecords = size_t(std::clamp<int64_t>(s.budget / perRecord, 1, INT32_MAX));
  s.blockRecords = std::clamp<size_t>(kBlockBytes / (s.length * 8), 1, s.runRecords);
}

RecordSorter::~RecordSorter() = default;

double* RecordSorter::nextRecord(int32_t& rc) {
  Impl& s = *impl_;
  rc = kSortDone;
  try {
    if (s.count == s.runRecords) {
      if (rc = s.spill(); rc != kSortDone) return nullptr;
    }
    if (s.count == s.blocks.size() * s.blockRecords)
      s.blocks.emplace_back(s.blockRecords * s.length);
    return s.slot(s.count);
  } catch (const std::bad_alloc&) {
    rc = kSortNoRoom;
    return nullptr;
  }
}

void RecordSorter::keepRecord() { ++impl_->count; }

int32_t RecordSorter::finish(const std::function<int32_t(double*)>& emit) {
  Impl& s = *impl_;
  try {
    if (s.runs.empty()) {
      bool ok = false;
      std::vector<uint32_t> order = s.sortedBatch(ok);
      if (!ok) return kSortNoRoom;
      constexpr size_t kAhead = 8;  // records go out of place order: fetch them early
      for (size_t i = 0; i < order.size(); ++i) {
        if (i + kAhead < order.size()) {
          const char* next = reinterpret_cast<const char*>(s.slot(order[i + kAhead]));
          for (size_t b = 0; b < s.length * 8; b += 64) __builtin_prefetch(next + b);
        }
        if (int32_t rc = emit(s.slot(order[i])); rc != 0) return rc;
      }
      return kSortDone;
    }
    if (s.count > 0) {
      if (int32_t rc = s.spill(); rc != kSortDone) return rc;
    }
    s.blocks.clear();  // the memory goes to the read-back buffers
    if (int32_t rc = s.reduceRuns(); rc != kSortDone) return rc;
    return s.merge(0, s.runs.size(), emit);
  } catch (const std::bad_alloc&) {
    return kSortNoRoom;
  }
}

int32_t RecordSorter::runFiles() const { return impl_->runFiles; }

}  // namespace host
