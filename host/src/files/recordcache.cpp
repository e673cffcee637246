// The work file's page cache: read-through, write-back, least recently used page evicted.
#include "files/recordcache.h"

#include <algorithm>
#include <cstring>

#include "files/fileio.h"

namespace host::fileio {

// recordBytes must be positive and at most kPageBytes, or the division fails or a page holds no
// record. Pages hold whole records only: 300-byte records give 1048576 / 300 = 3495 per page and
// pages of 1048500 bytes.
RecordCache::RecordCache(int fd, int32_t recordBytes)
    : fd_(fd),
      recordBytes_(recordBytes),
      recordsPerPage_(static_cast<int64_t>(kPageBytes / static_cast<size_t>(recordBytes))),
      pageBytes_(static_cast<size_t>(recordsPerPage_) * static_cast<size_t>(recordBytes)),
      pages_(kPages) {}

bool RecordCache::read(int64_t record, void* out, size_t bytes) {
  Page* page = pageOf(record);
  if (!page) return false;
  // With 3495 records of 300 bytes to a page, record 3500 lies in page 1 at 3499 % 3495 = 4
  // records in, byte 1200.
  const size_t at = static_cast<size_t>((record - 1) % recordsPerPage_) * recordBytes_;
  std::memcpy(out, page->bytes.get() + at, bytes);
  return true;
}

bool RecordCache::write(int64_t record, const void* in, size_t bytes) {
  Page* page = pageOf(record);
  if (!page) return false;
  const size_t at = static_cast<size_t>((record - 1) % recordsPerPage_) * recordBytes_;
  std::memcpy(page->bytes.get() + at, in, bytes);
  page->dirty = true;
  return true;
}

bool RecordCache::flush() {
  // The first failed write sets broken_, which keeps the remaining pages from being written.
  for (Page& page : pages_)
    if (!broken_ && page.dirty && !writeBack(page)) broken_ = true;
  return !broken_;
}

RecordCache::Page* RecordCache::pageOf(int64_t record) {
  if (broken_) return nullptr;
  const int64_t number = (record - 1) / recordsPerPage_;
  // Skips the search for runs on one page. The pointer stays valid because pages_ keeps its size
  // after construction.
  if (last_ && last_->number == number) {
    last_->lastUse = ++clock_;
    return last_;
  }
  auto cached = std::find_if(pages_.begin(), pages_.end(),
                             [number](const Page& p) { return p.number == number; });
  Page* page = cached != pages_.end() ? &*cached : freeOrOldest();
  // A mismatch means the slot came from freeOrOldest, so its unsaved records must reach the file
  // before load overwrites them.
  if (page->number != number) {
    if (page->dirty && !writeBack(*page)) {
      broken_ = true;
      return nullptr;
    }
    // A failed read loses nothing that was written, so broken_ stays false and later transfers may
    // still succeed.
    if (!load(*page, number)) return nullptr;
  }
  page->lastUse = ++clock_;
  last_ = page;
  return page;
}

RecordCache::Page* RecordCache::freeOrOldest() {
  return &*std::min_element(pages_.begin(), pages_.end(), [](const Page& a, const Page& b) {
    // A free page (lastUse 0) comes first.
    return a.lastUse < b.lastUse;
  });
}

bool RecordCache::load(Page& page, int64_t number) {
  // Freed before the read, so that after a failure no lookup matches the half-filled slot and
  // freeOrOldest offers it first.
  page.number = -1;
  page.dirty = false;
  page.lastUse = 0;
  if (last_ == &page) last_ = nullptr;
  if (!page.bytes) page.bytes = std::make_unique_for_overwrite<char[]>(pageBytes_);
  const size_t inFile = bytesInFile(number);
  const off_t offset = static_cast<off_t>(number) * static_cast<off_t>(pageBytes_);
  if (readAt(fd_, page.bytes.get(), inFile, offset) != static_cast<ssize_t>(inFile)) return false;
  // Records the file does not hold yet read as zeros once it grows over them.
  std::memset(page.bytes.get() + inFile, 0, pageBytes_ - inFile);
  page.number = number;
  return true;
}

bool RecordCache::writeBack(Page& page) {
  const off_t offset = static_cast<off_t>(page.number) * static_cast<off_t>(pageBytes_);
  if (!writeAt(fd_, page.bytes.get(), bytesInFile(page.number), offset)) return false;
  page.dirty = false;
  return true;
}

size_t RecordCache::bytesInFile(int64_t number) const {
  const int64_t first = number * recordsPerPage_;
  // The last page may be partial: 3500 records at 3495 a page leave 5 in page 1. A page wholly
  // past the end gives 0.
  const int64_t end = std::min(first + recordsPerPage_, records_);
  return end > first ? static_cast<size_t>(end - first) * static_cast<size_t>(recordBytes_) : 0;
}

}  // namespace host::fileio
