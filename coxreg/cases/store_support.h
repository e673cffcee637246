// Pieces the case stores share: taking their arrays, putting cases into a computed order with
// the store's own exchange routine, and the weighted means the centring subtracts.
#pragma once

#include <cstdint>
#include <span>

#include "host/workarea.h"

namespace cox {

// A block of `count` elements of `size` bytes at a pool level, as an index in units of `size`;
// 0 when refused (the work area cannot hold it, or the count does not fit a 32-bit request).
// One block may take the whole workspace.
int32_t takeArray(host::WorkArea& wa, int32_t level, int64_t count, int32_t size);

// The bytes the work area has left.
int64_t freeWorkspaceBytes(const host::WorkArea& wa);
// Reports that a case store did not fit: the message, then lines saying how much the store
// asked for and how much the workspace holds and had free, so the user knows what to set.
void reportStoreNoRoom(const host::WorkArea& wa, int64_t bytesAsked, int64_t bytesFree);

// Rearranges positions 1..n so that new position p holds the case that stood at order[p-1]+1,
// using only exchanges of two positions (swap(i, j), 1-based). `order` is consumed. The cases
// a cycle reaches next are known ahead: prefetch(k) may start fetching position k.
inline constexpr int kPrefetchDepth = 2;
template <class Swap, class Prefetch>
void applyOrder(std::span<uint32_t> order, Swap&& swap, Prefetch&& prefetch) {
  constexpr uint32_t kDone = 0xFFFFFFFFu;
  for (uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == kDone) continue;
    uint32_t j = start;
    for (;;) {
      const uint32_t k = order[j];
      order[j] = kDone;
      if (k == start) break;
      // Fetch the next few cases of the cycle while this exchange runs.
      uint32_t ahead = k;
      for (int step = 0; step < kPrefetchDepth; ++step) {
        ahead = order[ahead];
        if (ahead == kDone || ahead == start) break;
        prefetch(int32_t(ahead) + 1);
      }
      swap(int32_t(j) + 1, int32_t(k) + 1);
      j = k;
    }
  }
}
template <class Swap>
void applyOrder(std::span<uint32_t> order, Swap&& swap) {
  applyOrder(order, swap, [](int32_t) {});
}

// The marking both stores share, walked over a sorted store: the ties of one event time, the
// distinct event times, and per stratum which cases stay (those up to its last event) and
// where it ends once the others are removed. Strata without an event disappear; the later
// ones move up with their values.
class EventTimeMarking {
 public:
  EventTimeMarking(int32_t removalSet, int32_t* strlast, host::Cell8* strval)
      : removal_(removalSet), strlast_(strlast), strval_(strval) {}
  // An event at position p; `closes` when no later case of its stratum shares its time.
  // Returns its status code: 2 when it closes its event time, else 1.
  int32_t event(int32_t p, bool closes);
  // Stratum s (1-based, in order) ends at position `end`.
  void endStratum(int32_t s, int32_t end);
  int32_t keptStrata() const { return kept_; }
  int32_t ntime = 0;   // distinct event times
  int32_t ntime2 = 0;  // most events at one time of one stratum

 private:
  int32_t removal_;
  int32_t* strlast_;
  host::Cell8* strval_;
  int32_t ties_ = 0, lastEvent_ = 0, previousEnd_ = 0, kept_ = 0, newEnd_ = 0;
};

// Points every categorical covariate's current-category cell at the coding row of the case's
// value (case values as slots, variable v at values[v-1]). A value the coding does not know is
// reported as a failed check of `routine` and gives false.
bool lookUpCategories(host::WorkArea& wa, const double* values, const char* routine);

// Running weighted sums of the design columns, formed case by case in store order so that
// every store gets the same means to the last bit.
class WeightedMeans {
 public:
  WeightedMeans(double* sums, int32_t ncovar);
  void add(const double* values, double weight);
  // sums / total weight (0.0 when the total is not positive).
  void finish();

 private:
  double* sums_;
  int32_t ncovar_;
  double total_ = 0.0;
};

}  // namespace cox
