// Stable ordering of items by several 64-bit keys: a least-significant-digit radix sort, one
// key at a time from the least significant, so that millions of rows sort in a few passes
// (each pass spread over the worker threads).
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "host/parallel.h"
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

// The items are cut into chunks of a fixed size (set by the item count alone) that threads
// count and move independently. A stable sort has one possible result, so the order never
// depends on the number of threads.
constexpr size_t kChunkItems = size_t(1) << 18;

size_t chunkCount(size_t n) { return (n + kChunkItems - 1) / kChunkItems; }
// work(chunk, begin, end) for every chunk of the n items, on the worker threads.
template <class Work>
void eachChunk(size_t n, Work work) {
  parallelPieces(int64_t(n), int64_t(kChunkItems), [&](int64_t c, int64_t lo, int64_t hi) {
    work(size_t(c), size_t(lo), size_t(hi));
  });
}

using Histogram = std::array<size_t, kBuckets>;

// Stable sort of (keys, order) pairs by key, through scratch arrays of the same size. The
// pointers are swapped along with the data, so the result is where `keys` and `order` point.
void radixPairs(size_t n, uint64_t*& keys, uint32_t*& order, uint64_t*& keys2,
                uint32_t*& order2) {
  const size_t nchunks = chunkCount(n);
  // Totals of every digit, to pass over the digits that all keys share.
  std::vector<std::array<Histogram, kDigits>> partial(nchunks);
  eachChunk(n, [&](size_t c, size_t lo, size_t hi) {
    auto& h = partial[c];
    for (auto& d : h) d.fill(0);
    for (size_t i = lo; i < hi; ++i)
      for (int d = 0; d < kDigits; ++d) ++h[d][digitOf(keys[i], d)];
  });
  std::vector<Histogram> chunkCounts(nchunks);
  for (int d = 0; d < kDigits; ++d) {
    Histogram total{};
    for (const auto& h : partial)
      for (size_t b = 0; b < kBuckets; ++b) total[b] += h[d][b];
    if (total[digitOf(keys[0], d)] == n) continue;  // moves nothing
    eachChunk(n, [&](size_t c, size_t lo, size_t hi) {
      Histogram& h = chunkCounts[c];
      h.fill(0);
      for (size_t i = lo; i < hi; ++i) ++h[digitOf(keys[i], d)];
    });
    // Each chunk's first place in each bucket: after the smaller buckets, then after the
    // earlier chunks' items of the same bucket.
    size_t sum = 0;
    for (size_t b = 0; b < kBuckets; ++b)
      for (Histogram& h : chunkCounts) sum += std::exchange(h[b], sum);
    eachChunk(n, [&](size_t c, size_t lo, size_t hi) {
      Histogram& place = chunkCounts[c];
      for (size_t i = lo; i < hi; ++i) {
        size_t to = place[digitOf(keys[i], d)]++;
        keys2[to] = keys[i];
        order2[to] = order[i];
      }
    });
    std::swap(keys, keys2);
    std::swap(order, order2);
  }
}

bool keysAscend(const uint64_t* keys, size_t n) {
  std::vector<char> ascends(chunkCount(n));
  eachChunk(n, [&](size_t c, size_t lo, size_t hi) {
    // Each chunk also checks the step from the previous chunk's last key.
    ascends[c] = std::is_sorted(keys + (lo > 0 ? lo - 1 : 0), keys + hi);
  });
  return std::all_of(ascends.begin(), ascends.end(), [](char a) { return a != 0; });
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
    eachChunk(n, [&](size_t, size_t lo, size_t hi) {
      source.fill(k, {current + lo, hi - lo}, {keys + lo, hi - lo});
    });
    // Keys already in order (a case number, often) need no pass at all.
    if (!keysAscend(keys, n)) radixPairs(n, keys, current, keys2, order2);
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
