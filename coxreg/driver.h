// The analysis of one COXREG command after parsing and the category pre-pass: the design
// columns, the label widths, the command's fitting arrays, and per split group the data pass,
// the fit of all blocks, the baseline functions and the post-estimation output.
#pragma once

#include <cstdint>

namespace host {
class WorkArea;
}

namespace cox {

// Runs the analysis; `grpcases` holds the usable cases of each of the ngroup split groups
// found by the pre-pass.
void CxAnalysisDriver(host::WorkArea& wa, const int32_t* grpcases);

// Sets trmwid0 (widest whole-term label) and trmwid (widest design-column label).
void CxWidestLabels(host::WorkArea& wa, const int32_t* trm);

}  // namespace cox
