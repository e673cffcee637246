// The cases of one fit as dense rows: for every case without a missing mark, its estimable
// model columns, then its estimable candidate columns, its 0/1 dependent, its weight and
// whether it is selected. The rows are read once from the row source and kept in memory, so
// the Newton-Raphson iterations and the statistics pass need not recode the design again;
// with the store on the scratch file (or when the memory cannot be had) each pass reads them
// afresh instead. Either way the rows are visited in the same fixed chunks, and the chunks'
// sums are added in chunk order: the results do not depend on where the rows come from nor on
// the number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/workarea.h"
#include "logistic/cases/design_rows.h"

namespace lgr {

// One chunk of rows: x holds n rows of `width` values, one after the other.
struct LrFitChunk {
  const double* x;
  const double* y;
  const double* w;
  const uint8_t* selected;
  int64_t n;
};

class LrFitRows {
 public:
  // Rows per chunk for sums of up to 4096 values.
  static constexpr int64_t kChunkRows = 4096;

  // columns: the 0-based places in the model's design row of the model then candidate
  // columns kept. keepInMemory false reads the rows afresh for every pass.
  LrFitRows(host::WorkArea& wa, int32_t model, int32_t rowWidth, std::vector<int32_t> columns,
            bool keepInMemory);
  ~LrFitRows();
  LrFitRows(const LrFitRows&) = delete;
  LrFitRows& operator=(const LrFitRows&) = delete;

  int32_t width() const { return static_cast<int32_t>(columns_.size()); }

  // Sums over the rows: work(chunk, part) adds one chunk's sums into part (partSize values,
  // zero at the start) and total := the parts added in chunk order. In memory the chunks are
  // spread over the worker threads, so work must not call the host's services. Status 3 when
  // the row source fails.
  using ChunkWork = std::function<void(const LrFitChunk&, double*)>;
  int32_t sumChunks(size_t partSize, const ChunkWork& work, std::vector<double>& total);

  // The weight of the unselected cases, missing ones included, as of the last full read.
  double unselectedWeight() const { return rows_.unselectedWeight; }

 private:
  // Reads the rows from the row source; with chunkWork, hands each full chunk on and keeps
  // only the one being filled.
  int32_t read(const std::function<void(const LrFitChunk&)>* chunkWork, int64_t chunkRows);

  LrFitChunk chunk(int64_t first, int64_t n) const;

  host::WorkArea& wa_;
  int32_t model_, rowWidth_;
  std::vector<int32_t> columns_;
  bool inMemory_ = false;
  bool loaded_ = false;
  LrDenseRows rows_;
};

}  // namespace lgr
