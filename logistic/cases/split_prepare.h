// The per-split preparation: the group's cases loaded and counted, its checks run in order,
// its design laid out and accumulated, and the start model's log likelihood; and the release
// of the group's blocks after its estimation.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace lgr {

// Prepares split group `split` (the case pass standing at its start). Status -1 when the group
// has no selected case, else 0 or the positive status of the step that failed.
void LrPrepareSplit(int32_t split, host::WorkArea& wa, int32_t& status);
// Load, counts, checks and design buffers of the group.
void LrPrepareSplitData(int32_t split, host::WorkArea& wa, int32_t& status);
// The group's checks in their order; ncol := its design columns after them.
void LrCheckSplitModel(int32_t split, int32_t* termrole, int32_t* ninter, int32_t valueTables,
                       int32_t ncases, int32_t nselected, int32_t& ncol, host::WorkArea& wa,
                       int32_t& status);
// The log likelihood of the start model (a constant, or nothing) and the total weight of the
// usable cases.
void LrInitialLikelihood(host::WorkArea& wa, bool constant, double& loglik, double& totalweight,
                         int32_t& status);
// The weighted design sums of the usable cases into the four xwork blocks.
void LrAccumulateDesign(host::WorkArea& wa, int32_t ncol, double* row, double* means,
                        double* scratch, double* cross, double& totalweight, double* square,
                        int32_t& status);
// Gives back the group's blocks.
void LrReleaseSplit(host::WorkArea& wa);
void LrReleaseSplitArrays(host::WorkArea& wa);

}  // namespace lgr
