// Coding matrices of the factors: a k x k matrix per factor whose rows are the levels, whose
// column 1 is the constant and whose columns 2..k carry the factor's contrasts. The design
// columns of an effect are products of these columns over its factors.
//
// A block is stored by columns with leading dimension m (the largest level count): element
// (level r, column c), both 1-based, is block[(c - 1) * m + (r - 1)]. Only the leading k x k
// part is written.
#pragma once

#include <cstdint>
#include <span>

#include "host/workarea.h"

namespace loglinear {

void LlCodeDeviation(std::span<double> block, int32_t m, int32_t k);
void LlCodeDifference(std::span<double> block, int32_t m, int32_t k);
void LlCodeHelmert(std::span<double> block, int32_t m, int32_t k);
void LlCodeSimple(std::span<double> block, int32_t m, int32_t k);
// Column 1 holds ones like every other kind, so that the effects without this factor keep
// their own scale; the contrasts (columns 2..k) are the repeated-difference coding.
void LlCodeRepeated(std::span<double> block, int32_t m, int32_t k);
// typed: the k x k values as written, row j column i at (j - 1) * k + (i - 1); typed row c
// becomes column c, and column 1 is ones whatever the first row held.
void LlCodeSpecial(std::span<double> block, int32_t m, int32_t k, std::span<const double> typed);
// Orthonormal polynomials in the metric t(1..k). False (block undefined) when the metric
// cannot carry k - 1 polynomials: fewer than k distinct values.
bool LlCodePolynomial(std::span<double> block, int32_t m, int32_t k, std::span<const double> t);
// Level n takes the coding of the last level; the other levels keep their order.
void LlMoveReferenceRow(std::span<double> block, int32_t m, int32_t k, int32_t n);

// LU factorisation with row pivoting, in place. pivots(k) receives the pivot rows, scales(k)
// the largest absolute value of each column of the matrix handed in. Status 0, or 1 when
// singular (a pivot not above 1e-13 times its column's largest value).
int32_t LlLuFactor(std::span<double> a, int32_t m, int32_t k, std::span<int32_t> pivots,
                   std::span<double> scales);
// The inverse of the matrix factorised by LlLuFactor, in place; scratch holds k values.
void LlLuInvert(std::span<double> a, int32_t m, int32_t k, std::span<const int32_t> pivots,
                std::span<double> scratch);

// What the checks of a BASIS SPECIAL matrix found.
enum class LlBasisOutcome { kBuilt, kFirstRowSumsToZero, kSingular };
// The typed matrix is a contrast matrix (rows are contrasts over the levels, row 1 the mean
// row); its inverse is the coding. rowSums(k) receives the sums of the typed rows.
LlBasisOutcome LlCodeBasisSpecial(std::span<double> block, int32_t m, int32_t k,
                                  std::span<const double> typed, std::span<double> rowSums);

// Builds every factor's coding matrix into the block at ixcon, from ctype/cparm/nlev of the
// data block, and prints what the BASIS SPECIAL checks find. Sets abort on failure.
void LlBuildCodings(host::WorkArea& wa);

}  // namespace loglinear
