// One DESIGN from its design matrix to its printed results.
#pragma once

#include "host/workarea.h"

namespace loglinear {

// Repacks the design matrix for the fit, takes the fit's blocks, fits, computes the
// chi-squares and residuals, prints the reports, takes DELTA out of the counts again and gives
// every block back. Sets abort when a block cannot be had (message 12714).
void LlFitDesign(host::WorkArea& wa);

}  // namespace loglinear
