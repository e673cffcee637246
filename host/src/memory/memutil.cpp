// Plain-array clears, copies and fills.
#include "host/memutil.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace host {
namespace {

// Clears, copies and fills counted arrays through three small templates that do nothing for a
// count of zero or less. Copies of adjacent elements use memmove, so source and target may
// overlap. DCOPY extends this to strided walks by way of a temporary copy.
template <class T>
void clear(T* a, int32_t n) {
  if (n > 0) std::memset(a, 0, sizeof(T) * size_t(n));
}

template <class T>
void move(const T* src, T* dst, int32_t n) {
  if (n > 0) std::memmove(dst, src, sizeof(T) * size_t(n));
}

// Fills element by element, since a byte fill as in clear would only suit values made of one
// repeated byte.
template <class T>
void fill(T* a, int32_t n, T value) {
  if (n > 0) std::fill_n(a, n, value);
}

}  // namespace

void IZERO(int32_t* a, int32_t n) { clear(a, n); }
void IMOVE(const int32_t* src, int32_t* dst, int32_t n) { move(src, dst, n); }
void LRZERO(double* a, int32_t n) { clear(a, n); }
void LRMOVE(const double* src, double* dst, int32_t n) { move(src, dst, n); }
void RZERO(float* a, int32_t n) { clear(a, n); }
void RMOVE(const float* src, float* dst, int32_t n) { move(src, dst, n); }
void LRINIV(double* a, int32_t n, double value) { fill(a, n, value); }
void LIINIV(int32_t* a, int32_t n, int32_t value) { fill(a, n, value); }
void OBMOVE(const Cell8* src, Cell8* dst, int32_t n) { move(src, dst, n); }

void DCOPY(int32_t n, const double* x, int32_t incx, double* y, int32_t incy) {
  // Must come before the vector is sized, because a negative n would turn into a huge size.
  if (n <= 0) return;
  if (incx == 1 && incy == 1) return move(x, y, n);
  // Read every source element before writing any, so that overlapping walks copy as if the
  // source had been saved first.
  std::vector<double> saved(static_cast<size_t>(n));
  // Offsets are kept in 64 bits because n times the stride can exceed 32.
  int64_t at = strideStart(n, incx);
  for (int32_t k = 0; k < n; ++k, at += incx) saved[size_t(k)] = x[at];
  at = strideStart(n, incy);
  for (int32_t k = 0; k < n; ++k, at += incy) y[at] = saved[size_t(k)];
}

void LRVERS(double* x, int32_t n) {
  if (n > 1) std::reverse(x, x + n);
}

}  // namespace host
