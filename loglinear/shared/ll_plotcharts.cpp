// The high-resolution charts of the residual plots: observed, expected and residual of every
// cell in one chart, and the normal and detrended normal charts.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "host/blocks.h"
#include "host/charts.h"
#include "host/editing.h"
#include "host/texts.h"
#include "loglinear/shared/ll_residualplots.h"

namespace llshared {

namespace {

// A text of the store, in the given buffer; its length.
int32_t text(int32_t number, std::span<char> buffer) {
  // Both the blanking and the zero length come before GETTXT, so nothing of the text a caller last
  // put into the same buffer is left behind the new one.
  int32_t length = 0;
  host::CHBLKC(buffer, 1, static_cast<int32_t>(buffer.size()));
  host::GETTXT(number, buffer, 85, length);
  return length;
}

// The case-weight footnote and, for a weighted file, the weight variable's text.
void weightTexts(host::WorkArea& wa, int32_t chart, bool always) {
  // The one line buffer serves the footnote first and the weight variable's text second, which is
  // why it is blanked again in between.
  std::array<char, host::kPrlWidth> line{};
  int32_t length = 0;
  host::CHBLKC(line, 1, host::kPrlWidth);
  host::XYWGTV(wa, 85, line, 1, length, true);
  if (length >= 1) host::XYTITL(chart, std::string_view(line.data(), line.size()), length, 350);
  if (host::CMNGLB.wgtvar != 0) {
    host::CHBLKC(line, 1, host::kPrlWidth);
    host::XYVTTL(host::CMNGLB.wgtvar, 85, line, length, wa);
    // The second argument depends on the chart: 2 for the normal charts, which pass always as
    // true, and 1 for the residual chart.
    host::XY2STR(chart, always ? 2 : 1, std::string_view(line.data(), line.size()), length,
                 host::kChartWeightText);
  } else if (always) {
    // Without a weight variable a normal chart still makes this call, with length 0, so what the
    // footnote left in line does not count. The residual chart makes no such call.
    host::XY2STR(chart, 3, std::string_view(line.data(), line.size()), 0,
                 host::kChartWeightText);
  }
}

// cases is the number of points sent, not the number of cells, so this comes after the last
// XYVECT. The chart is ended before XYOKHI is asked about it, and a negative answer leaves out
// XYPROM.
void finish(host::WorkArea& wa, int32_t chart, int32_t cases, int32_t show) {
  host::XYSCIB(chart, 20, cases, wa);
  host::XYENDC(chart, wa);
  if (host::XYOKHI(chart, wa) >= 0) host::XYPROM(chart, show, 0, wa);
}

}  // namespace

// Infinities and NaN are passed over: 2, infinity and 5 give 2 to 5. Narrowing to float can put a
// limit slightly inside the value it came from: 0.7 becomes about 0.69999999.
void LlPlotRange::add(double v) {
  if (!std::isfinite(v)) return;
  lo = std::min(lo, double(float(v)));
  hi = std::max(hi, double(float(v)));
}

void LlResidualChart(host::WorkArea& wa, const LlPlotProcedure& p, const LlPlotRange& obs,
                     const LlPlotRange& exp, const LlPlotRange& res,
                     std::span<const double> observed, std::span<const double> expected,
                     std::span<const double> residuals) {
  std::array<char, host::kPrlWidth> line{};
  // The view only points at line, so it shows whatever text() wrote last. That also makes the
  // order in which a call's arguments are evaluated harmless.
  const std::string_view view(line.data(), line.size());
  int32_t chart = 0;
  host::XYICIB(wa);
  host::XYIDN2(chart, p.procedure, 1, host::kChartThreeVariable, wa);
  host::XYSPHD(chart);
  host::XYSINS(chart, 3, host::kChartStyle);
  host::XYTITL(chart, view, text(p.residualsTitle, line), host::kChartTitle1);
  host::XYFLOM(chart, view, text(p.residualsFile, line), wa);
  for (int32_t k = 1; k <= 3; ++k)
    host::XY222S(chart, 1, k, view, text(p.residualsAxes[k - 1], line), host::kChartAxisLabel);
  // The residuals set the number of cells; observed and expected are read at the same indexes and
  // must be at least as long.
  const auto n = static_cast<int32_t>(residuals.size());
  host::XYNCAS(chart, n, wa);
  host::XYNSER(chart, 1, wa);
  host::XYSINA(chart, 3, {1, 2, 3}, host::kChartComponents);
  host::XYSRTY(chart, 1, 0, 0, 0);
  // The six limits go in as low and high pairs, 6 marking a low end and 7 a high end, each under
  // its own number from -3 down to -8.
  host::XYCONS(chart, 0, -3, 6, obs.lo, host::kChartXAxis);
  host::XYCONS(chart, 0, -4, 7, obs.hi, host::kChartXAxis);
  host::XYCONS(chart, 0, -5, 6, exp.lo, host::kChartYAxis);
  host::XYCONS(chart, 0, -6, 7, exp.hi, host::kChartYAxis);
  host::XYCONS(chart, 0, -7, 6, res.lo, host::kChartThirdAxis);
  host::XYCONS(chart, 0, -8, 7, res.hi, host::kChartThirdAxis);
  weightTexts(wa, chart, false);
  int32_t sent = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double v[3] = {observed[i], expected[i], residuals[i]};
    // One value that is not finite drops the whole cell. Because sent grows only for cells that
    // pass, the numbers have no gaps: if the second of three cells is dropped, the others go out
    // as 1 and 2.
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) continue;
    host::XYVECT(chart, ++sent, 1, 3, v, host::kChartPoint);
  }
  finish(wa, chart, sent, p.residualsShow);
}

void LlNormalChart(host::WorkArea& wa, const LlPlotProcedure& p, int32_t style,
                   const LlPlotRange& x, const LlPlotRange& y, double mean, double sd,
                   std::span<const double> residuals, std::span<const double> scores) {
  std::array<char, host::kPrlWidth> line{};
  const std::string_view view(line.data(), line.size());
  const bool normal = style == 3;
  int32_t chart = 0;
  host::XYICIB(wa);
  host::XYIDN2(chart, p.procedure, 1, host::kChartLineOrScatter, wa);
  host::XYSPHD(chart);
  host::XYSINS(chart, 2, host::kChartStyle);
  if (normal) {
    host::XYSINS(chart, 1, host::kChartLegend);
    host::XYSINS(chart, 16, host::kChartLegend);
  }
  // The length is kept because the same text, still in line, is passed twice; the axis titles
  // below do likewise.
  int32_t length = text(normal ? p.normalTitle : p.detrendedTitle, line);
  host::XYTITL(chart, view, length, host::kChartTitle1);
  host::XYFLOM(chart, view, length, wa);
  length = text(p.residualAxis, line);
  host::XYTITL(chart, view, length, host::kChartXTitle);
  host::XY222S(chart, 1, 1, view, length, host::kChartAxisLabel);
  length = text(normal ? p.normalAxis : p.deviationAxis, line);
  host::XYTITL(chart, view, length, host::kChartYTitle);
  host::XY222S(chart, 1, 2, view, length, host::kChartAxisLabel);
  const auto n = static_cast<int32_t>(residuals.size());
  // The normal chart has a second series, the line, whose two ends count as cases: 10 residuals
  // make 12 cases.
  host::XYNCAS(chart, normal ? n + 2 : n, wa);
  host::XYNSER(chart, normal ? 2 : 1, wa);
  host::XYSRTY(chart, 1, 0, 0, 0);
  if (normal) {
    host::XYSRTY(chart, 2, 3, 6, 1);
    host::XYLGND(chart, 1, view, text(p.pointsLegend, line));
    host::XYLGND(chart, 2, view, text(p.lineLegend, line));
  } else {
    // Zero is the deviation of a residual lying exactly where the normal distribution puts it.
    host::XYCONS(chart, 0, -7, 3, 0.0, host::kChartYAxis);
  }
  host::XYCONS(chart, 0, -3, 6, y.lo, host::kChartYAxis);
  host::XYCONS(chart, 0, -4, 7, y.hi, host::kChartYAxis);
  host::XYCONS(chart, 0, -5, 6, x.lo, host::kChartXAxis);
  host::XYCONS(chart, 0, -6, 7, x.hi, host::kChartXAxis);
  host::XYSINA(chart, 3, {1, 2, 0}, host::kChartComponents);
  weightTexts(wa, chart, true);
  int32_t sent = 0;
  for (int32_t i = 0; i < n; ++i)
    host::XYVECT(chart, ++sent, 1, 2, {residuals[i], scores[i]}, host::kChartPoint);
  // With no residuals y still holds its starting limits, lo above hi, and would give meaningless
  // ends. Otherwise, mean 0.5, sd 2 and scores from -1.5 to 1.5 give the ends (-2.5, -1.5) and
  // (3.5, 1.5), numbered on from the last residual.
  if (normal && n > 0) {
    for (const double at : {y.lo, y.hi}) {
      host::XYVECT(chart, ++sent, 2, 2, {mean + sd * at, at}, host::kChartPoint);
      // This names the point by the number just sent, so it must follow its XYVECT.
      host::XY28(chart, sent, 0.0, host::kChartNoMarker);
    }
  }
  finish(wa, chart, sent, 0);
}

}  // namespace llshared
