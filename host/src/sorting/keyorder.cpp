// Stable ordering of items by several 64-bit keys: a least-significant-digit radix sort, one
// key at a time from the least significant, so that millions of rows sort in a few passes.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "host/sort.h"
#include "sorting/largebuffer.h"

namespace host {

uint64_t orderedDoubleKey(double x) {
  if (x == 0.0) x = 0.0;  // -0.0 sorts with 0.0
  if (x != x) return ~uint64_t(0);
  uint64_t bits = std::bit_cast<uint64_t>(x);
  constexpr uint64_t kSign = uint64_t(1) << 63;
  return (bits & kSign) ? ~bits : (bits | kSign);
}

uint64_t orderedBytesKey(const char* bytes, int32_t width) {
  int32_t n = std::clamp(width, 0, 8);
  uint64_t key = 0;
  for (int32_t k = 0; k < 8; ++k) {
    key <<= 8;
    if (k < n) key |= static_cast<unsigned char>(bytes[k]);
  }
  return key;
}

namespace {

constexpr int kDigitBits = 11;
constexpr int kDigits = (64 + kDigitBits - 1) / kDigitBits;
constexpr size_t kBuckets = size_t(1) << kDigitBits;
constexpr size_t kSmall = 2048;  // below this a comparison sort is cheaper than the histograms

int digitOf(uint64_t key, int d) {
  return static_cast<int>((key >> (d * kDigitBits)) & (kBuckets - 1));
}

// Stable sort of (keys, order) pairs by key, through scratch arrays of the same size. The
// pointers are swapped along with the data, so the result is where `keys` and `order` point.
void radixPairs(size_t n, uint64_t*& keys, uint32_t*& order, uint64_t*& keys2,
                uint32_t*& order2) {
  std::vector<std::array<size_t, kBuckets>> counts(kDigits);
  for (auto& c : counts) c.fill(0);
  for (size_t i = 0; i < n; ++i)
    for (int d = 0; d < kDigits; ++d) ++counts[d][digitOf(keys[i], d)];
  for (int d = 0; d < kDigits; ++d) {
    auto& c = counts[d];
    // A digit that every key shares moves nothing.
    if (c[digitOf(keys[0], d)] == n) continue;
    size_t sum = 0;
    for (auto& v : c) sum += std::exchange(v, sum);
    for (size_t i = 0; i < n; ++i) {
      size_t to = c[digitOf(keys[i], d)]++;
      keys2[to] = keys[i];
      order2[to] = order[i];
    }
    std::swap(keys, keys2);
    std::swap(order, order2);
  }
}

void comparisonPairs(std::span<const uint64_t> keys, std::span<uint32_t> order) {
  std::vector<std::pair<uint64_t, uint32_t>> pairs(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) pairs[i] = {keys[i], order[i]};
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keys.size(); ++i) order[i] = pairs[i].second;
}

void radixOrder(std::span<uint32_t> order, int32_t keyCount, const KeySource& source) {
  const size_t n = order.size();
  LargeArray<uint64_t> keyStore(n), keyScratch(n);
  LargeArray<uint32_t> orderStore(n), orderScratch(n);
  std::copy(order.begin(), order.end(), orderStore.begin());
  uint64_t* keys = keyStore.data();
  uint64_t* keys2 = keyScratch.data();
  uint32_t* current = orderStore.data();
  uint32_t* order2 = orderScratch.data();
  for (int32_t k = keyCount - 1; k >= 0; --k) {
    source.fill(k, {current, n}, {keys, n});
    // Keys already in order (a case number, often) need no pass at all.
    if (!std::is_sorted(keys, keys + n)) radixPairs(n, keys, current, keys2, order2);
  }
  std::copy(current, current + n, order.begin());
}

void smallOrder(std::span<uint32_t> order, int32_t keyCount, const KeySource& source) {
  std::vector<uint64_t> keys(order.size());
  for (int32_t k = keyCount - 1; k >= 0; --k) {
    source.fill(k, order, keys);
    comparisonPairs(keys, order);
  }
}

}  // namespace

bool stableOrderByKeys(std::span<uint32_t> order, int32_t keyCount, const KeySource& source) {
  if (order.size() < 2 || keyCount < 1) return true;
  try {
    if (order.size() >= kSmall) {
      radixOrder(order, keyCount, source);
    } else {
      smallOrder(order, keyCount, source);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace host
