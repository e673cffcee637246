// Dense kernels of the Newton-Raphson fit on blocks of cells: the cross products of the
// centred design columns, and the quadratic forms d'Cd of each cell's centred design row.
// Each sum is taken in an order fixed by the sizes alone, so a fit gives the same numbers
// on every run.
#pragma once

#include <cstdint>
#include <span>

namespace loglinear {

// Adds G'G to the packed lower triangle `packed` (element (k, l), l <= k, 1-based, at
// k(k - 1)/2 + l - 1). G has len rows and ncol columns; column k (0-based) starts at
// g + k * ld.
void LlAddCrossProducts(const double* g, int32_t ld, int32_t len, int32_t ncol,
                        std::span<double> packed);

// h[r] = d_r' C d_r for the len rows d_r of G (laid out as above), C the symmetric matrix
// whose lower triangle `packed` holds.
void LlRowQuadraticForms(const double* g, int32_t ld, int32_t len, int32_t ncol,
                         std::span<const double> packed, double* h);

}  // namespace loglinear
