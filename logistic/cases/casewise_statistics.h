// The casewise statistics of one case at a fitted model: the nine values that CASEWISE lists
// and SAVE stores, and the one-step DfBeta of each coefficient.
#pragma once

#include <cstdint>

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

}  // namespace lgr
