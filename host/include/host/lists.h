// Host lists: ordered 32-bit values (block handles, counts, matrix handles) with a read cursor,
// kept in the work area at a pool level. A list's handle is the Idx4 of its header block; its
// values live in a separate block at the same level that is replaced by a larger one as it fills.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "host/workarea.h"

namespace host {

// A new empty list at pool level 1..11; 0 when refused.
int32_t LSTNEW(WorkArea& wa, int32_t level);
// Appends a value: 0 done, 1 refused (no room to grow; the list is unchanged).
int32_t LSTADD(int32_t list, int32_t value);
// The number of values.
int32_t LSTLEN(int32_t list);
// A new block at the level holding the values in order (Idx4); a one-slot block for an empty
// list; 0 when refused.
int32_t LSTMKV(int32_t list, int32_t level);
// Moves the cursor to the start.
void LSTRES(int32_t list);
// The next value, or 0 at the end.
int32_t LSTNXT(int32_t list);
// Deletes the value LSTNXT returned last; the cursor stays before the one after it.
void LSTDEL(int32_t list);
// Releases the list (not the blocks its values name).
void LSTDSP(int32_t list);

// Utilities on plain counted arrays. Positions are 1-based; n <= 0 means an empty array.

// Position of the first entry of list(1..n) equal to value; 0 when absent.
int32_t QSTIIN(int32_t value, const int32_t* list, int32_t n);
// Position of the first entry of list(1..n) equal to value; 0 when absent.
int32_t QIMTC(int32_t value, const int32_t* list, int32_t n);
// Whether value occurs among set(1..n).
bool QSTSIN(int32_t value, const int32_t* set, int32_t n);
// Whether a(1..n) equals b(1..n).
bool QSTIEQ(int32_t n, const int32_t* a, const int32_t* b);
// Drops repeated values of list(1..n), keeping first occurrences in order; n becomes the count.
void STSDDP(int32_t* list, int32_t& n);
// Deletes the first occurrence of value from list(1..n), lowering n.
void STIDEL(int32_t value, int32_t* list, int32_t& n);
// Deletes every occurrence of value from list(1..n), lowering n.
void STSDEL(int32_t value, int32_t* list, int32_t& n);
// How many entries of list(1..n) occur among set(1..m).
int32_t STINII(const int32_t* list, int32_t n, const int32_t* set, int32_t m);
// The largest of a(1..n) into max; 0 when n is 0.
void STIMAX(const int32_t* a, int32_t n, int32_t& max);
// The sum of n integers taken every inc cells (a negative inc walks from the far end).
int32_t ISUM(int32_t n, const int32_t* a, int32_t inc);
// Whether the 8 characters of name8 (blank padded) equal one of the first n 8-character names.
bool IW8NXI(std::string_view name8, const char* names, int32_t n);
// Position of the first of list(1..n) whose 8 bytes equal cell's; 0 when none.
int32_t QOBMTC(const Cell8& cell, const Cell8* list, int32_t n);
// QOBMTC over a long list, answered by hashing the 8 bytes: the same positions, at a constant
// cost a lookup rather than one growing with the list (a variable of many categories).
class CellPositions {
 public:
  CellPositions() = default;
  CellPositions(const Cell8* list, int32_t n);
  // What QOBMTC(cell, list, n) gives for the cells added so far.
  int32_t find(const Cell8& cell) const;
  // Notes cell at position (1-based); a cell already noted keeps its first position.
  void add(const Cell8& cell, int32_t position);

 private:
  std::unordered_map<uint64_t, int32_t> positions_;
};
// Whether value occurs among doubles(1..n), by exact equality.
bool QSTOIN(double value, const double* doubles, int32_t n);
// Truncating integer quotient and remainder of a by b (b = 0 gives 0 and a, as misuse).
void DIVIDE(int32_t a, int32_t b, int32_t& q, int32_t& r);

}  // namespace host
