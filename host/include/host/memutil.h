// Clearing, copying, filling and reversing plain arrays. Counts of 0 or less do nothing; copies
// allow overlapping ranges (they behave as memmove).
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace host {

// Clears a(1..n) of 32-bit integers.
void IZERO(int32_t* a, int32_t n);
// Copies n 32-bit integers from src to dst.
void IMOVE(const int32_t* src, int32_t* dst, int32_t n);
// Clears a(1..n) of doubles.
void LRZERO(double* a, int32_t n);
// Copies n doubles from src to dst.
void LRMOVE(const double* src, double* dst, int32_t n);
// Clears a(1..n) of 4-byte reals.
void RZERO(float* a, int32_t n);
// Copies n 4-byte reals from src to dst.
void RMOVE(const float* src, float* dst, int32_t n);
// Fills a(1..n) of doubles with value.
void LRINIV(double* a, int32_t n, double value);
// Fills a(1..n) of 32-bit integers with value.
void LIINIV(int32_t* a, int32_t n, int32_t value);
// Copies n 8-byte cells (doubles or 8-character texts) from src to dst.
void OBMOVE(const Cell8* src, Cell8* dst, int32_t n);
// y := x with strides incx and incy (negative strides walk from the far end); incx = 0 fills
// y with x(1).
void DCOPY(int32_t n, const double* x, int32_t incx, double* y, int32_t incy);
// Reverses x(1..n) of doubles in place.
void LRVERS(double* x, int32_t n);

// Offset of the element a walk over n elements with stride inc visits first: 0, or the far
// end for a negative stride.
constexpr int64_t strideStart(int32_t n, int32_t inc) {
  return inc < 0 ? int64_t(1 - n) * inc : 0;
}

}  // namespace host
