// Reading the current split group's case store for the baseline functions and the saved
// statistics. The memory and scratch-file stores hold the same cases in the same order
// (descending time within a stratum, status codes 0/1/2), so one reader serves both; the
// time-dependent store keeps its cases ascending with signed risk-set codes and rewrites the
// time-dependent design values for every risk set.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace cox {

// One case of a memory or scratch-file store.
struct StoredCase {
  const double* x = nullptr;  // ncovar centred design values
  double time = 0.0;
  double weight = 0.0;
  int32_t code = 0;  // status code: 0 no event, 1 event, 2 event closing its time
  int32_t seq = 0;   // case sequence number
  int32_t position = 0;
};

// Cases of the memory store, or of the scratch file with EXTERNAL, read by store position.
class FixedCaseReader {
 public:
  // Reads the store CXBLK describes; a scratch-file record goes into `buffer` (recl doubles;
  // the block's recbuf when null). `routine` names the reader in internal checks.
  FixedCaseReader(host::WorkArea& wa, const char* routine, double* buffer = nullptr);
  StoredCase at(int32_t position);
  // The interrupt check of the memory variant (the scratch-file variants have none).
  void interruptCheck();
  bool scratchFile() const { return scratch_; }
  // The record last read (scratch file), for the x'b cells the saved statistics keep there.
  double* record() const { return buffer_; }
  // Writes the record last read back to the file (scratch file only).
  void rewrite(int32_t position);

 private:
  host::WorkArea& wa_;
  const char* routine_;
  bool scratch_;
  int32_t ncovar_;
  int32_t recl_ = 0;
  double* buffer_ = nullptr;
  const int32_t* cstat_ = nullptr;
  const double* cwgt_ = nullptr;
  const double* cdata_ = nullptr;
  const int32_t* cseq_ = nullptr;
  bool failed_ = false;
};

// The time-dependent store: cases vary fastest in cdata; cstat holds the risk-set codes.
class TimeDependentCases {
 public:
  explicit TimeDependentCases(host::WorkArea& wa);
  int32_t code(int32_t k) const { return cstat_[k - 1]; }
  double weight(int32_t k) const { return cwgt_[k - 1]; }
  double time(int32_t k) const { return x(k, ncovar_ + 1); }
  double& x(int32_t k, int32_t column) const {
    return cdata_[static_cast<int64_t>(column - 1) * ncases_ + (k - 1)];
  }
  // Copies case k's values at risk set r into its time-dependent design columns.
  void refresh(int32_t k, int32_t r) const;
  // A case whose first time-dependent value is missing is not at risk at that risk set.
  bool atRisk(int32_t k) const;
  // x'b over the m model columns of collist.
  double linearPredictor(int32_t k, const double* beta, int32_t m, const int32_t* collist) const;
  // Moves cursor to the first case of first..last whose code is +r; a case passed over must
  // have a smaller absolute code, else ASSERT(condition, routine). Returns false when none.
  bool seekRiskSet(int32_t& cursor, int32_t last, int32_t r, const char* condition,
                   const char* routine) const;
  int32_t ntdc() const { return ntdc_; }
  int32_t firstTdColumn() const { return ntdc_ > 0 ? tdclist_[0] : 0; }

 private:
  int32_t ncases_;
  int32_t ncovar_;
  int32_t ntdc_;
  const int32_t* cstat_;
  const double* cwgt_;
  double* cdata_;
  const int32_t* tdclist_;
  const int32_t* tdrowix_;
  const double* tdvals_;
};

// x'b of a design vector over the m model columns of collist (1-based column numbers).
double modelLinearPredictor(const double* x, const double* beta, int32_t m,
                            const int32_t* collist);

// The position of a stratum's first and last case (strlast is 1-based in the comments).
inline int32_t stratumFirst(const int32_t* strlast, int32_t s) {
  return s == 1 ? 1 : strlast[s - 2] + 1;
}

}  // namespace cox
