// Array taking and weighted means shared by the case stores.
#include "coxreg/cases/store_support.h"

#include <algorithm>
#include <limits>

#include "coxreg/cases/categorical_table.h"
#include "coxreg/command/cox_block.h"
#include "host/errors.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "host/sets.h"
#include "host/tempmat.h"

namespace cox {

int32_t takeArray(host::WorkArea& wa, int32_t level, int64_t count, int32_t size) {
  if (count < 0 || count > std::numeric_limits<int32_t>::max() / 8) return 0;
  int32_t index = 0;
  host::SPLGTB(wa, level, index, size, static_cast<int32_t>(count), size);
  return index;
}

bool lookUpCategories(host::WorkArea& wa, const double* values, const char* routine) {
  const CoxBlock& b = CXBLK;
  bool found = true;
  for (int32_t e = 1; e <= b.ncatv; ++e) {
    CategoricalEntry entry(wa, b.cattab, e);
    const host::Idx8 row =
        host::TMCGET(wa, wa, entry.table(), values[entry.variable() - 1]);
    entry.currentRow() = row.v;
    if (row.v == 0) {
      host::ASSERT("ptr .ne. 0", routine);
      found = false;
    }
  }
  return found;
}

int32_t EventTimeMarking::event(int32_t p, bool closes) {
  ++ties_;
  lastEvent_ = p;
  if (!closes) return 1;
  ++ntime;
  ntime2 = std::max(ntime2, ties_);
  ties_ = 0;
  return 2;
}

void EventTimeMarking::endStratum(int32_t s, int32_t end) {
  const int32_t keptUpTo = std::max(lastEvent_, previousEnd_);  // its last event, if any
  for (int32_t p = keptUpTo + 1; p <= end; ++p) host::XSTSET(removal_, p, true);
  const int32_t keptCases = keptUpTo - previousEnd_;
  previousEnd_ = end;
  if (keptCases == 0) return;
  ++kept_;
  newEnd_ += keptCases;
  strlast_[kept_ - 1] = newEnd_;
  if (kept_ != s) strval_[kept_ - 1] = strval_[s - 1];
}

WeightedMeans::WeightedMeans(double* sums, int32_t ncovar) : sums_(sums), ncovar_(ncovar) {
  host::LRZERO(sums_, ncovar_);
}

void WeightedMeans::add(const double* values, double weight) {
  total_ += weight;
  for (int32_t j = 0; j < ncovar_; ++j) sums_[j] += weight * values[j];
}

void WeightedMeans::finish() {
  if (!(total_ > 0.0)) return host::LRZERO(sums_, ncovar_);
  for (int32_t j = 0; j < ncovar_; ++j) sums_[j] /= total_;
}

}  // namespace cox
