// Temporary matrices. Rows sit in work-area chunks at the matrix level and never move while
// their matrix exists; a key is found through a host-side index of row numbers (rowtable.h),
// hashed on the key's bytes.
#include "host/tempmat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/parallel.h"
#include "host/pool.h"
#include "host/session.h"
#include "host/sort.h"
#include "sorting/keyhash.h"
#include "sorting/rowtable.h"

namespace host {
namespace {

// The block owners, compared by address to recognise this family's blocks.
const char kRowService[] = "TMNEWT";
const char kVectorService[] = "TMPOIN";

// Chunks double from 16 rows up to at least 65536 rows, and on while a chunk stays within
// 16 MiB (up to 2^20 rows), then stay at that size: a large chunk's fresh pages are first
// touched by several threads at once.
constexpr int kFirstChunkLog = 4;
constexpr int kLastChunkLogLeast = 16;
constexpr int kLastChunkLogMost = 20;
constexpr int64_t kLargeChunkBytes = int64_t(16) << 20;

int lastChunkLog(int32_t width) {
  int log = kLastChunkLogLeast;
  while (log < kLastChunkLogMost && (int64_t(2) << log) * width * 8 <= kLargeChunkBytes) ++log;
  return log;
}

void note(const char* service, const std::string& what) { noteMisuse(service, what); }

// Releases a block only when it is still the one this family took (a level-wide release
// elsewhere, or FREMEM, may already have given it back).
bool releaseOwn(WorkArea& wa, int32_t start, int32_t level, const char* owner) {
  const BlockInfo* b = wa.blockAt(Idx8{start});
  if (!b || b->level != level || b->service != owner) return false;
  return wa.release(Idx8{start}, level, owner);
}

struct ReferenceVector {
  int32_t start;  // Idx8 of the block
  int32_t rows;   // entries it holds
};

class Matrix {
 public:
  Matrix(WorkArea& wa, int32_t keyWidth, int32_t dataWidth)
      : wa_(wa),
        keyWidth_(keyWidth),
        width_(keyWidth + dataWidth),
        lastChunkLog_(lastChunkLog(width_)),
        geometricRows_((int64_t(1) << lastChunkLog_) - (int64_t(1) << kFirstChunkLog)) {}
  ~Matrix() { releaseRows(); }

  WorkArea& wa() { return wa_; }
  int32_t keyWidth() const { return keyWidth_; }
  int32_t width() const { return width_; }
  int32_t rows() const { return rows_; }

  // Idx8 of row i's first key cell (0-based row number).
  int32_t rowStart(int32_t i) const {
    auto [chunk, offset] = place(i);
    return chunks_[chunk].start + offset * width_;
  }

  // Whether no row can hold this key: one of its cells is above that cell's largest value so
  // far (as raw bits; any order will do for equality). A table of distinct keys that grow in
  // one cell, such as a case number, is then filled without a single probe of the index.
  bool certainlyAbsent(const unsigned char* key) const {
    if (rows_ == 0) return true;
    for (int32_t c = 0; c < keyWidth_; ++c)
      if (cellBits(key, c) > largest_[size_t(c)]) return true;
    return false;
  }

  // The row number holding this key, or -1.
  int32_t find(const unsigned char* key, uint64_t hash) {
    auto same = [&](int32_t row) { return std::memcmp(rowBytes(row), key, keyBytes()) == 0; };
    if (!catchUpIndex()) {
      // No room to index the newest rows: they are searched one by one.
      for (int32_t row = indexed_; row < rows_; ++row)
        if (same(row)) return row;
    }
    return index_.find(hash, same);
  }

  // Adds a row with this key and zeroed data; the row number, or -1 when refused. With
  // `indexNow` false the row joins the index only when a later search needs it.
  int32_t add(const unsigned char* key, uint64_t hash, bool indexNow) {
    if (rows_ == INT32_MAX - 1) return -1;
    if (indexNow && (!catchUpIndex() || !index_.reserve(int64_t(rows_) + 1))) return -1;
    auto [chunk, offset] = place(rows_);
    if (chunk == int32_t(chunks_.size()) && !addChunk()) return -1;
    if (largest_.empty()) largest_.assign(size_t(keyWidth_), 0);
    int32_t row = rows_++;
    std::memcpy(rowBytes(row), key, keyBytes());  // chunks come zero-filled: the data is 0
    for (int32_t c = 0; c < keyWidth_; ++c)
      largest_[size_t(c)] = std::max(largest_[size_t(c)], cellBits(key, c));
    if (indexNow) {
      index_.insert(row, hash);
      indexed_ = rows_;
    }
    return row;
  }

  // Gives back every row; the matrix stays usable.
  void strip() {
    releaseRows();
    index_.clear();
    indexed_ = 0;
    largest_.clear();
  }

  std::vector<ReferenceVector> vectors;

 private:
  struct Chunk {
    int32_t start;  // Idx8
    unsigned char* bytes;
  };

  size_t keyBytes() const { return size_t(keyWidth_) * 8; }

  static uint64_t cellBits(const unsigned char* key, int32_t c) {
    uint64_t bits;
    std::memcpy(&bits, key + size_t(c) * 8, 8);
    return bits;
  }

  // Puts the rows added without indexing into the index; false when there is no room.
  bool catchUpIndex() {
    if (indexed_ == rows_) return true;
    if (!index_.reserve(rows_)) return false;
    for (; indexed_ < rows_; ++indexed_)
      index_.insert(indexed_, hashKeyCells(rowBytes(indexed_), keyWidth_));
    return true;
  }

  int32_t chunkRowsLog(int32_t chunk) const {
    return std::min(kFirstChunkLog + chunk, lastChunkLog_);
  }
  // (chunk, row within chunk) of row i.
  std::pair<int32_t, int32_t> place(int32_t i) const {
    if (i < geometricRows_) {
      uint32_t j = uint32_t(i) + (1u << kFirstChunkLog);
      int32_t chunk = std::bit_width(j) - 1 - kFirstChunkLog;
      return {chunk, int32_t(j - (1u << (chunk + kFirstChunkLog)))};
    }
    int64_t t = i - geometricRows_;
    return {lastChunkLog_ - kFirstChunkLog + int32_t(t >> lastChunkLog_),
            int32_t(t & ((int64_t(1) << lastChunkLog_) - 1))};
  }

  unsigned char* rowBytes(int32_t i) const {
    auto [chunk, offset] = place(i);
    return chunks_[chunk].bytes + size_t(offset) * width_ * 8;
  }

  bool addChunk() {
    int64_t rows = int64_t(1) << chunkRowsLog(int32_t(chunks_.size()));
    // One slot more, so that the data index of a key-only row still lies in the block.
    Idx8 start = wa_.allocate(rows * width_ + 1, kLevelMatrix, kRowService);
    if (start.v == 0) return false;
    try {
      chunks_.push_back({start.v, reinterpret_cast<unsigned char*>(&wa_.cell(start))});
    } catch (const std::bad_alloc&) {
      wa_.release(start, kLevelMatrix, kRowService);
      return false;
    }
    return true;
  }

  void releaseRows() {
    for (const Chunk& c : chunks_) releaseOwn(wa_, c.start, kLevelMatrix, kRowService);
    chunks_.clear();
    rows_ = 0;
  }

  WorkArea& wa_;
  int32_t keyWidth_;
  int32_t width_;
  int lastChunkLog_;
  int64_t geometricRows_;  // rows of the chunks that double
  int32_t rows_ = 0;
  int32_t indexed_ = 0;              // rows 0 .. indexed_ - 1 are in index_
  std::vector<uint64_t> largest_;    // per key cell, the largest bits of any row
  std::vector<Chunk> chunks_;
  RowTable index_;
};

struct Facility {
  std::map<int32_t, std::unique_ptr<Matrix>> matrices;
  int32_t nextHandle = 1;
  bool open = false;
};

Facility& facility() {
  static Facility f;
  return f;
}

Matrix* lookUp(int32_t handle, const char* service) {
  auto& m = facility().matrices;
  auto it = m.find(handle);
  if (it == m.end()) {
    note(service, "matrix " + std::to_string(handle) + " does not exist");
    return nullptr;
  }
  return it->second.get();
}

bool vectorLive(WorkArea& wa, int32_t start) {
  const BlockInfo* b = wa.blockAt(Idx8{start});
  return b && b->level == kLevelHostMemory && b->service == kVectorService;
}

void freeMatrix(Matrix& m) {
  for (const ReferenceVector& v : m.vectors)
    releaseOwn(m.wa(), v.start, kLevelHostMemory, kVectorService);
  m.vectors.clear();
}

int64_t closeAll() {
  auto& f = facility();
  int64_t n = int64_t(f.matrices.size());
  for (auto& [handle, m] : f.matrices) freeMatrix(*m);
  f.matrices.clear();
  f.open = false;
  return n;
}

const bool registered = [] {
  registerCommandEndHook("temporary matrices", closeAll);
  return true;
}();

// Key columns read through a reference vector.
class VectorKeys final : public KeySource {
 public:
  VectorKeys(const int32_t* entries, const unsigned char* slotOne, const int32_t* columns,
             const int32_t* types)
      : entries_(entries), slotOne_(slotOne), columns_(columns), types_(types) {}
  void fill(int32_t k, std::span<const uint32_t> order, std::span<uint64_t> keys) const override {
    const size_t cellOffset = size_t(columns_[k] - 1) * 8;
    const bool numeric = types_[k] == 3;
    constexpr size_t kAhead = 16;  // rows are read out of order: ask for them early
    for (size_t i = 0; i < order.size(); ++i) {
      if (i + kAhead < order.size())
        __builtin_prefetch(slotOne_ + size_t(entries_[order[i + kAhead]] - 1) * 8 + cellOffset);
      const unsigned char* p = slotOne_ + size_t(entries_[order[i]] - 1) * 8 + cellOffset;
      if (numeric) {
        double x;
        std::memcpy(&x, p, 8);
        keys[i] = orderedDoubleKey(x);
      } else {
        keys[i] = orderedBytesKey(reinterpret_cast<const char*>(p), 8);
      }
    }
  }

 private:
  const int32_t* entries_;
  const unsigned char* slotOne_;
  const int32_t* columns_;
  const int32_t* types_;
};

}  // namespace

void TMOPEN(WorkArea&) { facility().open = true; }

void TMCLOS(WorkArea&) { closeAll(); }

int32_t TMNEWT(WorkArea& wa, WorkArea&, int32_t keyWidth, int32_t dataWidth) {
  if (keyWidth < 1 || dataWidth < 0 || int64_t(keyWidth) + dataWidth > (1 << 20)) {
    note("TMNEWT", "key width " + std::to_string(keyWidth) + " and data width " +
                       std::to_string(dataWidth) + " cannot make a row");
    return 0;
  }
  auto& f = facility();
  if (f.nextHandle == INT32_MAX) return 0;
  try {
    int32_t handle = f.nextHandle;
    f.matrices.emplace(handle, std::make_unique<Matrix>(wa, keyWidth, dataWidth));
    ++f.nextHandle;
    return handle;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

Idx8 TMGETV(WorkArea&, WorkArea&, int32_t matrix, const double& key, bool& isNew) {
  isNew = false;
  Matrix* m = lookUp(matrix, "TMGETV");
  if (!m) return {0};
  const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
  int32_t row = -1;
  try {
    if (m->certainlyAbsent(bytes)) {
      row = m->add(bytes, 0, false);
    } else {
      uint64_t hash = hashKeyCells(bytes, m->keyWidth());
      row = m->find(bytes, hash);
      if (row >= 0) return {m->rowStart(row) + m->keyWidth()};
      row = m->add(bytes, hash, true);
    }
  } catch (const std::bad_alloc&) {
    return {0};
  }
  if (row < 0) return {0};
  isNew = true;
  return {m->rowStart(row) + m->keyWidth()};
}

Idx8 TMCGET(WorkArea&, WorkArea&, int32_t matrix, const double& key) {
  Matrix* m = lookUp(matrix, "TMCGET");
  if (!m) return {0};
  const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
  if (m->certainlyAbsent(bytes)) return {0};
  int32_t row = m->find(bytes, hashKeyCells(bytes, m->keyWidth()));
  return {row < 0 ? 0 : m->rowStart(row) + m->keyWidth()};
}

int32_t TMSIZE(WorkArea&, int32_t matrix) {
  Matrix* m = lookUp(matrix, "TMSIZE");
  return m ? m->rows() : 0;
}

void TMSTRP(WorkArea&, WorkArea&, int32_t matrix) {
  if (Matrix* m = lookUp(matrix, "TMSTRP")) m->strip();
}

void TMFREE(WorkArea&, WorkArea&, int32_t matrix) {
  Matrix* m = lookUp(matrix, "TMFREE");
  if (!m) return;
  freeMatrix(*m);
  facility().matrices.erase(matrix);
}

Idx4 TMPOIN(WorkArea&, int32_t matrix) {
  Matrix* m = lookUp(matrix, "TMPOIN");
  if (!m) return {0};
  WorkArea& wa = m->wa();
  const int32_t n = m->rows();
  Idx8 start = wa.allocate((int64_t(n) + 1) / 2, kLevelHostMemory, kVectorService);
  if (start.v == 0) return {0};
  // A block at this place means any vector recorded there before is gone.
  for (auto& [handle, other] : facility().matrices)
    std::erase_if(other->vectors, [&](const ReferenceVector& v) { return v.start == start.v; });
  try {
    m->vectors.push_back({start.v, n});
  } catch (const std::bad_alloc&) {
    wa.release(start, kLevelHostMemory, kVectorService);
    return {0};
  }
  if (n > 0) {
    int32_t* entries = wa.i32s(to4(start), n).data();
    for (int32_t i = 0; i < n; ++i) entries[i] = m->rowStart(i);
  }
  return to4(start);
}

int32_t TMSORT(WorkArea&, WorkArea&, int32_t matrix, Idx4 vector, const int32_t* columns,
               const int32_t* types, int32_t keyCount) {
  Matrix* m = lookUp(matrix, "TMSORT");
  if (!m) return kSortBadDescription;
  WorkArea& wa = m->wa();
  const ReferenceVector* ref = nullptr;
  if (vector.v > 0 && vector.v % 2 == 1) {
    const int32_t start = to8(vector).v;
    for (const ReferenceVector& v : m->vectors)
      if (v.start == start && vectorLive(wa, start)) ref = &v;
  }
  if (!ref) {
    note("TMSORT", "index " + std::to_string(vector.v) + " is no reading position of matrix " +
                       std::to_string(matrix));
    return kSortBadDescription;
  }
  if (keyCount < 0 || (keyCount > 0 && (!columns || !types))) return kSortBadDescription;
  for (int32_t k = 0; k < keyCount; ++k) {
    if (columns[k] < 1 || columns[k] > m->width() || (types[k] != 1 && types[k] != 3)) {
      note("TMSORT", "key " + std::to_string(k + 1) + " (column " + std::to_string(columns[k]) +
                         ", type " + std::to_string(types[k]) + ") cannot be used");
      return kSortBadDescription;
    }
  }
  const int32_t n = ref->rows;
  if (n < 2 || keyCount == 0) return kSortDone;
  int32_t* entries = wa.i32s(vector, n).data();
  // Entries must name slots of the buffer before any of them is read.
  const int64_t lastFirst = wa.capacitySlots() - m->width() + 1;
  for (int32_t i = 0; i < n; ++i)
    if (entries[i] < 2 || entries[i] > lastFirst) return kSortBadDescription;
  const auto* slotOne = reinterpret_cast<const unsigned char*>(&wa.cell(Idx8{ref->start})) -
                        size_t(ref->start - 1) * 8;
  try {
    std::vector<uint32_t> order(n);
    for (int32_t i = 0; i < n; ++i) order[i] = uint32_t(i);
    if (!stableOrderByKeys(order, keyCount, VectorKeys(entries, slotOne, columns, types)))
      return kSortNoRoom;
    std::vector<int32_t> sorted(n);
    // Each chunk gathers its own part: the result does not depend on the threads.
    parallelPieces(n, int64_t(1) << 18, [&](int64_t, int64_t lo, int64_t hi) {
      for (int64_t i = lo; i < hi; ++i) sorted[size_t(i)] = entries[order[size_t(i)]];
    });
    std::copy(sorted.begin(), sorted.end(), entries);
  } catch (const std::bad_alloc&) {
    return kSortNoRoom;
  }
  return kSortDone;
}

void TMDSCP(WorkArea&, int32_t matrix, Idx4 vector) {
  Matrix* m = lookUp(matrix, "TMDSCP");
  if (!m) return;
  const int32_t start = vector.v > 0 && vector.v % 2 == 1 ? to8(vector).v : 0;
  bool known = std::any_of(m->vectors.begin(), m->vectors.end(),
                           [&](const ReferenceVector& v) { return v.start == start; });
  if (!known) note("TMDSCP", "index " + std::to_string(vector.v) + " is no reading position");
}

}  // namespace host
