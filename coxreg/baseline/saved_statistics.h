// Saved case statistics of SAVE: per stored case one record of the save scratch file, the
// case number followed by the requested values in request order.
#pragma once

#include <cstdint>
#include <vector>

#include "host/workarea.h"

namespace cox {

inline constexpr int32_t kMsgSaveNoRoom = 18902;         // the work arrays of the save
inline constexpr int32_t kMsgSaveVariantNoRoom = 18920;  // the work arrays of a store variant

// The value at t of the step function of n time points (ascending) and their values: the
// value of the last time point not after t, 0 before the first.
double CxStepValue(double t, int32_t n, const double* times, const double* values);

// What every variant's writer needs.
struct SaveSetup {
  const double* beta = nullptr;
  int32_t m = 0;                   // model columns
  const int32_t* collist = nullptr;  // their numbers, increasing
  const double* vm = nullptr;        // their covariance, packed order m (DFBETA only)
  double* record = nullptr;          // svnvar + 1 doubles
  int32_t svnvar = 0;
};

// The writers, one for the memory and scratch-file stores (the same cases in the same order)
// and one for the time-dependent store, which saves DFBETA only.
void CxSaveValuesFixed(host::WorkArea& wa, const SaveSetup& setup);
void CxSaveValuesTimeDependent(host::WorkArea& wa, const SaveSetup& setup);

// Places the m model-column values into a request's block (design column c at position
// c - nhidcol; columns of hidden terms have no place).
void placeModelValues(double* block, const std::vector<double>& values, int32_t m,
                      const int32_t* collist, int32_t nhidcol, int32_t ncovar);

}  // namespace cox
