// Normal and detrended normal plots of residuals: the normal scores, the mean and deviation
// they are detrended by, the chart and the character plot.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "host/blocks.h"
#include "host/prob.h"
#include "loglinear/shared/ll_charplot.h"
#include "loglinear/shared/ll_residualplots.h"

namespace llshared {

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

double LlNormalScore(int32_t i, int32_t n) {
  return double(host::CNPER((3.0 * i - 1.0) / (3.0 * n + 1.0)));
}

void LlNormalPlot(host::WorkArea& wa, const LlPlotProcedure& p, std::span<double> residuals,
                  LlPlotRange x, double mean, double sd, std::span<double> scores,
                  std::span<char> record, int32_t kind, bool sort, int32_t rows) {
  if (p.widenFlatRange && std::abs(x.hi - x.lo) <= 1.0e-5 && std::abs(x.hi) <= 1.0e-5)
    x = {-1.0, 1.0};
  if (sort) std::sort(residuals.begin(), residuals.end());
  const auto n = static_cast<int32_t>(residuals.size());
  LlPlotRange y;
  for (int32_t i = 1; i <= n; ++i) {
    double s = kind == 2 ? double(host::CNPER((3.0 * (i + n) - 1.0) / (6.0 * n + 1.0)))
                         : LlNormalScore(i, n);
    if (kind == 3) s -= (residuals[i - 1] - mean) / sd;
    scores[i - 1] = s;
    y.add(s);
  }
  const bool shortPage = host::CMNGLB.pagelength < 35;
  const std::string_view titles[] = {"Normal Q-Q Plot", p.halfNormalTitle,
                                     "Detrended Normal Q-Q Plot"};
  const std::string_view yTitle = kind == 3
                                      ? (shortPage ? "Dev from Normal" : "Deviation from Normal")
                                      : (shortPage ? "Expected Normal" : "Expected Normal Value");
  const auto scored = scores.first(residuals.size());
  LlCharPlotSetUp(record, x.lo, x.hi, y.lo, y.hi, kLlPlotColumns, rows, p.residual, yTitle,
                  titles[kind - 1]);
  // The chart does not depend on the character plot: it is made even when that cannot be.
  LlNormalChart(wa, p, kind == 3 ? 4 : 3, x, y, mean, sd, residuals, scored);
  LlCharPlotPoints(record, residuals, scored);
}

}  // namespace llshared
