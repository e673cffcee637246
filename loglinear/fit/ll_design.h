// The design matrix of one DESIGN: a row per cell (table order), a column per parameter,
// each column a product over the factors of one column of each factor's coding matrix
// (column 1, the constant, for the factors outside the effect), times a cell covariate for
// covariate terms.
#pragma once

#include <cstdint>
#include <span>

#include "host/workarea.h"

namespace loglinear {

// What a design row is built from, as the DESIGN parser and the factor set-up leave it.
struct LlDesignShape {
  int32_t nfac = 0, ncell = 0, ncov = 0, maxlev = 1;
  std::span<const int32_t> nlev;     // per factor
  std::span<const int32_t> parts;    // effect-part rows of `stride` entries: per factor the
                                     // selection v (0 absent), then the covariate code
  int32_t stride = 1;
  int32_t nparts = 0;
  std::span<const int32_t> first;    // selection v of factor f at (v - 1) * 10 + (f - 1):
  std::span<const int32_t> count;    //   first contrast column less one, number of columns
  std::span<const double> codings;   // per factor a maxlev x maxlev block, column-major
  std::span<const double> covariates;  // covariate r (1-based) of cell i at (r - 1) * ncell + i - 1
};

// Row of cell (1-based) into row; returns the number of values written.
int32_t LlDesignRow(const LlDesignShape& d, int32_t cell, std::span<double> row);

// The design of the data block: codings, the correspondence table, the design matrix at
// ixdm (leading dimension veclen) and, with PRINT=DESIGN, its listing. Sets abort on failure.
void LlSetUpDesign(host::WorkArea& wa);

}  // namespace loglinear
