// Searches, comparisons and in-place edits of plain counted arrays.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <unordered_set>

#include "host/lists.h"
#include "host/memutil.h"
#include "host/pool.h"

namespace host {
namespace {

// The array a(1..n) as a range; empty for n <= 0.
template <class T>
std::pair<T*, T*> range(T* a, int32_t n) {
  return n > 0 ? std::pair{a, a + n} : std::pair{a, a};
}

// Returns the 1-based place of the first match, or 0 when there is none, so the result also serves
// as a found flag.
int32_t position(int32_t value, const int32_t* list, int32_t n) {
  auto [first, last] = range(list, n);
  const int32_t* hit = std::find(first, last, value);
  return hit == last ? 0 : static_cast<int32_t>(hit - first) + 1;
}

}  // namespace

int32_t QSTIIN(int32_t value, const int32_t* list, int32_t n) { return position(value, list, n); }

int32_t QIMTC(int32_t value, const int32_t* list, int32_t n) { return position(value, list, n); }

bool QSTSIN(int32_t value, const int32_t* set, int32_t n) { return position(value, set, n) != 0; }

// b must hold at least n elements; with n of zero or less the arrays count as equal.
bool QSTIEQ(int32_t n, const int32_t* a, const int32_t* b) {
  auto [first, last] = range(a, n);
  return std::equal(first, last, b);
}

// Keeps the first occurrence of each value in the original order: 3, 1, 3, 2, 1 becomes 3, 1, 2
// and n becomes 3. Cells past the new n hold leftovers.
void STSDDP(int32_t* list, int32_t& n) {
  auto [first, last] = range(list, n);
  std::unordered_set<int32_t> seen;
  // insert reports false for a value already seen, which marks it for removal. The set is captured
  // by reference, so copies of the predicate share it.
  int32_t* kept = std::remove_if(first, last, [&](int32_t v) { return !seen.insert(v).second; });
  n = static_cast<int32_t>(kept - first);
}

// Removes only the first match, where STSDEL removes all of them. Since p is 1-based, list + p is
// already the element after the match.
void STIDEL(int32_t value, int32_t* list, int32_t& n) {
  int32_t p = position(value, list, n);
  if (p == 0) return;
  std::copy(list + p, list + n, list + p - 1);
  --n;
}

void STSDEL(int32_t value, int32_t* list, int32_t& n) {
  auto [first, last] = range(list, n);
  n = static_cast<int32_t>(std::remove(first, last, value) - first);
}

// Repeated list elements count each time: 2, 2, 5 against the set 2, 7 gives 2.
int32_t STINII(const int32_t* list, int32_t n, const int32_t* set, int32_t m) {
  auto [first, last] = range(list, n);
  return static_cast<int32_t>(
      std::count_if(first, last, [&](int32_t v) { return position(v, set, m) != 0; }));
}

// An empty array gives 0, which a caller cannot tell from a real maximum of 0.
void STIMAX(const int32_t* a, int32_t n, int32_t& max) {
  auto [first, last] = range(a, n);
  max = first == last ? 0 : *std::max_element(first, last);
}

int32_t ISUM(int32_t n, const int32_t* a, int32_t inc) {
  if (n <= 0) return 0;
  int64_t at = strideStart(n, inc);
  // Summing in 64 bits keeps the additions free of signed overflow; only the final cast narrows.
  int64_t sum = 0;
  for (int32_t k = 0; k < n; ++k, at += inc) sum += a[at];
  return static_cast<int32_t>(sum);  // wraps as 32-bit arithmetic would
}

// names holds n names of 8 bytes each with no separators. A shorter name8 is padded with blanks,
// so "AGE" matches "AGE" followed by five blanks; of a longer one only the first 8 bytes count.
bool IW8NXI(std::string_view name8, const char* names, int32_t n) {
  char padded[8];
  std::memset(padded, ' ', sizeof padded);
  if (!name8.empty()) std::memcpy(padded, name8.data(), std::min<size_t>(name8.size(), 8));
  for (int32_t k = 0; k < n; ++k)
    if (std::memcmp(padded, names + 8 * int64_t(k), 8) == 0) return true;
  return false;
}

int32_t QOBMTC(const Cell8& cell, const Cell8* list, int32_t n) {
  for (int32_t k = 0; k < n; ++k)
    if (std::memcmp(&cell, &list[k], sizeof(Cell8)) == 0) return k + 1;
  return 0;
}

CellPositions::CellPositions(const Cell8* list, int32_t n) {
  positions_.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int32_t k = 0; k < n; ++k) add(list[k], k + 1);
}

void CellPositions::add(const Cell8& cell, int32_t position) {
  // try_emplace leaves an existing entry alone, so for duplicates the first position stays, the
  // same answer QOBMTC gives by scanning.
  positions_.try_emplace(std::bit_cast<uint64_t>(cell), position);
}

int32_t CellPositions::find(const Cell8& cell) const {
  const auto it = positions_.find(std::bit_cast<uint64_t>(cell));
  return it == positions_.end() ? 0 : it->second;
}

// Compares with ==, so a NaN is never found and 0.0 matches -0.0.
bool QSTOIN(double value, const double* doubles, int32_t n) {
  auto [first, last] = range(doubles, n);
  return std::find(first, last, value) != last;
}

// The quotient is truncated toward zero and the remainder takes the sign of a: -7 by 2 gives -3
// and -1. For b = 0 the result is 0 with remainder a, so a = q * b + r still holds.
void DIVIDE(int32_t a, int32_t b, int32_t& q, int32_t& r) {
  if (b == 0) {
    noteMisuse("DIVIDE", "division of " + std::to_string(a) + " by 0");
    q = 0;
    r = a;
    return;
  }
  // In 64 bits so that the one overflowing quotient, INT32_MIN / -1, wraps instead of trapping.
  int64_t wide = int64_t(a) / b;
  q = static_cast<int32_t>(wide);
  r = static_cast<int32_t>(int64_t(a) - wide * b);
}

}  // namespace host
