// A fast 64-bit hash of a key of 8-byte cells: two cells at a time folded in with one
// 64x64->128-bit multiply, whose halves are xor-ed (the mixing wyhash uses), then one more
// multiply to spread the last cells into the top bits, which the row index reads.
#pragma once

#include <cstdint>
#include <cstring>

namespace host {

namespace keyhash_detail {
inline uint64_t mum(uint64_t a, uint64_t b) {
  const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}
inline uint64_t cell(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
}  // namespace keyhash_detail

inline uint64_t hashKeyCells(const unsigned char* key, int32_t cells) {
  using keyhash_detail::cell;
  using keyhash_detail::mum;
  constexpr uint64_t k0 = 0xa0761d6478bd642fULL, k1 = 0xe7037ed1a0b428dbULL,
                     k2 = 0x8ebc6af09c88c6e3ULL, k3 = 0x589965cc75374cc3ULL;
  uint64_t seed = k0 ^ static_cast<uint64_t>(cells);
  int32_t c = 0;
  for (; c + 2 <= cells; c += 2) seed = mum(cell(key + 8 * c) ^ k1, cell(key + 8 * c + 8) ^ seed);
  if (c < cells) seed = mum(cell(key + 8 * c) ^ k1, seed ^ k2);
  return mum(seed ^ k3, static_cast<uint64_t>(cells) ^ k1);
}

}  // namespace host
