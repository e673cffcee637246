// Readers of the three case stores.
#include "coxreg/baseline/case_access.h"

#include <cstdlib>

#include "coxreg/command/cox_block.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/files.h"

namespace cox {
namespace {

// Unit of a scratch-file record read failure.
constexpr int32_t kMsgWorkFileRecord = 757;

// Index 0 means the array was not allocated and gives a null pointer, which at() relies on for
// cseq_.
int32_t* ints(host::WorkArea& wa, int32_t index) {
  return index ? &wa.i32(host::Idx4{index}) : nullptr;
}
double* doubles(host::WorkArea& wa, int32_t index) {
  return index ? &wa.f64(host::Idx8{index}) : nullptr;
}

}  // namespace

// Entries of collist are 1-based columns and beta covers the full design, not just the m chosen
// terms: an entry of 3 adds x[2] * beta[2].
double modelLinearPredictor(const double* x, const double* beta, int32_t m,
                            const int32_t* collist) {
  double v = 0.0;
  for (int32_t i = 0; i < m; ++i) v += x[collist[i] - 1] * beta[collist[i] - 1];
  return v;
}

// Without a buffer of its own, a scratch-file reader uses the block's recbuf, so two such readers
// overwrite each other's record.
FixedCaseReader::FixedCaseReader(host::WorkArea& wa, const char* routine, double* buffer)
    : wa_(wa), routine_(routine), scratch_(CXBLK.external), ncovar_(CXBLK.ncovar) {
  const CoxBlock& b = CXBLK;
  if (scratch_) {
    recl_ = b.recl;
    buffer_ = buffer ? buffer : doubles(wa, b.recbuf);
  } else {
    cstat_ = ints(wa, b.cstat);
    cwgt_ = doubles(wa, b.cwgt);
    cdata_ = doubles(wa, b.cdata);
    cseq_ = ints(wa, b.cseq);
  }
}

// For the scratch file, the returned x points into buffer_ and holds only until the next read;
// time, weight and codes are copied out.
StoredCase FixedCaseReader::at(int32_t position) {
  StoredCase c;
  c.position = position;
  if (!scratch_) {
    // Each case takes ncovar_ + 1 doubles, the time last: with ncovar_ 4, position 3 starts at
    // offset 10 and its time is at 14.
    const double* column = cdata_ + static_cast<int64_t>(position - 1) * (ncovar_ + 1);
    c.x = column;
    c.time = column[ncovar_];
    c.weight = cwgt_[position - 1];
    c.code = cstat_[position - 1];
    c.seq = cseq_ ? cseq_[position - 1] : 0;
    return c;
  }
  bool qerr = false;
  host::FDREAD(host::CMNGLB.iodawk, buffer_, recl_, 8, position, qerr);
  if (qerr) {
    host::ASSERT(".not. qerr", routine_);
    // Going on would compute on whatever the buffer holds: stop the command once.
    if (!failed_) host::ERROR(kMsgWorkFileRecord, 2, 3);
    failed_ = true;
  }
  // Record: design values, time, stratum, status, sequence number, weight [, x'b, exp(x'b)].
  c.x = buffer_;
  c.time = buffer_[ncovar_];
  c.code = static_cast<int32_t>(buffer_[ncovar_ + 2]);
  c.seq = static_cast<int32_t>(buffer_[ncovar_ + 3]);
  c.weight = buffer_[ncovar_ + 4];
  return c;
}

void FixedCaseReader::interruptCheck() {
  if (!scratch_) host::ATNJMP(wa_);
}

// Writes back the whole buffer, so it must still hold this position's record, with no other at()
// in between.
void FixedCaseReader::rewrite(int32_t position) {
  if (scratch_) host::FDUPDT(host::CMNGLB.iodawk, buffer_, recl_, 8, position);
}

TimeDependentCases::TimeDependentCases(host::WorkArea& wa)
    : ncases_(CXBLK.ncases),
      ncovar_(CXBLK.ncovar),
      ntdc_(CXBLK.ntdc),
      cstat_(ints(wa, CXBLK.cstat)),
      cwgt_(doubles(wa, CXBLK.cwgt)),
      cdata_(doubles(wa, CXBLK.cdata)),
      tdclist_(ints(wa, CXBLK.tdclist)),
      tdrowix_(ints(wa, CXBLK.tdrowix)),
      tdvals_(doubles(wa, CXBLK.tdvals)) {}

// Overwrites the case's time-dependent columns in place with its values for rank r, so atRisk and
// linearPredictor answer for the rank last refreshed. With tdrowix_ 5, r 3 and ntdc_ 2, the row
// starts at offset (5 + 3 - 2) * 2 = 12.
void TimeDependentCases::refresh(int32_t k, int32_t r) const {
  if (ntdc_ == 0) return;
  const double* row = tdvals_ + static_cast<int64_t>(tdrowix_[k - 1] + r - 2) * ntdc_;
  for (int32_t j = 0; j < ntdc_; ++j) x(k, tdclist_[j]) = row[j];
}

// A system-missing first time-dependent covariate marks the case as outside the current risk set.
bool TimeDependentCases::atRisk(int32_t k) const {
  return ntdc_ == 0 || x(k, tdclist_[0]) != host::CMNGLB.sysmis;
}

double TimeDependentCases::linearPredictor(int32_t k, const double* beta, int32_t m,
                                           const int32_t* collist) const {
  double v = 0.0;
  for (int32_t i = 0; i < m; ++i) v += x(k, collist[i]) * beta[collist[i] - 1];
  return v;
}

// Moves cursor forward to the first case whose code is exactly r; it never goes back, so ranks
// must be asked for in ascending order. With codes 1, -1, 2 and r = 2, it stops at the third. A
// skipped case of rank r or higher breaks the expected order and raises the assertion.
bool TimeDependentCases::seekRiskSet(int32_t& cursor, int32_t last, int32_t r,
                                     const char* condition, const char* routine) const {
  while (cursor <= last && code(cursor) != r) {
    if (std::abs(code(cursor)) >= r) host::ASSERT(condition, routine);
    ++cursor;
  }
  return cursor <= last;
}

}  // namespace cox
