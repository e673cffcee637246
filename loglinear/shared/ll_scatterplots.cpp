// PLOT RESID: the observed and the expected counts against the residuals, as one chart and
// as two character plots.
#include <array>
#include <string_view>

#include "host/blocks.h"
#include "host/charplot.h"
#include "loglinear/shared/ll_charplot.h"
#include "loglinear/shared/ll_residualplots.h"

namespace llshared {

// Finds the ranges of both counts, sends all three variables to one chart, then fills two
// character plots that share the residual axis. The chart is made whatever the page length; the
// character plots get points only when there are enough rows, and are printed only if the host
// also wants them.
bool LlResidualScatterPlots(host::WorkArea& wa, const LlPlotProcedure& p,
                            const std::array<LlPlotRecord, 2>& records, int32_t rows,
                            int32_t width, const LlPageContext& page,
                            const LlPlotRange& residual, std::span<const double> observed,
                            std::span<const double> expected, std::span<const double> residuals) {
  LlPlotRange obs, exp;
  for (size_t i = 0; i < residuals.size(); ++i) {
    obs.add(observed[i]);
    exp.add(expected[i]);
  }
  const std::string_view yTitle = rows < 21 ? p.shortResidual : p.residual;
  const std::span<char> rec1 = records[0].record, rec2 = records[1].record;
  // The status is not looked at here: a record that could not be set up takes no points and is
  // passed over in printing.
  LlCharPlotSetUp(rec1, obs.lo, obs.hi, residual.lo, residual.hi, kLlPlotColumns, rows,
                  "Observed Count", yTitle, p.observedTitle);
  LlResidualChart(wa, p, obs, exp, residual, observed, expected, residuals);
  bool charplot = false;
  host::QXYLOR(host::CMNXY.chart, charplot, wa);
  // A page of 30 lines gives 16 rows, one too few, so neither plot gets points or is printed. The
  // return value still reports the host's wish.
  if (rows >= kLlPlotMinRows) {
    LlCharPlotPoints(rec1, observed, residuals);
    LlCharPlotSetUp(rec2, exp.lo, exp.hi, residual.lo, residual.hi, kLlPlotColumns, rows,
                    "Expected Count", yTitle, p.expectedTitle);
    LlCharPlotPoints(rec2, expected, residuals);
    if (charplot) LlPrintCharPlots(records, width, page);
  }
  return charplot;
}

}  // namespace llshared
