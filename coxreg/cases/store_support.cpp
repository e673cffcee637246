// Array taking and weighted means shared by the case stores.
#include "coxreg/cases/store_support.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "coxreg/cases/categorical_table.h"
#include "coxreg/cases/data_pass.h"
#include "coxreg/command/cox_block.h"
#include "host/errors.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "host/sets.h"
#include "host/tempmat.h"

namespace cox {

// Gives the case stores their common tools: work arrays, messages about space, category lookups,
// the marking of event times and weighted means. An array index of 0 means that the array was not
// obtained, and callers must test for it. The marking object is fed positions in store order,
// first a stratum's events and then its end, and carries its counts from one stratum to the next.
// The means are used in the order construct, add, finish.
int32_t takeArray(host::WorkArea& wa, int32_t level, int64_t count, int32_t size) {
  // The work area itself refuses what it cannot hold; only the request's own width limits it.
  if (count < 0 || count > std::numeric_limits<int32_t>::max()) return 0;
  int32_t index = 0;
  host::SPLGTB(wa, level, index, size, static_cast<int32_t>(count), size);
  return index;
}

int64_t freeWorkspaceBytes(const host::WorkArea& wa) {
  return 8 * std::max<int64_t>(wa.usableSlots() - wa.usedSlots(), 0);
}

void reportStoreNoRoom(const host::WorkArea& wa, int64_t bytesAsked, int64_t bytesFree) {
  host::ERROR(kMsgStoreNoRoom, 2, 3);
  auto amount = [](int64_t bytes) {
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB"};
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    double scaled = double(bytes) / 1024.0;
    int unit = 0;
    // Stops at the last unit, so larger amounts stay in GiB; 1536 bytes print as 1.5 KiB.
    for (; unit < 2 && scaled >= 1024.0; ++unit) scaled /= 1024.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", scaled, kUnits[unit]);
    return std::string(text);
  };
  host::logMessageLine("The cases of this split group ask for " + amount(bytesAsked) + ".", 3);
  host::logMessageLine("The workspace holds " + amount(8 * wa.usableSlots()) + ", of which " +
                           amount(bytesFree) + " were free.",
                       3);
}

bool lookUpCategories(host::WorkArea& wa, const double* values, const char* routine) {
  const CoxBlock& b = CXBLK;
  bool found = true;
  for (int32_t e = 1; e <= b.ncatv; ++e) {
    CategoricalEntry entry(wa, b.cattab, e);
    const host::Idx8 row =
        host::TMCGET(wa, wa, entry.table(), values[entry.variable() - 1]);
    // Stored even when it is 0, and the loop goes on, so each entry reflects this case.
    entry.currentRow() = row.v;
    if (row.v == 0) {
      host::ASSERT("ptr .ne. 0", routine);
      found = false;
    }
  }
  return found;
}

// Three tied events return 1, 1 and 2; the last adds one to ntime and raises ntime2 to at least 3.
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
  // With an earlier end of 5, a last event at 8 and an end of 10, positions 9 and 10 go and 3
  // cases stay. Without an event the maximum is previousEnd_, so the whole stratum goes.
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
  // A zero, negative or NaN total gives zero means instead of a division.
  if (!(total_ > 0.0)) return host::LRZERO(sums_, ncovar_);
  for (int32_t j = 0; j < ncovar_; ++j) sums_[j] /= total_;
}

}  // namespace cox
