// Residual and normal plots of one design: the charts for the host and the character plots
// the listing gets when the host asks for them.
#include "loglinear/report/ll_plots.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/charplot.h"
#include "host/charts.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/prob.h"
#include "host/texts.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_listing.h"
#include "loglinear/shared/ll_charplot.h"

namespace loglinear {

namespace {

constexpr int32_t kProcedure = 16;
constexpr double kZeroExpected = 1.0e-6;

// The range of the finite values, started from the single-precision limits.
struct Range {
  double lo = FLT_MAX, hi = -FLT_MAX;
  void add(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, double(float(v)));
    hi = std::max(hi, double(float(v)));
  }
};

llshared::LlPageContext pageContext() { return {llBlock().newpage, [] { LlBanner(); }}; }

// A text of the store, in the given buffer; its length.
int32_t text(int32_t number, std::span<char> buffer) {
  int32_t length = 0;
  host::CHBLKC(buffer, 1, static_cast<int32_t>(buffer.size()));
  host::GETTXT(number, buffer, 85, length);
  return length;
}

// The case-weight footnote and, for a weighted file, the weight variable's text.
void weightTexts(host::WorkArea& wa, int32_t chart, bool always) {
  std::array<char, host::kPrlWidth> line{};
  int32_t length = 0;
  host::CHBLKC(line, 1, host::kPrlWidth);
  host::XYWGTV(wa, 85, line, 1, length, true);
  if (length >= 1) host::XYTITL(chart, std::string_view(line.data(), line.size()), length, 350);
  if (host::CMNGLB.wgtvar != 0) {
    host::CHBLKC(line, 1, host::kPrlWidth);
    host::XYVTTL(host::CMNGLB.wgtvar, 85, line, length, wa);
    host::XY2STR(chart, always ? 2 : 1, std::string_view(line.data(), line.size()), length,
                 host::kChartWeightText);
  } else if (always) {
    host::XY2STR(chart, 3, std::string_view(line.data(), line.size()), 0,
                 host::kChartWeightText);
  }
}

void finish(host::WorkArea& wa, int32_t chart, int32_t cases) {
  host::XYSCIB(chart, 20, cases, wa);
  host::XYENDC(chart, wa);
  if (host::XYOKHI(chart, wa) >= 0) host::XYPROM(chart, 0, 0, wa);
}

// One chart of the observed, expected and adjusted residual of every cell.
void residualChart(host::WorkArea& wa, const Range& obs, const Range& exp, const Range& res,
                   std::span<const double> observed, std::span<const double> expected,
                   std::span<const double> adjres) {
  std::array<char, host::kPrlWidth> line{};
  const std::string_view view(line.data(), line.size());
  int32_t chart = 0;
  host::XYICIB(wa);
  host::XYIDN2(chart, kProcedure, 1, host::kChartThreeVariable, wa);
  host::XYSPHD(chart);
  host::XYSINS(chart, 3, host::kChartStyle);
  host::XYTITL(chart, view, text(61308, line), host::kChartTitle1);
  host::XYFLOM(chart, view, text(61309, line), wa);
  for (int32_t k = 1; k <= 3; ++k)
    host::XY222S(chart, 1, k, view, text(61309 + k, line), host::kChartAxisLabel);
  const auto n = static_cast<int32_t>(adjres.size());
  host::XYNCAS(chart, n, wa);
  host::XYNSER(chart, 1, wa);
  host::XYSINA(chart, 3, {1, 2, 3}, host::kChartComponents);
  host::XYSRTY(chart, 1, 0, 0, 0);
  host::XYCONS(chart, 0, -3, 6, obs.lo, host::kChartXAxis);
  host::XYCONS(chart, 0, -4, 7, obs.hi, host::kChartXAxis);
  host::XYCONS(chart, 0, -5, 6, exp.lo, host::kChartYAxis);
  host::XYCONS(chart, 0, -6, 7, exp.hi, host::kChartYAxis);
  host::XYCONS(chart, 0, -7, 6, res.lo, host::kChartThirdAxis);
  host::XYCONS(chart, 0, -8, 7, res.hi, host::kChartThirdAxis);
  weightTexts(wa, chart, false);
  int32_t sent = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double v[3] = {observed[i], expected[i], adjres[i]};
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) continue;
    host::XYVECT(chart, ++sent, 1, 3, v, host::kChartPoint);
  }
  finish(wa, chart, sent);
}

// The normal (style 3, with the line through mean and sd) or detrended (style 4) chart.
void normalChart(host::WorkArea& wa, int32_t style, const Range& x, const Range& y, double mean,
                 double sd, std::span<const double> residuals, std::span<const double> scores) {
  std::array<char, host::kPrlWidth> line{};
  const std::string_view view(line.data(), line.size());
  const bool normal = style == 3;
  int32_t chart = 0;
  host::XYICIB(wa);
  host::XYIDN2(chart, kProcedure, 1, host::kChartLineOrScatter, wa);
  host::XYSPHD(chart);
  host::XYSINS(chart, 2, host::kChartStyle);
  if (normal) {
    host::XYSINS(chart, 1, host::kChartLegend);
    host::XYSINS(chart, 16, host::kChartLegend);
  }
  int32_t length = text(normal ? 61302 : 61301, line);
  host::XYTITL(chart, view, length, host::kChartTitle1);
  host::XYFLOM(chart, view, length, wa);
  length = text(61303, line);
  host::XYTITL(chart, view, length, host::kChartXTitle);
  host::XY222S(chart, 1, 1, view, length, host::kChartAxisLabel);
  length = text(normal ? 61304 : 61305, line);
  host::XYTITL(chart, view, length, host::kChartYTitle);
  host::XY222S(chart, 1, 2, view, length, host::kChartAxisLabel);
  const auto n = static_cast<int32_t>(residuals.size());
  host::XYNCAS(chart, normal ? n + 2 : n, wa);
  host::XYNSER(chart, normal ? 2 : 1, wa);
  host::XYSRTY(chart, 1, 0, 0, 0);
  if (normal) {
    host::XYSRTY(chart, 2, 3, 6, 1);
    host::XYLGND(chart, 1, view, text(61306, line));
    host::XYLGND(chart, 2, view, text(61307, line));
  } else {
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
  if (normal && n > 0) {
    for (const double at : {y.lo, y.hi}) {
      host::XYVECT(chart, ++sent, 2, 2, {mean + sd * at, at}, host::kChartPoint);
      host::XY28(chart, sent, 0.0, host::kChartNoMarker);
    }
  }
  finish(wa, chart, sent);
}

// Normal scores of one kind (1 normal, 2 half-normal, 3 detrended) over the residuals, its
// chart, and its character plot in record.
void normalPlot(host::WorkArea& wa, std::span<double> residuals, Range x, double mean, double sd,
                std::span<char> record, int32_t kind, bool sort, int32_t rows) {
  if (std::abs(x.hi - x.lo) <= 1.0e-5 && std::abs(x.hi) <= 1.0e-5) x = {-1.0, 1.0};
  if (sort) std::sort(residuals.begin(), residuals.end());
  const auto n = static_cast<int32_t>(residuals.size());
  std::vector<double> scores(residuals.size());
  Range y;
  for (int32_t i = 1; i <= n; ++i) {
    double s = kind == 2 ? double(host::CNPER((3.0 * (i + n) - 1.0) / (6.0 * n + 1.0)))
                         : LlNormalScore(i, n);
    if (kind == 3) s -= (residuals[i - 1] - mean) / sd;
    scores[i - 1] = s;
    y.add(s);
  }
  const bool shortPage = host::CMNGLB.pagelength < 35;
  static constexpr std::string_view kTitles[] = {"Normal Q-Q Plot", "Half-normal Q-Q Plot ",
                                                 "Detrended Normal Q-Q Plot"};
  const std::string_view yTitle = kind == 3 ? (shortPage ? "Dev from Normal" : "Deviation from Normal")
                                            : (shortPage ? "Expected Normal" : "Expected Normal Value");
  llshared::LlCharPlotSetUp(record, x.lo, x.hi, y.lo, y.hi, llshared::kLlPlotColumns, rows,
                            "Adjusted Residual", yTitle, kTitles[kind - 1]);
  // The chart does not depend on the character plot: it is made even when that cannot be.
  normalChart(wa, kind == 3 ? 4 : 3, x, y, mean, sd, residuals, scores);
  llshared::LlCharPlotPoints(record, residuals, scores);
}

}  // namespace

void LlMeanAndSd(std::span<const double> values, double& mean, double& sd) {
  mean = sd = 0.0;
  if (values.empty()) return;
  const auto n = static_cast<double>(values.size());
  double s1 = 0.0;
  for (const double v : values) s1 += v;
  mean = s1 / n;
  // Centred sums: the textbook n*s2 - s1^2 loses every digit on near-equal values.
  double s2 = 0.0;
  for (const double v : values) s2 += (v - mean) * (v - mean);
  sd = std::sqrt(std::max(s2 / n, 0.0));
}

int32_t LlDropZeroCells(std::span<const double> source, std::span<double> destination,
                        std::span<double> expected) {
  int32_t m = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    if (!(expected[i] > kZeroExpected)) continue;
    const double s = source[i], e = expected[i];
    destination[static_cast<size_t>(m)] = s;
    expected[static_cast<size_t>(m)] = e;
    ++m;
  }
  return m;
}

double LlNormalScore(int32_t i, int32_t n) {
  return double(host::CNPER((3.0 * i - 1.0) / (3.0 * n + 1.0)));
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
  if (!LlTake(block, 4, 4, 2 * static_cast<int64_t>(cells))) {
    host::ERROR(12745, 2, 2);
    return;
  }
  char* base = wa.bytes(host::Idx4{block});
  const std::span<char> rec1(base, 4 * static_cast<size_t>(cells));
  const std::span<char> rec2(base + 4 * static_cast<size_t>(cells), 4 * static_cast<size_t>(cells));
  const llshared::LlPlotRecord both[2] = {{rec1, 1}, {rec2, 1}};
  // A record is printed only after a set-up in this design.
  std::fill(rec1.begin(), rec1.begin() + 4 * llshared::kLlPlotHeader, '\0');
  std::fill(rec2.begin(), rec2.begin() + 4 * llshared::kLlPlotHeader, '\0');
  LlReserveLines(0);
  const auto page = pageContext();

  Range obs, exp, res;
  for (size_t i = 0; i < n; ++i) {
    res.add(adjres[i]);
    if (b.plotres) {
      obs.add(observed[i]);
      exp.add(expected[i]);
    }
  }
  bool charplot = false;
  if (b.plotres) {
    llshared::LlCharPlotSetUp(rec1, obs.lo, obs.hi, res.lo, res.hi, llshared::kLlPlotColumns,
                              rows, "Observed Count", "Adjusted Residual",
                              "Observed counts VS Adjusted residuals");
    residualChart(wa, obs, exp, res, observed, expected, adjres);
    host::QXYLOR(host::CMNXY.chart, charplot, wa);
    llshared::LlCharPlotPoints(rec1, observed, adjres);
    if (!tooShort) {
      llshared::LlCharPlotSetUp(rec2, exp.lo, exp.hi, res.lo, res.hi, llshared::kLlPlotColumns,
                                rows, "Expected Count", "Adjusted Residual",
                                "Expected counts VS Adjusted residuals");
      llshared::LlCharPlotPoints(rec2, expected, adjres);
      if (charplot) llshared::LlPrintCharPlots(both, b.width, page);
    }
  }
  if (b.plotnorm) {
    std::vector<double> r(adjres.begin(), adjres.end()), e(expected.begin(), expected.end());
    if (b.cweight) r.resize(static_cast<size_t>(LlDropZeroCells(r, r, e)));
    // Values that are not numbers have no rank.
    std::erase_if(r, [](double v) { return !std::isfinite(v); });
    double mean = 0.0, sd = 0.0;
    LlMeanAndSd(r, mean, sd);
    normalPlot(wa, r, res, mean, sd, rec1, 1, true, rows);
    host::QXYLOR(host::CMNXY.chart, charplot, wa);
    size_t plots = 2;
    // Equal residuals (to rounding) leave nothing to detrend by.
    if (!(sd > 1.0e-7 * std::max(1.0, std::abs(mean)))) {
      plots = 1;
      host::ERROR(12743, 1, 2);
    } else {
      normalPlot(wa, r, res, mean, sd, rec2, 3, false, rows);
      if (!charplot) host::QXYLOR(host::CMNXY.chart, charplot, wa);
    }
    if (charplot && !tooShort)
      llshared::LlPrintCharPlots(std::span(both, plots), b.width, page);
  }
  if (charplot && tooShort) host::ERROR(12744, 2, 2);
  LlGive(block);
}

}  // namespace loglinear
