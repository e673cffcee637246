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

#include "host/parallel.h"

namespace cox {

// Sorts `keys` into ascending word-by-word order, using `buffer` (as long as keys) for the
// passes; returns the one of the two that holds the result. The lowest `presortedBytes` bytes
// of the last word must already ascend in the input order (a read position), so they need no
// pass; every other byte gets one stable pass, except a byte all keys share. Each pass counts
// and moves fixed pieces of keys on the worker threads; a stable sort has one result, so it
// does not depend on the number of threads.
template <size_t N>
std::span<std::array<uint64_t, N>> radixSortKeys(std::span<std::array<uint64_t, N>> keys,
                                                 std::span<std::array<uint64_t, N>> buffer,
                                                 int presortedBytes) {
  using Counts = std::array<size_t, 256>;
  constexpr size_t kBytes = N * 8;
  constexpr int64_t kPiece = int64_t(1) << 16;
  const size_t n = keys.size();
  if (n < 2) return keys;
  auto digit = [](const std::array<uint64_t, N>& key, size_t byte) {
    return size_t(key[N - 1 - byte / 8] >> (8 * (byte % 8))) & 0xFF;
  };
  const size_t pieces = (n + size_t(kPiece) - 1) / size_t(kPiece);
  auto eachPiece = [&](auto&& work) {
    host::parallelPieces(int64_t(n), kPiece, [&](int64_t c, int64_t lo, int64_t hi) {
      work(size_t(c), size_t(lo), size_t(hi));
    });
  };
  // Byte b counts from the least significant byte of the last word. The totals of every byte
  // tell which bytes all keys share.
  std::vector<std::array<Counts, kBytes>> partial(pieces);
  eachPiece([&](size_t c, size_t lo, size_t hi) {
    for (Counts& counts : partial[c]) counts.fill(0);
    for (size_t i = lo; i < hi; ++i)
      for (size_t b = size_t(presortedBytes); b < kBytes; ++b) ++partial[c][b][digit(keys[i], b)];
  });
  std::vector<Counts> place(pieces);
  std::span<std::array<uint64_t, N>> from = keys, to = buffer;
  bool firstPass = true;
  for (size_t b = size_t(presortedBytes); b < kBytes; ++b) {
    size_t shared = 0;
    for (const auto& counts : partial) shared += counts[b][digit(from[0], b)];
    if (shared == n) continue;  // every key has this byte
    // The input order's counts are known; after a pass each piece is counted again.
    if (firstPass) {
      for (size_t c = 0; c < pieces; ++c) place[c] = partial[c][b];
    } else {
      eachPiece([&](size_t c, size_t lo, size_t hi) {
        place[c].fill(0);
        for (size_t i = lo; i < hi; ++i) ++place[c][digit(from[i], b)];
      });
    }
    firstPass = false;
    // Each piece's first place in each bucket: after the smaller buckets, then after the
    // earlier pieces' keys of the same bucket.
    size_t start = 0;
    for (size_t d = 0; d < 256; ++d)
      for (Counts& counts : place) start += std::exchange(counts[d], start);
    eachPiece([&](size_t c, size_t lo, size_t hi) {
      Counts& next = place[c];
      for (size_t i = lo; i < hi; ++i) to[next[digit(from[i], b)]++] = from[i];
    });
    std::swap(from, to);
  }
  return from;
}

}  // namespace cox
