// The direct-access work file: fixed-length records numbered from 1, in a plain binary file in
// the system's temporary folder (unlinked as soon as it is made, so it never outlives the
// program), read and written in place through a page cache (records of
// 64 KiB and more go straight to the file). Also the services every kind of
// unit shares (FOPEN2, FINFO2, FICLOS), which hand output and scratch units to their owners.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "files/fileio.h"
#include "files/fileunits.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/session.h"
#include "files/recordcache.h"

namespace host {
namespace {

inline constexpr int32_t kModeOutput = 2, kModeCreate = 4, kModeUpdate = 5;

struct DirectFile {
  int fd = -1;
  std::string path;  // the name it had when it was made (none on disk since)
  int32_t recordBytes = 0;
  int64_t records = 0;
  int32_t mode = 0;     // the mode it was last opened with: create or update
  bool failed = false;  // a write failure was reported; later ones stay silent
  std::unique_ptr<fileio::RecordCache> cache;  // none for long records

  DirectFile() = default;
  DirectFile(const DirectFile&) = delete;
  DirectFile& operator=(const DirectFile&) = delete;
  ~DirectFile() {
    if (fd >= 0) close(fd);
  }
  off_t offsetOf(int64_t record) const { return static_cast<off_t>((record - 1) * recordBytes); }
  // Makes the file `n` records long; the new records read as zeros.
  bool resize(int64_t n) {
    if (ftruncate(fd, static_cast<off_t>(n * recordBytes)) != 0) return false;
    records = n;
    if (cache) cache->setRecords(n);
    return true;
  }
  bool readRecord(int64_t record, void* buffer, size_t bytes) {
    if (cache) return cache->read(record, buffer, bytes);
    return fileio::readAt(fd, buffer, bytes, offsetOf(record)) == static_cast<ssize_t>(bytes);
  }
  bool writeRecord(int64_t record, const void* buffer, size_t bytes) {
    if (cache) return cache->write(record, buffer, bytes);
    return fileio::writeAt(fd, buffer, bytes, offsetOf(record));
  }
  // Whether everything written so far is in the file.
  bool flush() { return !cache || cache->flush(); }
  // Whether a page the cache let go could not be written back.
  bool lostWrites() const { return cache && cache->broken(); }
};

std::map<int32_t, DirectFile>& directFiles() {
  static std::map<int32_t, DirectFile> files;
  return files;
}

DirectFile* find(int32_t unit) {
  auto it = directFiles().find(unit);
  return it == directFiles().end() ? nullptr : &it->second;
}

int32_t createDirect(int32_t unit) {
  directFiles().erase(unit);
  if (CMNIO.ciorecl <= 0) {
    internalNote(952, "FOPEN2: a work file with records of " + std::to_string(CMNIO.ciorecl) +
                          " bytes");
    return 756;
  }
  DirectFile& file = directFiles()[unit];
  file.fd = fileio::createUniqueFile(fileio::temporaryFolder(),
                                     "velk-" + std::to_string(getpid()) + "-work-", file.path);
  if (file.fd < 0) {
    directFiles().erase(unit);
    return 756;
  }
  // Unnamed at once: the file goes with its descriptor, even when the program is killed.
  fileio::removeFile(file.path);
  file.recordBytes = CMNIO.ciorecl;
  file.mode = kModeCreate;
  if (fileio::RecordCache::suits(file.recordBytes))
    file.cache = std::make_unique<fileio::RecordCache>(file.fd, file.recordBytes);
  return 0;
}

// Whether a transfer of cells values of size bytes fits record `record` of an open file.
bool recordFits(const DirectFile* file, int32_t cells, int32_t size, int32_t record,
                size_t& bytes) {
  if (!file || cells < 0 || (size != 4 && size != 8) || record < 1 || record > file->records)
    return false;
  bytes = static_cast<size_t>(cells) * static_cast<size_t>(size);
  return bytes <= static_cast<size_t>(file->recordBytes);
}

void reportOnce(DirectFile* file) {
  if (file && file->failed) return;
  if (file) file->failed = true;
  ERROR(757, 1, 3);
}

// A work file still open at the end of its command was left by the procedure.
[[maybe_unused]] const bool registered = [] {
  registerCommandEndHook("direct-access files", [] {
    auto n = static_cast<int64_t>(directFiles().size());
    directFiles().clear();
    return n;
  });
  return true;
}();

}  // namespace

void FINFO2(int32_t unit, std::string_view) {
  std::string name;
  if (DirectFile* file = find(unit)) {
    name = file->path;
    CMNIO.ciomod = file->mode;
    CMNIO.ciorecl = file->recordBytes;
  } else if (units::isOutputUnit(unit)) {
    name = units::outputName(unit);
  } else if (units::isScratchUnit(unit)) {
    name = units::scratchName(unit);
  } else if (unit == CMNGLB.iodawk) {
    CMNIO.ciomod = 0;
    CMNIO.ciorecl = 0;
  }
  std::memset(CMNIO.iofname, ' ', sizeof CMNIO.iofname);
  std::memcpy(CMNIO.iofname, name.data(), std::min(name.size(), sizeof CMNIO.iofname));
}

void FOPEN2(int32_t unit, int32_t, int32_t& status) {
  switch (CMNIO.ciomod) {
    case kModeOutput:
      status = units::openOutput(unit);
      return;
    case kModeCreate:
      status = createDirect(unit);
      return;
    case kModeUpdate:
      if (DirectFile* file = find(unit)) {
        file->mode = kModeUpdate;
        status = 0;
      } else {
        status = 756;
      }
      return;
    default:
      internalNote(952, "FOPEN2 with file mode " + std::to_string(CMNIO.ciomod));
      status = 756;
  }
}

void FDLOAD(int32_t unit, int32_t& result1, int32_t, int32_t, int32_t& result2) {
  result1 = result2 = 0;
  DirectFile* file = find(unit);
  if (!file) return reportOnce(nullptr);
  if (file->records == 0 && !file->resize(1)) reportOnce(file);
}

void FDXTND(int32_t unit, int32_t, int32_t added) {
  DirectFile* file = find(unit);
  if (!file) return reportOnce(nullptr);
  if (added > 0 && !file->resize(file->records + added)) reportOnce(file);
}

void FDREAD(int32_t unit, void* buffer, int32_t cells, int32_t size, int32_t record, bool& qerr) {
  DirectFile* file = find(unit);
  size_t bytes = 0;
  qerr = !recordFits(file, cells, size, record, bytes) || !file->readRecord(record, buffer, bytes);
  // A page written back to make room for this one failed: that is a write failure.
  if (qerr && file && file->lostWrites()) reportOnce(file);
}

void FDUPDT(int32_t unit, const void* buffer, int32_t cells, int32_t size, int32_t record) {
  DirectFile* file = find(unit);
  size_t bytes = 0;
  if (!recordFits(file, cells, size, record, bytes) || !file->writeRecord(record, buffer, bytes))
    reportOnce(file);
}

void FIOER1(int32_t, int32_t status, int32_t) {
  if (status != 0) ERROR(status, 2, 3);
}

void FICLOS(int32_t unit) {
  if (unit == 0) return;
  if (units::isOutputUnit(unit)) return units::closeOutput(unit);
  if (DirectFile* file = find(unit)) {
    // Written back although the file is deleted next, so that a full disk is still reported.
    if (!file->flush()) reportOnce(file);
    directFiles().erase(unit);
    return;
  }
  units::closeScratch(unit);
}

}  // namespace host
