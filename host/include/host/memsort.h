// In-memory sorts of plain arrays.
#pragma once

#include <cstdint>

namespace host {

// Sorts x(1..n) ascending in place (a NaN sorts after every number).
void SRTL(double* x, int32_t n);
// Sorts the 4-byte reals x(1..n) ascending in place (a NaN sorts after every number).
void SRTR(float* x, int32_t n);
// Sorts keys(1..n) ascending, stably, and moves companion(1..n) along with them.
void SRTI1(int32_t* keys, int32_t n, int32_t* companion);

}  // namespace host
