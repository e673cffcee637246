// The checks that complete a parsed LOGISTIC REGRESSION command, and the contrast matrices.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace lgr {

// Completes and checks what the parser recorded; messages through ERROR.
void LrCheckCommand(host::WorkArea& wa);
// Makes every variable named on CONTRAST categorical and turns each SPECIAL value list into a
// host-memory matrix of k-1 rows of k values (by columns). status 1: host memory exhausted.
void LrCheckContrasts(host::WorkArea& wa, int32_t& status);
// Whether the k-1 rows of k values (leading dimension k-1) can code k categories.
// status 0 yes, 13 rejected.
void LrCheckSpecialContrast(int32_t k, const double* rows, int32_t& status);
// Removes the dependent variable from every term and from the categorical list, and makes
// string covariates categorical.
void LrCheckCategorical(host::WorkArea& wa);
// Whether every one-variable term of the block's list is among the covariates' terms.
bool LrTermsAmongCovariates(host::WorkArea& wa, int32_t blockList, int32_t blockCount,
                            int32_t covariateList, int32_t covariateCount);
// Whether some term of some parsed block holds the variable.
bool LrVariableInModel(host::WorkArea& wa, int32_t variable);
// The k x (k-1) contrast matrix (by columns, leading dimension k) of a contrast code.
// values: the k metric values of POLYNOMIAL (nullptr: 1..k), or the k-1 rows of k values of
// SPECIAL (leading dimension k-1). status 0; 2 reference outside 1..k (codes 1, 3, 7);
// 3 SPECIAL rejected; 1 unknown code. Nothing is built when k-1 <= 0.
void LrContrastMatrix(int32_t code, int32_t reference, int32_t k, int32_t km1, double* matrix,
                      const double* values, int32_t& status);
// Gives back the host-memory matrices the SPECIAL checks made (safe to call more than once).
void LrReleaseSpecialMatrices(host::WorkArea& wa);

}  // namespace lgr
