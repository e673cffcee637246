// HILOGLINEAR's printed reports: the fitted model, the per-DESIGN analysis with backward
// elimination, the saturated-model tests and estimates, and the residual plots.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "hiloglinear/fit/hl_analysis.h"
#include "hiloglinear/fit/hl_ipf.h"
#include "host/linebuffer.h"
#include "host/workarea.h"

namespace hiloglinear {

// The outcome of one fit as the report shows it.
struct HlFitReport {
  HlChiPair chi;
  int32_t df = 0;
  int32_t iter = 0;  // 0: the final model of a backward elimination
  double maxdiff = 0.0;
  bool converged = true;
  int32_t nzero = 0;
  bool deltanote = false;
};

// Observed counts, fitted counts and cell weights of the current group (fitx, obsx, cwx).
std::span<double> HlObserved(host::WorkArea& wa);
std::span<double> HlFitted(host::WorkArea& wa);
std::span<double> HlCellWeights(host::WorkArea& wa);
std::span<int32_t> HlClasses(host::WorkArea& wa);
// The current group's table and fit criteria, for the fitting routines.
HlFitContext HlGroupFitContext(host::WorkArea& wa);

// Appends text to the line being composed.
inline void HlPut(std::string_view text) { host::PSBH(text, int32_t(text.size())); }

void HlPrintFittedModel(host::WorkArea& wa, std::span<const int32_t> classes, int32_t nclass,
                        HlFitReport r);
void HlAnalyzeDesign(host::WorkArea& wa);
void HlSaturatedTests(host::WorkArea& wa);
// Residual plots of n cells.
void HlResidualPlots(host::WorkArea& wa, std::span<const double> observed,
                     std::span<const double> fitted);

}  // namespace hiloglinear
