// Maximum-likelihood fit of one loglinear design by Newton-Raphson, with product-multinomial
// sampling (each population's fitted total is its observed total), cell weights (structural
// zeros), DELTA for saturated models and aliasing of dependent columns; and the three
// routines on a packed symmetric matrix it uses.
//
// Packed symmetric matrix: the lower triangle by rows, element (k, l), l <= k, 1-based, at
// index k(k - 1)/2 + l - 1 of the span. A Cholesky factor R (upper, A = R'R) keeps r(j, k),
// j <= k, where element (k, j) is.
#pragma once

#include <cstdint>
#include <span>

#include "host/workarea.h"

namespace loglinear {

// The error that ends a fit whose sums overflowed or lost every digit.
inline constexpr int32_t kLlFitOverflow = 12763;

// Replaces A (n x n) by its Cholesky factor; a column whose remaining pivot is not above
// |tol x its diagonal| is aliased (its row of R is 0). Returns the rank.
int32_t LlCholesky(std::span<double> a, int32_t n, double tol);
// b := (R'R)^-1 b. With n = 1 one division by r(1, 1) only (the fit completes the step).
void LlCholeskySolve(int32_t n, std::span<const double> r, std::span<double> b);
// R := (R'R)^-1, packed; rows and columns of aliased parameters are 0.
void LlCholeskyInverse(std::span<double> r, int32_t n);

// One fit's cells, design and results. Cell arrays are in table order (response cell i of
// population p at (i - 1) * ncellby + p); the design matrix is in fitting order (column c,
// population p, response cell i at (c - 1) * ncell + (p - 1) * ncellx + i, 1-based).
struct LlFitArrays {
  std::span<double> obs;            // in; DELTA is added in place for a saturated model
  std::span<const double> design;   // in
  std::span<const double> cwt;      // in; empty when there are no cell weights
  std::span<double> fitted;         // out
  std::span<double> cov;            // out: packed covariance of the estimates
  std::span<double> beta;           // out
  std::span<double> score;          // work
  std::span<double> predictor;      // out: the last linear predictor of each cell
  std::span<double> means;          // out: (p - 1) * ncol + k, fitted means of the columns
  std::span<double> margby;         // out: fitted total of each population
  std::span<double> margx;          // out: fitted total of each response cell
};

struct LlFitSettings {
  int32_t ncellx = 1, ncellby = 1, ncol = 1;
  double converge = 0.001;
  int32_t iterate = 20;
  double delta = 0.5;
  double tol = 1.0e-8;
  double eps = 1.0e-8;  // a cell weight <= eps is a structural zero
};

struct LlFitOutcome {
  int32_t df = 0;       // residual degrees of freedom
  int32_t nfree = 0;    // free cells: per population its cells that are not structural zeros
                        // less one; ncol = nfree is a saturated design
  int32_t rank = 0;
  int32_t iterations = 0;  // the iteration reported as converged
  double maxdiff = 0.0;    // last largest change of the linear predictor
  bool zeros = false;      // a cell that is not a structural zero has a count of 0 or less
  bool converged = false;
  bool deltaAdded = false;
  bool emptyCategory = false;
  // The sums of the fit overflowed or lost every digit: a sum or estimate that is not a
  // finite number, a linear predictor beyond the range of exp, a cell with a positive
  // count whose fitted count underflowed to 0, or estimates that passed the test of
  // convergence with fitted counts that miss the observed margins of the design's columns.
  // Nothing else of the outcome is meaningful.
  bool overflow = false;
};

// The numbers of the fit only; nothing is printed. ATNJMP is taken on wa.
LlFitOutcome LlFitCells(const LlFitSettings& s, const LlFitArrays& a, host::WorkArea& wa);

// The fit as a design's listing shows it: LlFitCells with the data block's settings, then
// the DELTA note, the convergence lines and the empty-category warning. Sets deltaon. A fit
// whose sums overflowed prints none of this: it reports error 12763 and sets abort.
LlFitOutcome LlNewtonRaphson(const LlFitArrays& a, int32_t ncellx, int32_t ncellby, int32_t ncol,
                             host::WorkArea& wa);

}  // namespace loglinear
