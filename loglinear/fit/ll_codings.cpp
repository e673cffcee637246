// Coding matrices of the factors, one routine per contrast kind.
#include "loglinear/fit/ll_codings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/errors.h"
#include "host/kernels.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "host/editing.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_listing.h"

namespace loglinear {

namespace {

// Element (r, c), 1-based, of a block of leading dimension m.
double& at(std::span<double> b, int32_t m, int32_t r, int32_t c) {
  // Columns are stored one after another, m apart even when only k rows are used: with m = 4,
  // element (2, 3) is at offset 9.
  return b[static_cast<size_t>(c - 1) * static_cast<size_t>(m) + static_cast<size_t>(r - 1)];
}

// Only the first k rows are written; the rest of the m stay as they were.
void constantColumn(std::span<double> b, int32_t m, int32_t k, double v) {
  for (int32_t r = 1; r <= k; ++r) at(b, m, r, 1) = v;
}

}  // namespace

// Column c marks level c - 1 against the last level, so the columns after the first sum to zero.
// For k = 3 they are (1, 0, -1) and (0, 1, -1).
void LlCodeDeviation(std::span<double> b, int32_t m, int32_t k) {
  constantColumn(b, m, k, 1.0);
  for (int32_t c = 2; c <= k; ++c)
    for (int32_t r = 1; r <= k; ++r) at(b, m, r, c) = r == c - 1 ? 1.0 : (r == k ? -1.0 : 0.0);
}

// Column c sets level c against the mean of the levels before it. For k = 3 the columns are (-1/2,
// 1/2, 0) and (-1/3, -1/3, 2/3).
void LlCodeDifference(std::span<double> b, int32_t m, int32_t k) {
  constantColumn(b, m, k, 1.0);
  for (int32_t c = 2; c <= k; ++c)
    for (int32_t r = 1; r <= k; ++r)
      at(b, m, r, c) = r < c ? -1.0 / c : (r == c ? (c - 1.0) / c : 0.0);
}

// The mirror image of the difference coding: column c sets level c - 1 against the mean of the
// levels after it, and rest counts the levels involved. For k = 3 the columns are (2/3, -1/3,
// -1/3) and (0, 1/2, -1/2).
void LlCodeHelmert(std::span<double> b, int32_t m, int32_t k) {
  constantColumn(b, m, k, 1.0);
  for (int32_t c = 2; c <= k; ++c) {
    const double rest = k - c + 2.0;
    for (int32_t r = 1; r <= k; ++r)
      at(b, m, r, c) = r < c - 1 ? 0.0 : (r == c - 1 ? (rest - 1.0) / rest : -1.0 / rest);
  }
}

// Each column raises one level by 1 above all the others, and the last level has no column of its
// own. For k = 3 column 2 is (2/3, -1/3, -1/3).
void LlCodeSimple(std::span<double> b, int32_t m, int32_t k) {
  constantColumn(b, m, k, 1.0);
  for (int32_t c = 2; c <= k; ++c)
    for (int32_t r = 1; r <= k; ++r) at(b, m, r, c) = r == c - 1 ? (k - 1.0) / k : -1.0 / k;
}

// The value falls by 1 between levels c - 1 and c and is flat elsewhere, so each column compares
// neighbours. For k = 3 column 3 is (1/3, 1/3, -2/3).
void LlCodeRepeated(std::span<double> b, int32_t m, int32_t k) {
  constantColumn(b, m, k, 1.0);
  for (int32_t c = 2; c <= k; ++c)
    for (int32_t r = 1; r <= k; ++r)
      at(b, m, r, c) = r < c ? (k - c + 1.0) / k : -(c - 1.0) / k;
}

// The typed values are packed k to a row, and each typed row becomes a column of the block, whose
// columns are m apart.
void LlCodeSpecial(std::span<double> b, int32_t m, int32_t k, std::span<const double> typed) {
  for (int32_t c = 1; c <= k; ++c)
    for (int32_t r = 1; r <= k; ++r)
      at(b, m, r, c) = typed[static_cast<size_t>((c - 1) * k + (r - 1))];
  // Must follow the copy: whatever was typed as the first row is replaced by the constant.
  constantColumn(b, m, k, 1.0);
}

// Builds orthogonal polynomials of the metric by the three-term recurrence, then scales each
// column to unit length. The metric 1, 2, 3 gives (-1, 0, 1) and (1/3, -2/3, 1/3) before scaling.
// Returns false for equal metric values or a column without a usable length.
bool LlCodePolynomial(std::span<double> b, int32_t m, int32_t k, std::span<const double> t) {
  constantColumn(b, m, k, 1.0);
  if (k == 1) return true;
  std::vector<double> sorted(t.begin(), t.begin() + k);
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
  const double hi = sorted.back(), lo = sorted.front();
  // The divisor cannot be zero, since equal values were refused above and k is at least 2. Scaling
  // to a spread of 2 keeps high powers of large metrics within bounds.
  const double s = 2.0 / (hi - lo);
  std::vector<double> x(static_cast<size_t>(k)), p0(static_cast<size_t>(k), 1.0), p1;
  double mean = 0.0;
  for (int32_t r = 0; r < k; ++r) {
    x[r] = s * t[r] + s * (hi + lo) * 0.5;
    mean += x[r];
  }
  mean /= k;
  // Centring makes the linear column orthogonal to the constant one.
  for (auto& v : x) v -= mean;
  p1 = x;
  for (int32_t r = 1; r <= k; ++r) at(b, m, r, 2) = p1[r - 1];
  double q0 = k;
  for (int32_t c = 3; c <= k; ++c) {
    double q1 = 0.0, xp = 0.0;
    for (int32_t r = 0; r < k; ++r) {
      q1 += p1[r] * p1[r];
      xp += x[r] * p1[r] * p1[r];
    }
    // beta and gamma remove the parts along the two previous polynomials; q1 and q0 are their sums
    // of squares.
    const double beta = xp / q1, gamma = q1 / q0;
    for (int32_t r = 0; r < k; ++r) {
      const double next = (x[r] - beta) * p1[r] - gamma * p0[r];
      // p0 must take the old value before p1 is overwritten, as the next degree needs both.
      p0[r] = p1[r];
      p1[r] = next;
      at(b, m, r + 1, c) = next;
    }
    q0 = q1;
  }
  for (int32_t c = 2; c <= k; ++c) {
    double* col = &at(b, m, 1, c);
    // The negated test also catches a NaN length.
    const double norm = std::sqrt(host::DOTP(0.0, col, 1, k, col, 1));
    // k distinct values carry k - 1 polynomials; a vanishing one means rounding ate it.
    if (!(norm > 0.0) || !std::isfinite(norm)) return false;
    for (int32_t r = 0; r < k; ++r) col[r] /= norm;
  }
  return true;
}

// Puts the last row at position n and moves rows n to k - 1 down by one: with k = 4 and n = 2 the
// rows come out as 1, 4, 2, 3. An n of k or beyond, or below 1, changes nothing.
void LlMoveReferenceRow(std::span<double> b, int32_t m, int32_t k, int32_t n) {
  if (n >= k || n < 1) return;
  for (int32_t c = 1; c <= k; ++c) {
    const double last = at(b, m, k, c);
    // Runs from the bottom up so that each row is copied before it is overwritten.
    for (int32_t r = k; r > n; --r) at(b, m, r, c) = at(b, m, r - 1, c);
    at(b, m, n, c) = last;
  }
}

// Factors a in place with row exchanges and returns 1 when a pivot is too small, leaving a partly
// reduced. scales receives the largest absolute value of each original column, against which the
// pivot is judged.
int32_t LlLuFactor(std::span<double> a, int32_t m, int32_t k, std::span<int32_t> pivots,
                   std::span<double> scales) {
  for (int32_t c = 1; c <= k; ++c) {
    double big = 0.0;
    for (int32_t r = 1; r <= k; ++r) big = std::max(big, std::abs(at(a, m, r, c)));
    scales[c - 1] = big;
  }
  for (int32_t j = 1; j <= k; ++j) {
    int32_t p = j;
    for (int32_t r = j + 1; r <= k; ++r)
      if (std::abs(at(a, m, r, j)) > std::abs(at(a, m, p, j))) p = r;
    pivots[j - 1] = p;
    // Whole rows are exchanged, including the part of L already found, so that pivots describes
    // one consistent permutation.
    if (p != j)
      for (int32_t c = 1; c <= k; ++c) std::swap(at(a, m, j, c), at(a, m, p, c));
    const double piv = at(a, m, j, j);
    // The comparison includes equality, so a column of zeros, with scale 0 and pivot 0, counts as
    // singular.
    if (1.0e-13 * scales[j - 1] >= std::abs(piv)) return 1;
    // Dividing the row, not the column, leaves the pivots in L and gives U its unit diagonal, as
    // LlLuInvert expects.
    for (int32_t c = j + 1; c <= k; ++c) at(a, m, j, c) /= piv;
    for (int32_t r = j + 1; r <= k; ++r) {
      const double l = at(a, m, r, j);
      for (int32_t c = j + 1; c <= k; ++c) at(a, m, r, c) -= l * at(a, m, j, c);
    }
  }
  return 0;
}

// After LlLuFactor, P A = L U with L lower (pivots on its diagonal) and U unit upper, both
// in a. The inverse is U^-1 L^-1 P, each column of the identity solved in turn.
void LlLuInvert(std::span<double> a, int32_t m, int32_t k, std::span<const int32_t> pivots,
                std::span<double> scratch) {
  // The inverse is collected apart from a, because the factors are needed until the last column is
  // solved.
  std::vector<double> inv(static_cast<size_t>(k) * static_cast<size_t>(k));
  for (int32_t e = 1; e <= k; ++e) {
    // Solve A x = unit vector e: first apply P, then L y = P e, then U x = y.
    for (int32_t r = 1; r <= k; ++r) scratch[r - 1] = r == e ? 1.0 : 0.0;
    // The exchanges have to be repeated in the order in which they were made.
    for (int32_t j = 1; j <= k; ++j) std::swap(scratch[j - 1], scratch[pivots[j - 1] - 1]);
    for (int32_t r = 1; r <= k; ++r) {
      double s = scratch[r - 1];
      for (int32_t c = 1; c < r; ++c) s -= at(a, m, r, c) * scratch[c - 1];
      scratch[r - 1] = s / at(a, m, r, r);
    }
    // No division here, since the diagonal of U is 1.
    for (int32_t r = k; r >= 1; --r) {
      double s = scratch[r - 1];
      for (int32_t c = r + 1; c <= k; ++c) s -= at(a, m, r, c) * scratch[c - 1];
      scratch[r - 1] = s;
    }
    for (int32_t r = 1; r <= k; ++r) inv[static_cast<size_t>((e - 1) * k + (r - 1))] = scratch[r - 1];
  }
  for (int32_t c = 1; c <= k; ++c)
    for (int32_t r = 1; r <= k; ++r) at(a, m, r, c) = inv[static_cast<size_t>((c - 1) * k + (r - 1))];
}

// Inverts the typed basis to get the coding. With the first row scaled to sum to 1 and the others
// summing to 0, the inverse has a first column of ones. Typed rows (1, 1) and (1, -1) become (1/2,
// 1/2) and (1, -1), whose inverse has columns (1, 1) and (1/2, -1/2).
LlBasisOutcome LlCodeBasisSpecial(std::span<double> b, int32_t m, int32_t k,
                                  std::span<const double> typed, std::span<double> rowSums) {
  for (int32_t j = 1; j <= k; ++j) {
    double s = 0.0;
    for (int32_t i = 1; i <= k; ++i) {
      at(b, m, j, i) = typed[static_cast<size_t>((j - 1) * k + (i - 1))];
      s += at(b, m, j, i);
    }
    // Kept as typed, before the first row is scaled, and filled for every outcome so that
    // reportBasis can use it.
    rowSums[j - 1] = s;
  }
  if (rowSums[0] == 0.0) return LlBasisOutcome::kFirstRowSumsToZero;
  for (int32_t i = 1; i <= k; ++i) at(b, m, 1, i) /= rowSums[0];
  std::vector<int32_t> piv(static_cast<size_t>(k));
  std::vector<double> work(static_cast<size_t>(k));
  if (LlLuFactor(b, m, k, piv, work) != 0) return LlBasisOutcome::kSingular;
  LlLuInvert(b, m, k, piv, work);
  return LlBasisOutcome::kBuilt;
}

namespace {

std::string_view factorName(host::WorkArea& wa, int32_t f) {
  const LlBlock& bl = llBlock();
  return {wa.bytes(host::Idx4{bl.ixvars + 2 * (f - 1)}), 8};
}

// An empty part marks the place of name, which PSBA appends; the other parts go out as they stand.
void printLine(std::initializer_list<std::string_view> parts, std::string_view name = {}) {
  LlBlock& bl = llBlock();
  host::PSBSET(bl.line, bl.linelen);
  for (auto p : parts) {
    if (p.empty()) host::PSBA(name);
    else host::PSBH(p, static_cast<int32_t>(p.size()));
  }
  host::PSBEND();
  host::PRTSTR(bl.line, bl.linelen);
}

// The checks' findings in the listing. A matrix that cannot serve also goes to the host as
// an error, so that the command is not reported as a success.
void reportBasis(host::WorkArea& wa, int32_t f, int32_t k, LlBasisOutcome outcome,
                 std::span<const double> sums) {
  LlBlock& bl = llBlock();
  const std::string_view name = factorName(wa, f);
  if (outcome == LlBasisOutcome::kFirstRowSumsToZero) {
    host::PRTBLK(1);
    printLine({" First row of special contrast", " matrix for ", "factor ", {}, " sums to zero."},
              name);
    printLine({" The first row must be the", " mean or constant effect."});
    printLine({" The analysis is terminated."});
    host::PRTBLK(1);
    LlReserveLines(5);
  } else if (outcome == LlBasisOutcome::kSingular) {
    host::PRTBLK(1);
    printLine({" The special contrast matrix for ", "factor ", {}, " is SINGULAR."}, name);
    printLine({" The analysis is terminated."});
    host::PRTBLK(1);
    LlReserveLines(4);
  }
  // Rows that do not sum to zero spoil the constant first column, so they are listed, also for a
  // singular matrix. This is only a warning and does not set abort.
  if (outcome != LlBasisOutcome::kFirstRowSumsToZero) {
    bool warned = false;
    for (int32_t j = 2; j <= k; ++j) {
      if (std::abs(sums[j - 1]) <= 1.0e-6) continue;
      if (!warned) {
        host::PRTBLK(1);
        printLine({" *** WARNING *** Possible ", "error in special contrasts for ", "factor ", {}},
                  name);
        host::PRTBLK(1);
        LlReserveLines(3);
        warned = true;
      }
      host::PSBSET(bl.line, bl.linelen);
      host::PSBT(18);
      host::PSBH(" Row ", 5);
      host::PSBI(j);
      host::PSBH(" sums to ", 9);
      // The start of the number is noted before PSBX adds the 15 blanks that ENCDCC then writes
      // over.
      const int32_t col = bl.linelen + 1;
      host::PSBX(15);
      host::ENCDCC(sums[j - 1], bl.line, col, 15, 7, 0.0);
      host::PSBEND();
      host::PRTSTR(bl.line, bl.linelen);
      LlReserveLines(1);
    }
    if (warned) LlSeparatorLine();
  }
  if (outcome != LlBasisOutcome::kBuilt) {
    host::ERROR(12726, 1, 3);
    bl.abort = true;
  }
}

}  // namespace

// Gives each factor an m by m block in the pool, m being the largest level count, and fills its
// upper left k by k part. Stops at the first factor that sets abort, so the blocks after it are
// not built.
void LlBuildCodings(host::WorkArea& wa) {
  LlBlock& bl = llBlock();
  const int32_t m = std::max(bl.maxlev, 1);
  const auto mm = static_cast<size_t>(m) * static_cast<size_t>(m);
  for (int32_t f = 1; f <= bl.nterm; ++f) {
    host::ATNJMP(wa);
    const int32_t k = bl.nlev[f - 1];
    std::span<double> block = wa.f64s(host::Idx8{bl.ixcon + static_cast<int32_t>((f - 1) * mm)},
                                      static_cast<int32_t>(mm));
    const int32_t type = bl.ctype[f - 1];
    const int32_t parm = bl.cparm[f - 1];
    // Called only for the contrasts with typed values, where cparm is a pool index; for the others
    // it may be zero or negative.
    auto typed = [&](int32_t n) {
      return std::span<const double>(wa.f64s(host::Idx8{parm}, n));
    };
    // A single level has just the constant. A basis matrix is let through so that its row sum is
    // still checked.
    if (k <= 1 && type != kLlBasisSpecial) {
      block[0] = 1.0;
      continue;
    }
    switch (type) {
      case kLlSpecial: LlCodeSpecial(block, m, k, typed(k * k)); break;
      case kLlPolynomial:
        if (!LlCodePolynomial(block, m, k, typed(k))) {
          // The parser refuses such metrics; this keeps NaN out of the fit should one come.
          host::ERROR(12725, 1, 3);
          bl.abort = true;
        }
        break;
      case kLlDifference: LlCodeDifference(block, m, k); break;
      case kLlHelmert: LlCodeHelmert(block, m, k); break;
      case kLlSimple: LlCodeSimple(block, m, k); break;
      case kLlRepeated: LlCodeRepeated(block, m, k); break;
      case kLlBasisSpecial: {
        std::vector<double> sums(static_cast<size_t>(k));
        const auto outcome = LlCodeBasisSpecial(block, m, k, typed(k * k), sums);
        reportBasis(wa, f, k, outcome, sums);
        break;
      }
      default: LlCodeDeviation(block, m, k); break;
    }
    if (bl.abort) return;
    // A negative parameter comes from DEVIATION(n) or SIMPLE(n). With three levels and n = 2, the
    // deviation column (1, 0, -1) becomes (1, -1, 0).
    if (parm < 0) LlMoveReferenceRow(block, m, k, -parm);
  }
}

}  // namespace loglinear
