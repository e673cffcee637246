// The casewise pass: after every split group was estimated, one writing pass over the active
// file scores each case with its group's final model, stores the SAVE values and lists the
// cases CASEWISE asks for.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace lgr {

// Statuses 1 (a block fell short), 7, 8, 10, 18, 19 (naming the new variables), 3.
void LrCasewisePass(host::WorkArea& wa, int32_t& status);

// The largest parameter count among the final models (at least 1).
int32_t LrMaxFinalParameters(host::WorkArea& wa);
// New values per case: nstat statistics, ndfbeta DfBeta variables, their total.
void LrCountSavedValues(int32_t& nstat, int32_t& ndfbeta, int32_t& total, host::WorkArea& wa);

}  // namespace lgr
