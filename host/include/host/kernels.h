// Numeric kernels: the packed-triangle sweep family, vector and matrix kernels, the design
// accumulators of logistic regression and a few scalar helpers.
//
// Conventions. Arrays are plain pointers with 32-bit dimensions. A matrix is column-major
// with a leading dimension; element (i, j), 1-based, of A with leading dimension lda is
// a[(j-1)*lda + (i-1)]. A packed symmetric matrix is its lower triangle by rows: element
// (i, j), j <= i, at position i(i-1)/2 + j (1-based). A column set is a host integer set:
// cell 1 its capacity, member v held in bit (v-1)%32 of cell 2+(v-1)/32.
#pragma once

#include <cstdint>

namespace host {

// The 0-based position of element (i, j), 1-based and in either order, of a packed triangle.
inline int64_t packedIndex(int32_t i, int32_t j) {
  return i >= j ? static_cast<int64_t>(i) * (i - 1) / 2 + j - 1
                : static_cast<int64_t>(j) * (j - 1) / 2 + i - 1;
}

// ---- Sweep family over a packed triangle --------------------------------------------------

// Sweeps the order-n packed matrix `a` on pivot k (self-inverse) and toggles k in `set`.
void LTRSWP(int32_t n, double* a, int32_t k, int32_t* set);
// y := A x for the order-n packed matrix read as symmetric.
void LTRSV(int32_t n, const double* a, const double* x, double* y);
// x'Ax for the order-n packed matrix read as symmetric.
double LTRVSV(int32_t n, const double* x, const double* a);
// b := the packed sub-triangle of the rows and columns in set and first..last; k their number.
void LTRXTR(const double* a, const int32_t* set, int32_t first, int32_t last, int32_t& k,
            double* b);
// b := the packed block of rows and columns first..last.
void LTRXTC(const double* a, int32_t first, int32_t last, double* b);
// y := the elements of x whose index is in set and first..last, in order; k their number.
void VCTXTR(const double* x, const int32_t* set, int32_t first, int32_t last, int32_t& k,
            double* y);

// ---- Vector kernels (strided as in BLAS: a negative stride walks from the far end) --------

// Sum of x(i) y(i).
double DDOT(int32_t n, const double* x, int32_t incx, const double* y, int32_t incy);
// Same as DDOT.
double YDOT(int32_t n, const double* x, int32_t incx, const double* y, int32_t incy);
// Sum of x(i) y(i) z(i).
double DDOT2(int32_t n, const double* x, int32_t incx, const double* y, int32_t incy,
             const double* z, int32_t incz);
// init + sum of x(i) y(i).
double DOTP(double init, const double* x, int32_t incx, int32_t n, const double* y,
            int32_t incy);
// y := y + a x.
void DAXPY(int32_t n, double a, const double* x, int32_t incx, double* y, int32_t incy);
// x := a x.
void DSCAL(int32_t n, double a, double* x, int32_t incx);
// Sum of |x(i)|.
double YASUM(int32_t n, const double* x, int32_t incx);

// ---- Matrix kernels -----------------------------------------------------------------------

// C := A B, A m x k, B k x n (C may overlap A or B).
void YMMUL(const double* a, int32_t lda, int32_t m, int32_t k, const double* b, int32_t ldb,
           int32_t n, double* c, int32_t ldc);
// B := transpose of A, A rows x cols (leading dimension rows), B cols x rows.
void YMTRAN(int32_t rows, int32_t cols, const double* a, double* b);
// Replaces the symmetric k x k matrix by a generalised inverse in place; status 0, or 1 for
// k < 1 or a non-finite entry. Near-singular pivots are skipped and their rows zeroed.
// job, out1, out2, iwork and dwork are not used.
void YSIINV(double* a, int32_t lda, int32_t k, int32_t job, int32_t& status, double& out1,
            double& out2, int32_t* iwork, double* dwork);
// Solves A x = rhs (x into rhs) for symmetric positive (semi-)definite A by Cholesky;
// ierr 1 when a pivot is <= 1E-12 times the largest diagonal. A is overwritten.
void LSISLV(double* a, int32_t lda, int32_t m, double* rhs, int32_t* iwork, double* dwork,
            int32_t& ierr);
// Replaces the symmetric k x k matrix by its inverse; ierr 1 when a pivot is <= tol times its
// original diagonal (or k < 1, or an entry is not finite).
void LSINVT(double* a, int32_t lda, int32_t k, int32_t job, double tol, int32_t& ierr,
            double& out1, double& out2, int32_t* iwork, double* dwork);
// ierr 1 when a diagonal entry of the m x m matrix is <= 0 or any entry is not finite.
void CHKCOV(int32_t lda, const double* v, int32_t m, int32_t& ierr);
// C := the correlations of the m x m covariance V (C may be V); ierr 1 when a V(i,i) <= 0.
void COVCOR(int32_t lda, const double* v, int32_t m, int32_t ldc, double* c, int32_t& ierr);
// C := B' A B, B rows x cols, A rows x rows, C cols x cols.
void LMATBA(int32_t ldb, const double* b, int32_t rows, int32_t cols, int32_t lda,
            const double* a, int32_t ldc, double* c);
// S := the rows x cols sub-matrix of A starting at (r0, c0).
void EXTSUB(int32_t lda, const double* a, int32_t r0, int32_t c0, int32_t rows, int32_t cols,
            int32_t lds, double* s);
// Mode 1: to := the entries of from(1..nfrom) whose flag is 0. Mode 2: to(1..nto) := from
// spread over the unflagged places, `fill` in the flagged ones. May work in place.
void CMPRVC(const double* from, int32_t incfrom, int32_t nfrom, double* to, int32_t incto,
            int32_t nto, const int32_t* flags, int32_t mode, bool flag, double fill);
// Between the full nrows x ncols matrix A and the compact mrows x mcols matrix B.
// Mode 23: A := B expanded over rows and columns; 21: rows only; 13: B := A compressed to
// the unflagged rows and columns; 11: rows only. `fill` goes into the flagged places.
// May work in place.
void CMPRMX(double fill, bool flag, int32_t mode, const int32_t* rowflags,
            const int32_t* colflags, int32_t nrows, int32_t ncols, double* a, int32_t lda,
            int32_t mrows, int32_t mcols, double* b, int32_t ldb);

// One sweep of the n x n matrix (leading dimension lda) on pivot k: D = a(k,k); row k is
// divided by D, every other a(i,j) -= a(i,k) a(k,j), a(i,k) := -a(i,k)/D, a(k,k) := 1/D.
// A pivot of exactly 0 zeroes row and column k instead. Symmetry is not assumed.
void sweepSquare(double* a, int32_t lda, int32_t n, int32_t k);

// ---- Design accumulators and redundancy sweep ---------------------------------------------

// Adds design row x (n columns, weight w) to the running means and the packed centred cross
// products (West's weighted update); totalBefore is the weight of the earlier rows and
// `scratch` receives x - mean. `unused` is not touched.
void YNRACC(double* means, double* scratch, double* cross, double totalBefore, double* unused,
            const double* x, int32_t n, double w);
// Adds to the means and packed centred cross products of rows of total weight `total` those
// of further rows (meansB, crossB, weight totalB), as though YNRACC had gone on over them
// (the pairwise combination of the two sets' sums: equal up to rounding). A set of no weight
// changes nothing; a first set of no weight is replaced by the second.
void combineCrossProducts(double* means, double* cross, double total, const double* meansB,
                          const double* crossB, double totalB, int32_t n);
// Forms into `work` (n x n, leading dimension n) the matrix of the listed design columns from
// the means, the packed centred cross products and the total weight. Sweeping it on pivots
// 1..q-1 leaves in column q the coefficients of column q on the earlier listed columns, in
// the units of the data, and at (q, q) its residual as a fraction of its spread: 1 - R^2
// (centred) when a column of ones is listed, else the uncentred analogue.
void XTRUNC(const double* means, double* scratch, const double* cross, double totalWeight,
            int32_t n, double* work, const int32_t* columns);
// One sweep of the n x n matrix (leading dimension n) on pivot k, as sweepSquare.
void LSWEEP(double* matrix, int32_t n, int32_t k);

// ---- Scalar helpers -----------------------------------------------------------------------

// Stores the undefined marker (the system-missing value) into cell.
void PCINMS(double& cell);
// Whether a and b agree to f times the machine precision, relative to max(1, |a|, |b|).
bool QZRDIF(double a, double b, double f);
// Whether |max - min| <= tol * max(1, |min|, |max|).
bool QMNMXC(double min, double max, double tol);
// num/den := the first continued-fraction convergent of x with den <= maxden within
// tol * max(1, |x|) of x; when there is none, num := x and den := 1.
void RATAPP(double x, double tol, double maxden, double& num, double& den);
// result := x brought down to a whole multiple of step (a value within 1E-9 steps of a
// multiple counts as that multiple); code 0, or 1 (result := x) when step is not positive.
void FBOUND(double step, double x, int32_t one, int32_t& code, double& result);

}  // namespace host
