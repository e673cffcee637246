// Residual and normal plots of one design: the charts for the host and the character plots
// the listing gets when the host asks for them.
#include "loglinear/report/ll_plots.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/blocks.h"
#include "host/charplot.h"
#include "host/errors.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_listing.h"
#include "loglinear/shared/ll_charplot.h"
#include "loglinear/shared/ll_residualplots.h"

namespace loglinear {

namespace {

// Draws the plots that the block's plotres and plotnorm flags ask for, on a residual range taken
// once over all adjusted residuals. The scatter plots and the normal plots share one pair of
// character-plot records in a single work block, used in that order and given back at the end. The
// normal step works on copies, from which it may drop cells, so the caller's arrays stay as they
// were.
constexpr double kZeroExpected = 1.0e-6;

using llshared::LlPlotRange;

// LOGLINEAR's charts and names on its plots.
const llshared::LlPlotProcedure kPlots{
    .procedure = 16,
    .detrendedTitle = 61301, .normalTitle = 61302, .residualAxis = 61303,
    .normalAxis = 61304, .deviationAxis = 61305, .pointsLegend = 61306, .lineLegend = 61307,
    .residualsTitle = 61308, .residualsFile = 61309, .residualsAxes = {61310, 61311, 61312},
    .residualsShow = 0,
    .residual = "Adjusted Residual",
    .halfNormalTitle = "Half-normal Q-Q Plot ",
    .shortResidual = "Adjusted Residual",
    .observedTitle = "Observed counts VS Adjusted residuals",
    .expectedTitle = "Expected counts VS Adjusted residuals",
    .widenFlatRange = true};

llshared::LlPageContext pageContext() { return {llBlock().newpage, [] { LlBanner(); }}; }

}  // namespace

int32_t LlDropZeroCells(std::span<const double> source, std::span<double> destination,
                        std::span<double> expected) {
  int32_t m = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    // Written as a negation so that an expected count that is not a number is dropped too.
    if (!(expected[i] > kZeroExpected)) continue;
    // Both values are read before either is stored, and m never passes i, so packing in place
    // cannot overwrite a cell still to be read. Expected counts 5, 0, 3 leave m = 2, with the
    // third cell moved to the second place.
    const double s = source[i], e = expected[i];
    destination[static_cast<size_t>(m)] = s;
    expected[static_cast<size_t>(m)] = e;
    ++m;
  }
  return m;
}

void LlResidualPlots(host::WorkArea& wa, std::span<const double> adjres,
                     std::span<const double> expected, std::span<const double> observed) {
  LlBlock& b = llBlock();
  const auto n = adjres.size();
  if (n == 0) return;
  const int32_t rows = llshared::LlPlotRows(host::CMNGLB.pagelength);
  const bool tooShort = rows < llshared::kLlPlotMinRows;
  const int32_t cells = llshared::LlCharPlotCells(rows);
  int32_t block = 0;
  // Room for two records of 4-byte cells, hence the 8 * cells bytes split below.
  if (!LlTake(block, 4, 4, 2 * static_cast<int64_t>(cells))) {
    host::ERROR(12745, 2, 2);
    return;
  }
  const auto both = llshared::LlPlotRecordPair(
      {wa.bytes(host::Idx4{block}), 8 * static_cast<size_t>(cells)});
  const std::span<char> rec1 = both[0].record, rec2 = both[1].record;
  LlReserveLines(0);
  const auto page = pageContext();

  LlPlotRange res;
  for (const double r : adjres) res.add(r);
  bool charplot = b.plotres && llshared::LlResidualScatterPlots(wa, kPlots, both, rows, b.width,
                                                                 page, res, observed, expected,
                                                                 adjres);
  if (b.plotnorm) {
    std::vector<double> r(adjres.begin(), adjres.end()), e(expected.begin(), expected.end());
    // This precedes the removal of non-finite values because r and e must still match index by
    // index.
    if (b.cweight) r.resize(static_cast<size_t>(LlDropZeroCells(r, r, e)));
    // Values that are not numbers have no rank.
    std::erase_if(r, [](double v) { return !std::isfinite(v); });
    double mean = 0.0, sd = 0.0;
    llshared::LlMeanAndSd(r, mean, sd);
    std::vector<double> scores(r.size());
    llshared::LlNormalPlot(wa, kPlots, r, res, mean, sd, scores, rec1, 1, true, rows);
    host::QXYLOR(host::CMNXY.chart, charplot, wa);
    size_t plots = 2;
    // Equal residuals (to rounding) leave nothing to detrend by.
    if (!(sd > 1.0e-7 * std::max(1.0, std::abs(mean)))) {
      plots = 1;
      host::ERROR(12743, 1, 2);
    } else {
      llshared::LlNormalPlot(wa, kPlots, r, res, mean, sd, scores, rec2, 3, false, rows);
      if (!charplot) host::QXYLOR(host::CMNXY.chart, charplot, wa);
    }
    if (charplot && !tooShort)
      llshared::LlPrintCharPlots(std::span(both).first(plots), b.width, page);
  }
  if (charplot && tooShort) host::ERROR(12744, 2, 2);
  // Each path past the successful LlTake ends here; an added early return would have to give the
  // block back as well.
  LlGive(block);
}

}  // namespace loglinear
