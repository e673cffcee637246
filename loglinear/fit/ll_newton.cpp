// Newton-Raphson fit of a loglinear design and its packed Cholesky routines.
#include "loglinear/fit/ll_newton.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/kernels.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_listing.h"
#include "loglinear/fit/ll_gram.h"

namespace loglinear {

namespace {

// 0-based index of packed element (k, l), 1-based, l <= k.
inline size_t pk(int32_t k, int32_t l) {
  return static_cast<size_t>(k) * static_cast<size_t>(k - 1) / 2 + static_cast<size_t>(l - 1);
}
// r(j, k), j <= k, of a factor kept where element (k, j) is.
inline size_t rk(int32_t j, int32_t k) { return pk(k, j); }

bool allFinite(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// How far the fitted counts miss the observed margins of the design's columns, the largest
// |sum x(o - m)| over the columns x, as a share of max |x| times the count of the table, over
// the cells with a fitted count (structural zeros have none). A maximum of the likelihood
// keeps every margin.
double marginMiss(std::span<const double> design, std::span<const double> o,
                  std::span<const double> m, int32_t ncol) {
  const size_t n = o.size();
  double count = 0.0;
  for (size_t q = 0; q < n; ++q)
    if (m[q] > 0.0) count += o[q];
  double worst = 0.0;
  for (int32_t k = 0; k < ncol; ++k) {
    const double* x = &design[static_cast<size_t>(k) * n];
    double miss = 0.0, widest = 0.0;
    for (size_t q = 0; q < n; ++q) {
      if (!(m[q] > 0.0)) continue;
      miss += x[q] * (o[q] - m[q]);
      widest = std::max(widest, std::abs(x[q]));
    }
    if (widest > 0.0 && count > 0.0) worst = std::max(worst, std::abs(miss) / (widest * count));
  }
  return worst;
}

// The relative rounding of a sum of doubles.
constexpr double kRounding = std::numeric_limits<double>::epsilon();

// Cells handled together when the information matrix is summed, so that the centred columns
// of one chunk stay in cache while every pair of columns is formed.
constexpr int32_t kChunk = 256;

}  // namespace

int32_t LlCholesky(std::span<double> a, int32_t n, double tol) {
  int32_t rank = n;
  for (int32_t j = 1; j <= n; ++j) {
    const double ajj = a[pk(j, j)];
    const double d = std::abs(tol * ajj);
    const double* colj = &a[rk(1, j)];  // r(1..j-1, j) are consecutive
    const double s = ajj - host::DOTP(0.0, colj, 1, j - 1, colj, 1);
    if (s <= d) {
      for (int32_t k = j; k <= n; ++k) a[rk(j, k)] = 0.0;
      --rank;
      continue;
    }
    const double rjj = std::sqrt(s);
    a[rk(j, j)] = rjj;
    for (int32_t k = j + 1; k <= n; ++k) {
      const double* colk = &a[rk(1, k)];
      a[rk(j, k)] = (a[rk(j, k)] - host::DOTP(0.0, colj, 1, j - 1, colk, 1)) / rjj;
    }
  }
  return rank;
}

void LlCholeskySolve(int32_t n, std::span<const double> r, std::span<double> b) {
  const double tiny = host::CMNMCH.mchtiny;
  if (n == 1) {
    b[0] = r[0] >= tiny ? b[0] / r[0] : 0.0;
    return;
  }
  for (int32_t j = 1; j <= n; ++j) {
    const double rjj = r[rk(j, j)];
    if (rjj < tiny) {
      b[j - 1] = 0.0;
      continue;
    }
    const double s = host::DOTP(0.0, &r[rk(1, j)], 1, j - 1, b.data(), 1);
    b[j - 1] = (b[j - 1] - s) / rjj;
  }
  for (int32_t j = n; j >= 1; --j) {
    const double rjj = r[rk(j, j)];
    if (rjj < tiny) {
      b[j - 1] = 0.0;
      continue;
    }
    double s = 0.0;
    for (int32_t k = j + 1; k <= n; ++k) s += r[rk(j, k)] * b[k - 1];
    b[j - 1] = (b[j - 1] - s) / rjj;
  }
}

void LlCholeskyInverse(std::span<double> r, int32_t n) {
  // U = R^-1, row by row from the bottom; within a row from the right, so that the elements
  // of R still needed are not yet replaced.
  for (int32_t j = n; j >= 1; --j) {
    const double rjj = r[rk(j, j)];
    if (rjj == 0.0) {
      for (int32_t k = j; k <= n; ++k) r[rk(j, k)] = 0.0;
      continue;
    }
    const double inv = 1.0 / rjj;
    for (int32_t k = n; k > j; --k) {
      double s = 0.0;
      for (int32_t i = j + 1; i <= k; ++i) s += r[rk(j, i)] * r[rk(i, k)];
      r[rk(j, k)] = -inv * s;
    }
    r[rk(j, j)] = inv;
  }
  // U U': element (j, k), j <= k, is the sum over i >= k of U(j, i) U(k, i).
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t k = j; k <= n; ++k) {
      double s = 0.0;
      for (int32_t i = k; i <= n; ++i) s += r[rk(j, i)] * r[rk(k, i)];
      r[rk(j, k)] = s;
    }
}

LlFitOutcome LlFitCells(const LlFitSettings& s, const LlFitArrays& a, host::WorkArea& wa) {
  const int32_t nI = s.ncellx, nP = s.ncellby, ncol = s.ncol;
  const int32_t ncell = nI * nP;
  const auto N = static_cast<size_t>(ncell);
  const bool weighted = !a.cwt.empty();
  const double tiny = host::CMNMCH.mchtiny, huge = host::CMNMCH.mchhigh;
  const double zeroLimit = std::min(s.converge, 0.001);
  LlFitOutcome out;  // converged only once the fit has passed its test of convergence

  // Work in fitting order (populations together), copied back to table order at the end.
  auto tableIndex = [&](size_t q) {
    const auto p = q / static_cast<size_t>(nI), i = q % static_cast<size_t>(nI);
    return i * static_cast<size_t>(nP) + p;
  };
  std::vector<double> o(N), w(N, 1.0), m(N), z(N);
  for (size_t q = 0; q < N; ++q) {
    o[q] = a.obs[tableIndex(q)];
    if (weighted) w[q] = a.cwt[tableIndex(q)];
  }
  auto structural = [&](size_t q) { return weighted && w[q] <= s.eps; };
  auto column = [&](int32_t k) { return &a.design[static_cast<size_t>(k - 1) * N]; };

  for (size_t q = 0; q < N; ++q)
    if (!structural(q) && o[q] <= 0.0) out.zeros = true;

  // Start values: the log of the counts (plus DELTA), less the log weight, centred in each
  // population.
  int32_t df = (nI - 1) * nP, freeCells = (nI - 1) * nP;
  for (int32_t p = 0; p < nP; ++p) {
    host::ATNJMP(wa);
    int32_t any = weighted ? 0 : 1;
    double sm = 0.0, smz = 0.0;
    for (int32_t i = 0; i < nI; ++i) {
      const size_t q = static_cast<size_t>(p) * nI + i;
      m[q] = o[q] + s.delta;
      z[q] = m[q] > 0.0 ? std::log(m[q]) : 0.0;
      if (weighted) {
        if (structural(q)) {
          m[q] = 0.0;
          --df;
        } else {
          z[q] -= std::log(w[q]);
          any = 1;
        }
      }
      sm += m[q];
      smz += m[q] * z[q];
    }
    df += 1 - any;
    freeCells += 1 - any;
    if (sm > 0.0)
      for (int32_t i = 0; i < nI; ++i) z[static_cast<size_t>(p) * nI + i] -= smz / sm;
  }
  const int32_t startDf = df;

  if (ncol == freeCells && s.delta != 0.0) {
    for (auto& v : o) v += s.delta;
    out.deltaAdded = true;
  }

  std::fill(a.beta.begin(), a.beta.end(), 0.0);
  {
    std::vector<double> mz(N);
    for (size_t q = 0; q < N; ++q) mz[q] = m[q] * z[q];
    for (int32_t k = 1; k <= ncol; ++k) {
      host::ATNJMP(wa);
      a.score[k - 1] = host::DOTP(0.0, column(k), 1, ncell, mz.data(), 1);
    }
  }

  std::vector<double> chunk(static_cast<size_t>(kChunk) * static_cast<size_t>(ncol));
  std::vector<double> resid(N);
  std::vector<double> rootm(kChunk);
  std::vector<size_t> meanRow(kChunk);
  double change = huge;
  bool outOfRange = false;  // the last update formed a fitted count it could not represent
  int32_t rank = ncol;
  // In 64 bits: ITERATE may be as large as the largest 32-bit count.
  const int64_t passes = int64_t{s.iterate} + 1;
  for (int64_t t = 1; t <= passes; ++t) {
    host::ODOMTR("Iteration", 9, static_cast<int32_t>(std::min<int64_t>(t, INT32_MAX)));
    // Fitted means of the columns in each population.
    for (int32_t p = 0; p < nP; ++p) {
      host::ATNJMP(wa);
      const double* mp = &m[static_cast<size_t>(p) * nI];
      double total = 0.0;
      for (int32_t i = 0; i < nI; ++i) total += mp[i];
      for (int32_t k = 1; k <= ncol; ++k)
        a.means[static_cast<size_t>(p) * ncol + (k - 1)] =
            total > 0.0 ? host::DOTP(0.0, column(k) + static_cast<size_t>(p) * nI, 1, nI, mp, 1) / total
                        : 0.0;
    }
    // Information matrix: sum of (x(k) - mean(p, k)) (x(l) - mean(p, l)) m over the cells,
    // from chunks of centred columns scaled by sqrt(m).
    std::fill(a.cov.begin(), a.cov.end(), 0.0);
    for (int32_t first = 0; first < ncell; first += kChunk) {
      host::ATNJMP(wa);
      const int32_t len = std::min(kChunk, ncell - first);
      for (int32_t r = 0; r < len; ++r) {
        const size_t q = static_cast<size_t>(first + r);
        rootm[r] = std::sqrt(m[q]);
        meanRow[r] = (q / static_cast<size_t>(nI)) * ncol;
      }
      for (int32_t k = 1; k <= ncol; ++k) {
        const double* x = column(k) + first;
        double* g = &chunk[static_cast<size_t>(k - 1) * kChunk];
        for (int32_t r = 0; r < len; ++r) g[r] = (x[r] - a.means[meanRow[r] + (k - 1)]) * rootm[r];
      }
      LlAddCrossProducts(chunk.data(), kChunk, len, ncol, a.cov);
    }
    for (auto& h : a.cov)
      if (std::abs(h) <= tiny) h = 0.0;
    if (!allFinite(a.cov) || !allFinite(a.means)) {
      out.overflow = true;
      break;
    }
    rank = LlCholesky(a.cov, ncol, s.tol);
    if (s.converge > change) {
      out.iterations = static_cast<int32_t>(t - 1);
      out.converged = true;
      break;
    }
    if (t == passes) break;
    LlCholeskySolve(ncol, a.cov, a.score);
    if (ncol == 1 && a.cov[0] > 0.0) a.score[0] /= a.cov[0];
    for (int32_t k = 0; k < ncol; ++k) a.beta[k] += a.score[k];
    if (!allFinite(a.beta)) {
      out.overflow = true;
      break;
    }
    if (t > 1) change = 0.0;
    outOfRange = false;
    std::vector<double>& e = resid;  // the new linear predictor, before it becomes z
    std::fill(e.begin(), e.end(), 0.0);
    for (int32_t k = 1; k <= ncol; ++k)
      if (a.beta[k - 1] != 0.0) host::DAXPY(ncell, a.beta[k - 1], column(k), 1, e.data(), 1);
    for (int32_t p = 0; p < nP; ++p) {
      host::ATNJMP(wa);
      const size_t base = static_cast<size_t>(p) * nI;
      for (int32_t i = 0; i < nI; ++i) {
        const size_t q = base + i;
        if (t > 1 && !(startDf == ncol && e[q] < 0.0)) change = std::max(change, std::abs(e[q] - z[q]));
        z[q] = e[q];
        m[q] = 1.0;
        if (std::abs(e[q]) > tiny) {
          // A predictor past the range of exp has no fitted count that can be formed; the
          // count of 699 put in its place would be shown as a fitted count.
          if (z[q] >= 709.0 && !structural(q)) outOfRange = true;
          if (z[q] >= 709.0) z[q] = 699.0;
          m[q] = z[q] <= -708.0 ? 0.0 : std::exp(z[q]);
        }
        if (weighted) m[q] = structural(q) ? 0.0 : m[q] * w[q];
      }
      if (startDf == ncol)
        for (int32_t i = 0; i < nI; ++i)
          if (o[base + i] <= 0.0) m[base + i] = 0.0;
      double so = 0.0, sm = 0.0;
      for (int32_t i = 0; i < nI; ++i) {
        if (structural(base + i)) continue;
        so += o[base + i];
        sm += m[base + i];
      }
      const double g = sm > 0.0 ? so / sm : 0.0;
      for (int32_t i = 0; i < nI; ++i) m[base + i] *= g;
      // A cell with a positive count has a positive fitted count under every model: one of
      // 0 is a count that underflowed, and one within the rounding of its population's total
      // has lost every digit in the sums of the fit (a fitted count of 1E-299 beside counts of
      // 10, as a cell weight of 1E300 gives); a count that is no number is an overflow.
      for (int32_t i = 0; i < nI; ++i) {
        const size_t q = base + i;
        if (!std::isfinite(m[q])) out.overflow = true;
        if (!structural(q) && o[q] > 0.0 && m[q] <= kRounding * so) outOfRange = true;
      }
    }
    if (out.overflow) break;
    for (size_t q = 0; q < N; ++q) resid[q] = m[q] > 0.0 ? o[q] - m[q] : 0.0;
    for (int32_t k = 1; k <= ncol; ++k) {
      host::ATNJMP(wa);
      a.score[k - 1] = host::DOTP(0.0, column(k), 1, ncell, resid.data(), 1);
    }
  }
  // Only the counts the fit ends with count: a step may pass out of range and come back.
  if (outOfRange) out.overflow = true;
  // Steps can come to nothing short of the maximum: where the fitted counts spread over more
  // orders of magnitude than a double holds, the information of the small counts loses its
  // digits, their columns are aliased and the predictor stops changing. A maximum keeps the
  // observed margins of the design's columns; after a step that changed no predictor by more
  // than CONVERGE they are missed by far less than CONVERGE of the table's count.
  if (out.converged && !out.overflow &&
      marginMiss(a.design, o, m, ncol) > std::clamp(s.converge, 1.0e-6, 0.5))
    out.overflow = true;
  if (out.overflow) {
    out.converged = false;
    host::ODOMTR(" ", 1, -1);
    return out;
  }
  out.maxdiff = change;
  out.rank = rank;
  LlCholeskyInverse(a.cov, ncol);

  // Residual degrees of freedom, less the cells the fit left empty.
  out.nfree = startDf;
  auto emptyInFit = [&](size_t q) {
    return m[q] < zeroLimit && (o[q] == 0.0 || structural(q));
  };
  if (nP == 1) {
    int32_t used = 0;
    for (size_t q = 0; q < N; ++q) used += emptyInFit(q) ? 0 : 1;
    df = used - rank - 1;
  } else {
    df = 0;
    for (int32_t p = 0; p < nP; ++p) {
      int32_t empty = 0;
      for (int32_t i = 0; i < nI; ++i) empty += emptyInFit(static_cast<size_t>(p) * nI + i) ? 1 : 0;
      df += std::max(0, nI - 1 - empty);
    }
    df -= rank;
  }
  out.df = std::max(df, 0);

  // Fitted totals.
  for (int32_t p = 0; p < nP; ++p) {
    double total = 0.0;
    for (int32_t i = 0; i < nI; ++i)
      if (!structural(static_cast<size_t>(p) * nI + i)) total += m[static_cast<size_t>(p) * nI + i];
    if (std::abs(total) <= 0.001) {
      total = 0.0;
      out.emptyCategory = true;
    }
    a.margby[p] = total;
  }
  for (int32_t i = 0; i < nI; ++i) {
    double total = 0.0;
    for (int32_t p = 0; p < nP; ++p) total += m[static_cast<size_t>(p) * nI + i];
    if (std::abs(total) <= 0.001) {
      total = 0.0;
      if (nP > 1) out.emptyCategory = true;
    }
    a.margx[i] = total;
  }
  for (size_t q = 0; q < N; ++q) {
    const size_t c = tableIndex(q);
    a.fitted[c] = m[q];
    a.predictor[c] = z[q];
    if (out.deltaAdded) a.obs[c] = o[q];
  }
  host::ODOMTR(" ", 1, -1);
  return out;
}

namespace {

void printComposed() {
  LlBlock& b = llBlock();
  host::PSBEND();
  host::PRTSTR(b.line, b.linelen);
}

void printDeltaNote(double delta) {
  LlBlock& b = llBlock();
  char text[kLlLineLength];
  int32_t len = 0;
  host::LINECT(0);
  auto show = [&](auto compose) {
    host::PSBSET(text, len);
    compose();
    host::PSBEND();
    host::DSPLST(1, 2, text, len);
  };
  show([] { host::PSBH(" ", 1); });
  show([&] {
    host::PSBH(" Note: for saturated models ", 28);
    host::PSBRR(delta, 6, 3);
    host::PSBH(" has been added to all observed cells.", 38);
  });
  show([] {
    host::PSBH(" This value may be changed by ", 30);
    host::PSBH("using the CRITERIA = DELTA ", 27);
    host::PSBH("subcommand.", 11);
  });
  show([] { host::PSBH(" ", 1); });
  host::LINECT(4);
  (void)b;
}

// The line after error 12763 that says where the fit left the range of numbers: a design
// column whose squares, summed over the counts, overflow (the correspondence table names its
// effect); otherwise the cell weights when they spread over hundreds of orders of magnitude,
// or else estimates that grew out of range.
void printOverflowCause(const LlFitArrays& a, int32_t ncol, double eps) {
  double wmin = std::numeric_limits<double>::max(), wmax = 0.0;
  for (size_t q = 0; q < a.cwt.size(); ++q) {  // empty without cell weights
    if (!(a.cwt[q] > eps)) continue;
    wmin = std::min(wmin, a.cwt[q]);
    wmax = std::max(wmax, a.cwt[q]);
  }
  const bool weightsSpread = wmax > 0.0 && std::log10(wmax) - std::log10(wmin) >= 100.0;
  double total = 0.0;
  for (const double o : a.obs) total += std::max(o, 0.0);
  const size_t ncell = a.obs.size();
  int32_t column = 0;
  double widest = 0.0;
  for (int32_t k = 1; k <= ncol; ++k) {
    double largest = 0.0;
    for (size_t q = 0; q < ncell; ++q)
      largest = std::max(largest, std::abs(a.design[static_cast<size_t>(k - 1) * ncell + q]));
    if (largest > widest) {
      widest = largest;
      column = k;
    }
  }
  const bool squaresOverflow =
      widest > 0.0 && std::log(std::max(total, 1.0)) + 2.0 * std::log(widest) >=
                          std::log(std::numeric_limits<double>::max());
  const std::string text =
      squaresOverflow ? " The sums overflow at the values of design column " + std::to_string(column) + "."
      : weightsSpread ? " The fitted counts leave the range of numbers at the cell weights."
                      : " The fitted counts leave the range of numbers: the estimates grow out of range.";
  host::DSPLCK(1, 1);
  host::DSPLST(1, 2, text, static_cast<int32_t>(text.size()));
}

}  // namespace

LlFitOutcome LlNewtonRaphson(const LlFitArrays& a, int32_t ncellx, int32_t ncellby, int32_t ncol,
                             host::WorkArea& wa) {
  LlBlock& b = llBlock();
  LlFitSettings s;
  s.ncellx = ncellx;
  s.ncellby = ncellby;
  s.ncol = ncol;
  s.converge = b.converge;
  s.iterate = b.iterate;
  s.delta = b.delta;
  s.tol = b.tol;
  s.eps = b.eps;
  LlFitArrays arrays = a;
  if (!b.cweight) arrays.cwt = {};
  const LlFitOutcome out = LlFitCells(s, arrays, wa);
  if (out.overflow) {
    // Whatever the fit would print from here on would be figures of numbers out of range.
    b.abort = true;
    host::ERROR(kLlFitOverflow, 2, 3);
    printOverflowCause(arrays, ncol, b.eps);
    return out;
  }
  if (out.deltaAdded) {
    b.deltaon = true;
    printDeltaNote(b.delta);
  }
  LlPageBreakIfShort(2);
  host::PSBSET(b.line, b.linelen);
  if (out.converged) {
    host::PSBH(" *** ML converged at iteration ", 31);
    host::PSBI(out.iterations);
    host::PSBH(".", 1);
  } else {
    host::PSBH(" *** ML did NOT converge.", 25);
  }
  printComposed();
  LlReserveLines(1);
  host::PSBSET(b.line, b.linelen);
  host::PSBH("     Maximum difference between ", 32);
  host::PSBH("successive iterations = ", 24);
  const int32_t col = b.linelen + 1;
  host::PSBX(8);
  host::ENCDCC(out.maxdiff, b.line, col, 8, 5, 0.0);
  host::PSBH(".", 1);
  printComposed();
  LlReserveLines(1);
  LlSeparatorLine();
  if (out.emptyCategory) {
    LlPageBreakIfShort(1);
    host::PSBSET(b.line, b.linelen);
    host::PSBH("*** EMPTY category found:", 25);
    printComposed();
    LlReserveLines(1);
    host::PSBSET(b.line, b.linelen);
    host::PSBH("The reported degrees of freedom ", 32);
    host::PSBH("and significance may NOT be correct.", 36);
    printComposed();
    LlReserveLines(1);
    LlSeparatorLine();
  }
  return out;
}

}  // namespace loglinear
