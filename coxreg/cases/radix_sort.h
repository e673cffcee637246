// A stable byte-wise radix sort of fixed-width keys (words compared most significant first),
// for sorting a store's cases in a few linear passes instead of a comparison sort.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace cox {

// Sorts `keys` into ascending word-by-word order, using `buffer` (as long as keys) for the
// passes; returns the one of the two that holds the result. The lowest `presortedBytes` bytes
// of the last word must already ascend in the input order (a read position), so they need no
// pass; every other byte gets one stable pass, except a byte all keys share.
template <size_t N>
std::span<std::array<uint64_t, N>> radixSortKeys(std::span<std::array<uint64_t, N>> keys,
                                                 std::span<std::array<uint64_t, N>> buffer,
                                                 int presortedBytes) {
  using Counts = std::array<size_t, 256>;
  constexpr size_t kBytes = N * 8;
  const size_t n = keys.size();
  if (n < 2) return keys;
  auto digit = [](const std::array<uint64_t, N>& key, size_t byte) {
    return size_t(key[N - 1 - byte / 8] >> (8 * (byte % 8))) & 0xFF;
  };
  // Byte b counts from the least significant byte of the last word.
  std::vector<Counts> counts(kBytes, Counts{});
  for (const auto& key : keys)
    for (size_t b = size_t(presortedBytes); b < kBytes; ++b) ++counts[b][digit(key, b)];
  std::span<std::array<uint64_t, N>> from = keys, to = buffer;
  for (size_t b = size_t(presortedBytes); b < kBytes; ++b) {
    Counts& c = counts[b];
    if (c[digit(from[0], b)] == n) continue;  // every key has this byte
    size_t start = 0;
    for (size_t& count : c) start += std::exchange(count, start);
    for (const auto& key : from) to[c[digit(key, b)]++] = key;
    std::swap(from, to);
  }
  return from;
}

}  // namespace cox
