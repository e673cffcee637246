// Dense rows of one fit, kept in memory or read again per pass, summed in fixed chunks.
#include "logistic/estimation/fit_rows.h"

#include <algorithm>
#include <new>

#include "host/errors.h"
#include "host/parallel.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/row_source.h"

namespace lgr {

LrFitChunk LrFitRows::chunk(int64_t first, int64_t n) const {
  return {rows_.x.data() + first * width(), rows_.y.data() + first, rows_.w.data() + first,
          rows_.selected.data() + first, n};
}

LrFitRows::LrFitRows(host::WorkArea& wa, int32_t model, int32_t rowWidth,
                     std::vector<int32_t> columns, bool keepInMemory)
    : wa_(wa), model_(model), rowWidth_(rowWidth), columns_(std::move(columns)),
      inMemory_(keepInMemory), rows_(LrBorrowDenseRows()) {}

LrFitRows::~LrFitRows() { LrReturnDenseRows(std::move(rows_)); }

int32_t LrFitRows::read(const std::function<void(const LrFitChunk&)>* chunkWork,
                        int64_t chunkRows) {
  rows_.clear();
  LrRowSource& source = LrRows();
  if (!chunkWork && source.gather(wa_, model_, rowWidth_, columns_, rows_)) return 0;
  double unselected = 0;
  auto handOn = [&] {
    if (chunkWork && rows_.size() > 0) {
      (*chunkWork)(chunk(0, rows_.size()));
      rows_.clear();
    }
  };
  if (!chunkWork && LRSPL.splitcases > 0) {
    // Room for every case at once rather than growing (and copying) as they come.
    const size_t n = static_cast<size_t>(LRSPL.splitcases);
    rows_.x.reserve(n * columns_.size());
    rows_.y.reserve(n);
    rows_.w.reserve(n);
    rows_.selected.reserve(n);
  }
  std::vector<double> row(static_cast<size_t>(std::max(1, rowWidth_)));
  source.rewind(wa_, 1, model_, 1);
  LrRowCase c;
  int32_t status = 0;
  while (source.next(wa_, row.data(), rowWidth_, c, status)) {
    if (c.sign < 0) unselected += c.weight;
    if (c.valuemissing || c.depmissing) continue;
    for (int32_t col : columns_) rows_.x.push_back(row[col]);
    rows_.y.push_back(c.y);
    rows_.w.push_back(c.weight);
    rows_.selected.push_back(c.sign > 0 ? 1 : 0);
    if (chunkWork && rows_.size() == chunkRows) handOn();
  }
  if (status > 0) return 3;
  handOn();
  rows_.unselectedWeight = unselected;
  return 0;
}

int32_t LrFitRows::sumChunks(size_t partSize, const ChunkWork& work, std::vector<double>& total) {
  total.assign(partSize, 0.0);
  // Larger sums take larger chunks, which bounds the memory of the chunks' parts.
  const int64_t chunkRows = kChunkRows * (1 + static_cast<int64_t>(partSize) / 4096);
  if (inMemory_ && !loaded_) {
    try {
      if (const int32_t s = read(nullptr, 0); s != 0) return s;
      loaded_ = true;
    } catch (const std::bad_alloc&) {
      // Not enough memory to keep the rows: read them for every pass instead.
      rows_ = LrDenseRows{};
      inMemory_ = false;
    }
  }
  std::vector<double> part(partSize);
  auto addPart = [&](const double* p) {
    for (size_t i = 0; i < partSize; ++i) total[i] += p[i];
  };
  if (!inMemory_) {
    const std::function<void(const LrFitChunk&)> each = [&](const LrFitChunk& chunk) {
      std::fill(part.begin(), part.end(), 0.0);
      work(chunk, part.data());
      addPart(part.data());
    };
    return read(&each, chunkRows);
  }
  host::ATNJMP(wa_);
  const int64_t n = rows_.size();
  const int64_t nchunks = (n + chunkRows - 1) / chunkRows;
  std::vector<double> parts(static_cast<size_t>(nchunks) * partSize, 0.0);
  host::parallelChunks(nchunks, [&](int64_t k) {
    // The work adds to its part case by case: it sums into a part of its own, stored once,
    // since the chunks' parts side by side share cache lines with the other threads' chunks.
    std::vector<double> own(partSize, 0.0);
    const int64_t first = k * chunkRows;
    work(chunk(first, std::min(chunkRows, n - first)), own.data());
    std::copy(own.begin(), own.end(), parts.data() + static_cast<size_t>(k) * partSize);
  });
  for (int64_t k = 0; k < nchunks; ++k) addPart(parts.data() + static_cast<size_t>(k) * partSize);
  return 0;
}

}  // namespace lgr
