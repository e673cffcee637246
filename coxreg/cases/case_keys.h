// The sort key of a memory-store case: its place in store order packed into unsigned words,
// so a radix sort can order the cases without comparing them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/sort.h"
#include "host/workarea.h"

namespace cox {

// Words most significant first: (stratum,) reversed time, then status and read position
// together (the status in the high half, the 0-based position in the low half). N is 3 with
// STRATA, else 2. The key order equals CxCompareMemoryCases.
template <size_t N>
using CaseKey = std::array<uint64_t, N>;

template <size_t N>
CaseKey<N> caseKey(const host::Cell8* stratum, bool stringStrata, double time, int32_t status,
                   uint32_t position) {
  CaseKey<N> key;
  size_t c = 0;
  if constexpr (N == 3)
    key[c++] = stringStrata ? host::orderedBytesKey(stratum->c, 8)
                            : host::orderedDoubleKey(stratum->d);
  key[c++] = ~host::orderedDoubleKey(time);
  key[c] = (uint64_t(uint32_t(status)) << 32) | position;
  return key;
}

template <size_t N>
uint32_t keyPosition(const CaseKey<N>& key) {
  return uint32_t(key[N - 1]);
}
template <size_t N>
int32_t keyStatus(const CaseKey<N>& key) {
  return int32_t(key[N - 1] >> 32);
}

}  // namespace cox
