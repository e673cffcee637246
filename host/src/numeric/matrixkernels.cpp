// Dense matrix kernels over column-major arrays with a leading dimension.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/kernels.h"

namespace host {
namespace {

// Element (i, j), 1-based, of a column-major matrix.
inline double& at(double* a, int32_t ld, int32_t i, int32_t j) {
  // The cast to 64 bits comes before the multiplication, so the offset of a large matrix cannot
  // overflow int32_t.
  return a[static_cast<int64_t>(j - 1) * ld + (i - 1)];
}
inline double at(const double* a, int32_t ld, int32_t i, int32_t j) {
  return a[static_cast<int64_t>(j - 1) * ld + (i - 1)];
}

bool allFinite(const double* a, int32_t ld, int32_t rows, int32_t cols) {
  for (int32_t j = 1; j <= cols; ++j)
    for (int32_t i = 1; i <= rows; ++i)
      if (!std::isfinite(at(a, ld, i, j))) return false;
  return true;
}

// Sets row and column k of the n x n matrix to zero, diagonal included. A later sweep then finds
// zero multipliers for k and leaves them at zero.
void zeroRowAndColumn(double* a, int32_t lda, int32_t n, int32_t k) {
  for (int32_t j = 1; j <= n; ++j) at(a, lda, k, j) = 0.0;
  for (int32_t i = 1; i <= n; ++i) at(a, lda, i, k) = 0.0;
}

void symmetrize(double* a, int32_t lda, int32_t n) {
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = j + 1; i <= n; ++i) {
      // Both elements are read before either is written, so the two triangles end up exactly
      // equal.
      const double mean = 0.5 * (at(a, lda, i, j) + at(a, lda, j, i));
      at(a, lda, i, j) = mean;
      at(a, lda, j, i) = mean;
    }
}

// Inverts the symmetric k x k block by sweeping every pivot in order. A pivot whose current
// diagonal is <= tol times its original diagonal (or <= 0) is either skipped, its row and
// column zeroed (skipSingular), or ends the inversion with false.
bool invertBySweep(double* a, int32_t lda, int32_t k, double tol, bool skipSingular) {
  // Non-finite input is rejected before a is touched.
  if (k < 1 || lda < k || !allFinite(a, lda, k, k)) return false;
  std::vector<double> original(static_cast<size_t>(k) + 1);
  // The sweeps overwrite the diagonal, so its starting values are kept for the relative test
  // below. Slot 0 is unused.
  for (int32_t p = 1; p <= k; ++p) original[p] = at(a, lda, p, p);
  for (int32_t p = 1; p <= k; ++p) {
    const double current = at(a, lda, p, p);
    if (current <= 0.0 || current <= tol * original[p]) {
      // The pivots before p have already been swept here, so on false a holds neither the input
      // nor the inverse.
      if (!skipSingular) return false;
      zeroRowAndColumn(a, lda, k, p);
      continue;
    }
    sweepSquare(a, lda, k, p);
  }
  // Rounding can make the two triangles differ slightly after the sweeps; averaging restores exact
  // symmetry.
  symmetrize(a, lda, k);
  return true;
}

}  // namespace

// Sweeps pivot k of a full square matrix in place, without assuming symmetry. Sweeping each index
// once yields the inverse: [4 2; 2 3] becomes [0.25 0.5; -0.5 2] after k = 1 and [0.375 -0.25;
// -0.25 0.5] after k = 2. Sweeping the same nonzero pivot twice restores the matrix, apart from
// rounding.
void sweepSquare(double* a, int32_t lda, int32_t n, int32_t k) {
  if (k < 1 || k > n) return;
  const double d = at(a, lda, k, k);
  if (d == 0.0) {
    zeroRowAndColumn(a, lda, n, k);
    return;
  }
  double* colK = a + static_cast<int64_t>(k - 1) * lda;
  for (int32_t j = 1; j <= n; ++j) {
    if (j == k) continue;
    double* colJ = a + static_cast<int64_t>(j - 1) * lda;
    // Column k supplies the multipliers for every other column, so it must keep its old values
    // until this loop ends.
    const double rkj = colJ[k - 1] / d;
    colJ[k - 1] = rkj;
    if (rkj == 0.0) continue;
    for (int32_t i = 0; i < n; ++i)
      if (i != k - 1) colJ[i] -= colK[i] * rkj;
  }
  // Only now may column k change; its diagonal is written last because d already holds the old
  // pivot.
  for (int32_t i = 0; i < n; ++i)
    if (i != k - 1) colK[i] = -colK[i] / d;
  colK[k - 1] = 1.0 / d;
}

void YMMUL(const double* a, int32_t lda, int32_t m, int32_t k, const double* b, int32_t ldb,
           int32_t n, double* c, int32_t ldc) {
  if (m < 1 || n < 1) return;
  // The product is built apart from c, so c may share storage with a or b. With k < 1 the result
  // is all zeros.
  std::vector<double> product(static_cast<size_t>(m) * n, 0.0);
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t l = 1; l <= k; ++l) {
      const double blj = at(b, ldb, l, j);
      if (blj == 0.0) continue;
      for (int32_t i = 1; i <= m; ++i) product[(j - 1) * m + (i - 1)] += at(a, lda, i, l) * blj;
    }
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= m; ++i) at(c, ldc, i, j) = product[(j - 1) * m + (i - 1)];
}

// Both matrices are stored without gaps: the leading dimension is rows for a and cols for b. The
// copy lets b be the same array as a.
void YMTRAN(int32_t rows, int32_t cols, const double* a, double* b) {
  if (rows < 1 || cols < 1) return;
  std::vector<double> source(a, a + static_cast<size_t>(rows) * cols);
  for (int32_t j = 1; j <= cols; ++j)
    for (int32_t i = 1; i <= rows; ++i) at(b, cols, j, i) = at(source.data(), rows, i, j);
}

// Redundant pivots are zeroed rather than reported, so status 1 means bad dimensions or a
// non-finite element, not singularity.
void YSIINV(double* a, int32_t lda, int32_t k, int32_t, int32_t& status, double&, double&,
            int32_t*, double*) {
  status = invertBySweep(a, lda, k, 1.0e-12, true) ? 0 : 1;
}

// Unlike YSIINV, this stops with ierr 1 at the first pivot that fails the caller's tol.
void LSINVT(double* a, int32_t lda, int32_t k, int32_t, double tol, int32_t& ierr, double&,
            double&, int32_t*, double*) {
  ierr = invertBySweep(a, lda, k, tol, false) ? 0 : 1;
}

// Solves A x = rhs for a symmetric positive definite A, leaving x in rhs and the factor in the
// lower triangle of a. For A = [4 2; 2 3] and rhs (8, 7), L has 2, 1 and sqrt(2), and x is (1.25,
// 1.5). If a pivot fails, rhs is unchanged but a may be partly factored.
void LSISLV(double* a, int32_t lda, int32_t m, double* rhs, int32_t*, double*, int32_t& ierr) {
  ierr = 1;
  if (m < 1 || lda < m || !allFinite(a, lda, m, m)) return;
  double largest = 0.0;
  for (int32_t j = 1; j <= m; ++j) largest = std::max(largest, at(a, lda, j, j));
  const double floor = 1.0e-12 * largest;
  // Cholesky factor L into the lower triangle: A = L L'.
  for (int32_t j = 1; j <= m; ++j) {
    double pivot = at(a, lda, j, j);
    for (int32_t l = 1; l < j; ++l) pivot -= at(a, lda, j, l) * at(a, lda, j, l);
    // The floor is relative to the largest diagonal element; the second test still guards sqrt and
    // the divisions when that floor is zero.
    if (pivot <= floor || pivot <= 0.0) return;
    const double root = std::sqrt(pivot);
    at(a, lda, j, j) = root;
    for (int32_t i = j + 1; i <= m; ++i) {
      double v = at(a, lda, i, j);
      for (int32_t l = 1; l < j; ++l) v -= at(a, lda, i, l) * at(a, lda, j, l);
      at(a, lda, i, j) = v / root;
    }
  }
  for (int32_t i = 1; i <= m; ++i) {  // L z = rhs
    double v = rhs[i - 1];
    for (int32_t l = 1; l < i; ++l) v -= at(a, lda, i, l) * rhs[l - 1];
    rhs[i - 1] = v / at(a, lda, i, i);
  }
  for (int32_t i = m; i >= 1; --i) {  // L' x = z
    double v = rhs[i - 1];
    // L' is read from the lower triangle by swapping the indexes, so the upper triangle is never
    // needed.
    for (int32_t l = i + 1; l <= m; ++l) v -= at(a, lda, l, i) * rhs[l - 1];
    rhs[i - 1] = v / at(a, lda, i, i);
  }
  ierr = 0;
}

void CHKCOV(int32_t lda, const double* v, int32_t m, int32_t& ierr) {
  ierr = 1;
  if (m < 1 || !allFinite(v, lda, m, m)) return;
  // Only the diagonal is tested for sign; passing does not establish symmetry or positive
  // definiteness.
  for (int32_t i = 1; i <= m; ++i)
    if (at(v, lda, i, i) <= 0.0) return;
  ierr = 0;
}

void COVCOR(int32_t lda, const double* v, int32_t m, int32_t ldc, double* c, int32_t& ierr) {
  ierr = 1;
  if (m < 1) return;
  std::vector<double> root(static_cast<size_t>(m) + 1);
  for (int32_t i = 1; i <= m; ++i) {
    const double d = at(v, lda, i, i);
    // Written as a negation so that a NaN variance is rejected too. Nothing has been stored in c
    // at this point.
    if (!(d > 0.0)) return;
    root[i] = std::sqrt(d);
  }
  // Variances 4 and 9 with covariance 3 give 3 / (2 * 3) = 0.5. The diagonal is set to exactly 1
  // rather than computed, which avoids rounding.
  for (int32_t j = 1; j <= m; ++j)
    for (int32_t i = 1; i <= m; ++i)
      at(c, ldc, i, j) = i == j ? 1.0 : at(v, lda, i, j) / (root[i] * root[j]);
  ierr = 0;
}

// Computes C = B' A B, where A is rows x rows and C is cols x cols.
void LMATBA(int32_t ldb, const double* b, int32_t rows, int32_t cols, int32_t lda,
            const double* a, int32_t ldc, double* c) {
  if (rows < 1 || cols < 1) return;
  std::vector<double> ab(static_cast<size_t>(rows) * cols);  // A B, rows x cols
  YMMUL(a, lda, rows, rows, b, ldb, cols, ab.data(), rows);
  for (int32_t j = 1; j <= cols; ++j)
    for (int32_t i = 1; i <= cols; ++i) {
      double sum = 0.0;
      // b is still read while c is being filled, so these two must not overlap.
      for (int32_t l = 1; l <= rows; ++l) sum += at(b, ldb, l, i) * ab[(j - 1) * rows + (l - 1)];
      at(c, ldc, i, j) = sum;
    }
}

void EXTSUB(int32_t lda, const double* a, int32_t r0, int32_t c0, int32_t rows, int32_t cols,
            int32_t lds, double* s) {
  for (int32_t j = 1; j <= cols; ++j)
    for (int32_t i = 1; i <= rows; ++i) at(s, lds, i, j) = at(a, lda, r0 + i - 1, c0 + j - 1);
}

// Mode 1 packs the elements whose flag is 0; mode 2 spreads them out again and puts fill at
// flagged positions. With flags 0 1 0, mode 1 turns (5, 6, 7) into (5, 7), and mode 2 turns that
// into (5, fill, 7). The flags run along the longer vector: nfrom entries in mode 1, nto in mode
// 2.
void CMPRVC(const double* from, int32_t incfrom, int32_t nfrom, double* to, int32_t incto,
            int32_t nto, const int32_t* flags, int32_t mode, bool, double fill) {
  if (nfrom < 0 || nto < 0 || incfrom < 1 || incto < 1) return;
  std::vector<double> source(static_cast<size_t>(nfrom));  // a copy, so that to may be from
  for (int32_t i = 0; i < nfrom; ++i) source[i] = from[static_cast<int64_t>(i) * incfrom];
  int32_t next = 0;
  if (mode == 1) {
    // Positions of to beyond the last packed element keep their old contents.
    for (int32_t i = 0; i < nfrom && next < nto; ++i)
      if (flags[i] == 0) to[static_cast<int64_t>(next++) * incto] = source[i];
  } else if (mode == 2) {
    for (int32_t i = 0; i < nto; ++i)
      to[static_cast<int64_t>(i) * incto] =
          flags[i] != 0 || next >= nfrom ? fill : source[next++];
  }
}

// In both directions a is the full matrix and b the compact one: modes 11 and 13 copy from a to b,
// 21 and 23 from b to a. Other modes do nothing.
void CMPRMX(double fill, bool, int32_t mode, const int32_t* rowflags, const int32_t* colflags,
            int32_t nrows, int32_t ncols, double* a, int32_t lda, int32_t mrows, int32_t mcols,
            double* b, int32_t ldb) {
  const bool expand = mode == 21 || mode == 23;
  const bool compress = mode == 11 || mode == 13;
  if ((!expand && !compress) || nrows < 0 || ncols < 0 || mrows < 0 || mcols < 0) return;
  const bool columnsToo = mode == 23 || mode == 13;
  // The positions of the kept rows and columns of the full matrix.
  std::vector<int32_t> rows, cols;
  for (int32_t i = 1; i <= nrows; ++i)
    if (rowflags[i - 1] == 0) rows.push_back(i);
  // Modes 11 and 21 keep every column and do not read colflags.
  for (int32_t j = 1; j <= ncols; ++j)
    if (!columnsToo || colflags[j - 1] == 0) cols.push_back(j);
  // The kept counts are clipped to the compact matrix's size, so surplus rows or columns are left
  // out.
  const auto keptRows = std::min<int32_t>(static_cast<int32_t>(rows.size()), mrows);
  const auto keptCols = std::min<int32_t>(static_cast<int32_t>(cols.size()),
                                          columnsToo ? mcols : ncols);
  if (compress) {
    std::vector<double> kept(static_cast<size_t>(keptRows) * keptCols);
    for (int32_t j = 0; j < keptCols; ++j)
      for (int32_t i = 0; i < keptRows; ++i)
        kept[j * keptRows + i] = at(a, lda, rows[i], cols[j]);
    for (int32_t j = 0; j < keptCols; ++j)
      for (int32_t i = 0; i < keptRows; ++i) at(b, ldb, i + 1, j + 1) = kept[j * keptRows + i];
    return;
  }
  // The compact values are saved before a is filled, so a and b may share storage.
  std::vector<double> compact(static_cast<size_t>(keptRows) * keptCols);
  for (int32_t j = 0; j < keptCols; ++j)
    for (int32_t i = 0; i < keptRows; ++i) compact[j * keptRows + i] = at(b, ldb, i + 1, j + 1);
  for (int32_t j = 1; j <= ncols; ++j)
    for (int32_t i = 1; i <= nrows; ++i) at(a, lda, i, j) = fill;
  // Only kept positions are overwritten; flagged rows and columns retain fill.
  for (int32_t j = 0; j < keptCols; ++j)
    for (int32_t i = 0; i < keptRows; ++i) at(a, lda, rows[i], cols[j]) = compact[j * keptRows + i];
}

}  // namespace host
