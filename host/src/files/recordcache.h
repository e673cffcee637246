// A write-back cache of fixed-length records kept in a file: records are grouped into pages
// of about 1 MiB, a few pages stay in memory (least recently used goes first), a page is read
// whole on first use and written back when it leaves the cache or on flush. It spares the work
// file one system call per record, which the case stores' passes over millions of short
// records otherwise pay many times over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace host::fileio {

class RecordCache {
 public:
  static constexpr size_t kPageBytes = size_t{1} << 20;
  static constexpr int kPages = 16;  // so the cache never holds more than 16 MiB
  // Records this long or longer are not worth caching: one transfer already amortises its
  // system call, and the cache would only copy them twice.
  static constexpr int32_t kLongestCachedRecord = (1 << 16) - 1;

  static bool suits(int32_t recordBytes) {
    return recordBytes > 0 && recordBytes <= kLongestCachedRecord;
  }

  RecordCache(int fd, int32_t recordBytes);
  RecordCache(const RecordCache&) = delete;
  RecordCache& operator=(const RecordCache&) = delete;

  // The file now holds `records` records (it only grows).
  void setRecords(int64_t records) { records_ = records; }
  // Copies the first `bytes` bytes of record `record` (1-based, within the file) out of or
  // into the cache. False when a page could not be read or a page leaving the cache could not
  // be written back; after a lost write-back every transfer fails, since the file no longer
  // holds what was written.
  bool read(int64_t record, void* out, size_t bytes);
  bool write(int64_t record, const void* in, size_t bytes);
  // Writes every dirty page back; false when any write failed (the cache is then unusable).
  bool flush();
  // Whether a write-back failed, so that what was written is lost.
  bool broken() const { return broken_; }

 private:
  struct Page {
    int64_t number = -1;  // the page of the file it holds; -1 free
    bool dirty = false;
    uint64_t lastUse = 0;
    std::unique_ptr<char[]> bytes;
  };

  // The cached page holding `record`, loading it (and evicting another) if need be.
  Page* pageOf(int64_t record);
  Page* freeOrOldest();
  bool load(Page& page, int64_t number);
  bool writeBack(Page& page);
  // The bytes of page `number` that lie inside the file.
  size_t bytesInFile(int64_t number) const;

  int fd_;
  int32_t recordBytes_;
  int64_t recordsPerPage_;
  size_t pageBytes_;
  int64_t records_ = 0;
  uint64_t clock_ = 0;
  bool broken_ = false;
  Page* last_ = nullptr;  // the page used last: nearly every pass stays on it for a while
  std::vector<Page> pages_;
};

}  // namespace host::fileio
