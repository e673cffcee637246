// The casewise statistics of one case at a fitted model: the nine values that CASEWISE lists
// and SAVE stores, and the one-step DfBeta of each coefficient.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace lgr {

// The statistics array holds nine doubles, at the positions of the keyword codes of CASEWISE
// and SAVE (kStatPred .. kStatLresid of lr_blocks.h).
inline constexpr int32_t kCaseStatCount = 9;

// The nine statistics of a case over the k estimable parameters: x its row, b the estimates,
// cov (k x k, column-major) their covariance; code +1 a selected case, -1 an unselected one;
// perfectFit when the fit ended on a perfect fit. stats(1..9) come in holding sysmis and keep
// it where a value cannot be computed.
void LrCaseStatisticsCore(int32_t k, const double* x, double y, bool ymissing, const double* b,
                          const double* cov, int32_t code, bool perfectFit, double* stats);

// The one-step DfBeta values of the k estimable parameters into out(1..k): cov x times
// RESID / (1 - LEVER); all sysmis when the case has none.
void LrDfbetaValues(int32_t k, const double* cov, const double* x, const double* stats,
                    bool perfectFit, double* out);

// LrCaseStatisticsCore at the final model `model`: the row is over its estimable parameters,
// and its estimates and covariance matrix have been restricted to them. Status 7 when the
// model number is not in use.
void LrCaseStatistics(int32_t model, double y, const double* row, bool ymissing, int32_t code,
                      double* stats, host::WorkArea& wa, int32_t& status);

// The DfBeta of every parameter of `model` into dfbeta(1..nparms): LrDfbetaValues over the
// estimable ones, spread back with sysmis at the redundant ones. Status 7 as above.
void LrCaseDfbeta(int32_t model, const double* row, const double* stats, double* dfbeta,
                  host::WorkArea& wa, int32_t& status);

}  // namespace lgr
