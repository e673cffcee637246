// Residual plots of one DESIGN: observed and expected counts against the standardized
// residuals (PLOT RESID), normal and detrended normal plots of those residuals (PLOT
// NORMPROB). They are LOGLINEAR's plots of its adjusted residuals, drawn by the same shared
// routines: one chart of the residuals and a chart per normal plot for the host, and, when
// the host asks for character plots, the character plots two at a time in the listing.
#include <algorithm>
#include <cmath>

#include "host/blocks.h"
#include "host/charplot.h"
#include "host/errors.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/pool.h"
#include "hiloglinear/command/hl_block.h"
#include "hiloglinear/report/hl_listing.h"
#include "hiloglinear/report/hl_report.h"
#include "loglinear/shared/ll_charplot.h"
#include "loglinear/shared/ll_residualplots.h"

namespace hiloglinear {

namespace {

constexpr int32_t kNoRoom = 13858;
constexpr int32_t kPageTooShort = 13869;

// HILOGLINEAR's charts and names on its plots.
const llshared::LlPlotProcedure kPlots{
    .procedure = 14,
    .detrendedTitle = 60901, .normalTitle = 60902, .residualAxis = 60903,
    .normalAxis = 60904, .deviationAxis = 60905, .pointsLegend = 60906, .lineLegend = 60911,
    .residualsTitle = 60907, .residualsFile = 60908, .residualsAxes = {60909, 60910, 60906},
    .residualsShow = 1,
    .residual = "Standardized Residual",
    .halfNormalTitle = "Half-Normal Q-Q Plot ",
    .shortResidual = "Standardized Resid",
    .observedTitle = "Observed counts VS Standardized residuals",
    .expectedTitle = "Expected counts VS Standardized residuals",
    .widenFlatRange = false};

// A work-area block of count elements of unit bytes, given back when it goes out of scope.
class PlotBlock {
 public:
  PlotBlock(host::WorkArea& wa, int32_t unit, int64_t count)
      : wa_(wa), unit_(unit), count_(int32_t(std::max<int64_t>(count, 1))) {
    if (count > kHlMaxSize / unit || host::QNOMEM(wa, index_, unit, unit, count_)) index_ = 0;
  }
  ~PlotBlock() {
    if (index_ != 0) host::FREMEM(index_, unit_, unit_, count_, wa_);
  }
  PlotBlock(const PlotBlock&) = delete;
  PlotBlock& operator=(const PlotBlock&) = delete;
  bool taken() const { return index_ != 0; }
  std::span<char> bytes() const {
    return {wa_.bytes(host::Idx4{index_}), size_t(count_) * size_t(unit_)};
  }
  std::span<double> doubles(size_t n) const { return {&wa_.f64(host::Idx8{index_}), n}; }

 private:
  host::WorkArea& wa_;
  int32_t unit_, count_;
  int32_t index_ = 0;
};

// The standardized residual of a cell: (observed - fitted) / sqrt(fitted); 0 for a cell
// fitted as 0.
double standardized(double observed, double fitted) {
  return fitted > 0.0 ? (observed - fitted) / std::sqrt(fitted) : 0.0;
}

}  // namespace

void HlResidualPlots(host::WorkArea& wa, std::span<const double> observed,
                     std::span<const double> fitted) {
  HlBlock& b = hlBlock();
  const size_t n = observed.size();
  if (n == 0) return;
  const int32_t rows = llshared::LlPlotRows(host::CMNGLB.pagelength);
  const bool tooShort = rows < llshared::kLlPlotMinRows;
  const int32_t cells = llshared::LlCharPlotCells(rows);
  const PlotBlock records(wa, 4, 2 * int64_t{cells});
  const PlotBlock residualBlock(wa, 8, int64_t(n));
  if (!records.taken() || !residualBlock.taken()) return host::ERROR(kNoRoom, 2, 2);

  const std::span<double> resid = residualBlock.doubles(n);
  llshared::LlPlotRange res;
  for (size_t i = 0; i < n; ++i) {
    resid[i] = standardized(observed[i], fitted[i]);
    res.add(resid[i]);
  }
  double mean = 0.0, sd = 0.0;
  llshared::LlMeanAndSd(resid, mean, sd);
  // Equal residuals leave nothing to plot (nor a deviation to detrend by).
  if (host::QMNMXC(res.lo, res.hi, 1.0e-8) || !(sd > 0.0)) {
    host::PUTSTR("The standardized residuals are constant.", 40);
    host::PUTSTR("Therefore all residual plots are skipped.", 41);
    return;
  }
  if (!b.bannered) HlReserveLines(0);
  const auto both = llshared::LlPlotRecordPair(records.bytes());
  const std::span<char> rec1 = both[0].record, rec2 = both[1].record;
  const auto page = HlPageContext();
  bool charplot = b.plresid && llshared::LlResidualScatterPlots(wa, kPlots, both, rows, b.width,
                                                                  page, res, observed, fitted,
                                                                  resid);
  if (b.plnorm) {
    const PlotBlock scoreBlock(wa, 8, int64_t(n));
    if (!scoreBlock.taken()) return host::ERROR(kNoRoom, 2, 2);
    const std::span<double> scores = scoreBlock.doubles(n);
    llshared::LlNormalPlot(wa, kPlots, resid, res, mean, sd, scores, rec1, 1, true, rows);
    host::QXYLOR(host::CMNXY.chart, charplot, wa);
    llshared::LlNormalPlot(wa, kPlots, resid, res, mean, sd, scores, rec2, 3, false, rows);
    if (!charplot) host::QXYLOR(host::CMNXY.chart, charplot, wa);
    if (charplot && !tooShort) llshared::LlPrintCharPlots(both, b.width, page);
  }
  if (charplot && tooShort) host::ERROR(kPageTooShort, 2, 2);
}

}  // namespace hiloglinear
