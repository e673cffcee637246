// Strided vector kernels with the usual BLAS meaning of a stride: element i (0-based) of a
// vector with stride inc is at i*inc, or at (n-1-i)*|inc| when inc is negative.
#include <cmath>
#include <cstdint>

#include "host/kernels.h"

namespace host {
namespace {

// For a negative stride the offset is positive: n = 4 and inc = -2 give (-3) * (-2) = 6, so the
// caller visits 6, 4, 2, 0. The cast widens before the multiplication, so the product is formed in
// 64 bits.
inline int64_t startOf(int32_t n, int32_t inc) {
  return inc < 0 ? static_cast<int64_t>(1 - n) * inc : 0;
}

}  // namespace

double DDOT(int32_t n, const double* x, int32_t incx, const double* y, int32_t incy) {
  double sum = 0.0;
  int64_t ix = startOf(n, incx), iy = startOf(n, incy);
  // With n of zero or less the loop never runs, so no element is read and the result is 0.
  for (int32_t i = 0; i < n; ++i, ix += incx, iy += incy) sum += x[ix] * y[iy];
  return sum;
}

double YDOT(int32_t n, const double* x, int32_t incx, const double* y, int32_t incy) {
  return DDOT(n, x, incx, y, incy);
}

double DDOT2(int32_t n, const double* x, int32_t incx, const double* y, int32_t incy,
             const double* z, int32_t incz) {
  double sum = 0.0;
  int64_t ix = startOf(n, incx), iy = startOf(n, incy), iz = startOf(n, incz);
  for (int32_t i = 0; i < n; ++i, ix += incx, iy += incy, iz += incz)
    sum += x[ix] * y[iy] * z[iz];
  return sum;
}

double DOTP(double init, const double* x, int32_t incx, int32_t n, const double* y,
            int32_t incy) {
  // init is added after the whole sum, so its rounding can differ from a running total that starts
  // at init.
  return init + DDOT(n, x, incx, y, incy);
}

void DAXPY(int32_t n, double a, const double* x, int32_t incx, double* y, int32_t incy) {
  int64_t ix = startOf(n, incx), iy = startOf(n, incy);
  // There is no shortcut for a == 0, so a NaN or infinity in x still reaches y.
  for (int32_t i = 0; i < n; ++i, ix += incx, iy += incy) y[iy] += a * x[ix];
}

void DSCAL(int32_t n, double a, double* x, int32_t incx) {
  int64_t ix = startOf(n, incx);
  for (int32_t i = 0; i < n; ++i, ix += incx) x[ix] *= a;
}

double YASUM(int32_t n, const double* x, int32_t incx) {
  double sum = 0.0;
  int64_t ix = startOf(n, incx);
  for (int32_t i = 0; i < n; ++i, ix += incx) sum += std::fabs(x[ix]);
  return sum;
}

}  // namespace host
