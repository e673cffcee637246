// Residual plots of one DESIGN: observed and expected counts against the standardized
// residuals (PLOT RESID), normal and detrended normal plots of those residuals (PLOT
// NORMPROB). Each is a chart; its character version goes into the listing when the host
// asks for character plots.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/charplot.h"
#include "host/charts.h"
#include "host/errors.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/prob.h"
#include "hiloglinear/command/hl_block.h"
#include "hiloglinear/report/hl_listing.h"
#include "hiloglinear/report/hl_report.h"

namespace hiloglinear {

namespace {

constexpr int32_t kProcedure = 14;

struct Plot {
  std::string title, xTitle, yTitle;
  std::vector<double> x, y;
};

void range(const std::vector<double>& v, double& lo, double& hi) {
  lo = *std::min_element(v.begin(), v.end());
  hi = *std::max_element(v.begin(), v.end());
}

// True when the page is too short for a character plot.
bool draw(host::WorkArea& wa, const Plot& p, int32_t height) {
  int32_t chart = 0;
  host::XYICIB(wa);
  host::XYIDN2(chart, kProcedure, 1, host::kChartLineOrScatter, wa);
  host::XYSPHD(chart);
  host::XYTITL(chart, p.title, int32_t(p.title.size()), host::kChartTitle1);
  host::XYFLOM(chart, p.title, int32_t(p.title.size()), wa);
  host::XYTITL(chart, p.xTitle, int32_t(p.xTitle.size()), host::kChartXTitle);
  host::XY222S(chart, 1, 1, p.xTitle, int32_t(p.xTitle.size()), host::kChartAxisLabel);
  host::XYTITL(chart, p.yTitle, int32_t(p.yTitle.size()), host::kChartYTitle);
  host::XY222S(chart, 1, 2, p.yTitle, int32_t(p.yTitle.size()), host::kChartAxisLabel);
  host::XYSINA(chart, 3, {1, 2, 0}, host::kChartComponents);
  host::XYMCAS(chart, int32_t(p.x.size()), wa);
  host::XYNSER(chart, 1, wa);
  host::XYSRTY(chart, 1, 0, 0, 0);
  for (size_t i = 0; i < p.x.size(); ++i)
    host::XYVECT(chart, int32_t(i + 1), 1, 2, {p.x[i], p.y[i]}, host::kChartPoint);
  int32_t flag = 0;
  const bool charplot = host::QXYLOR(chart, flag, wa);
  const bool tooShort = height < 17;
  if (charplot && !tooShort) {
    double xlo, xhi, ylo, yhi;
    range(p.x, xlo, xhi);
    range(p.y, ylo, yhi);
    const int32_t w = 40;
    double xHigh = 0, xStep = 0, xLow = 0, yHigh = 0, yStep = 0, yLow = 0;
    int32_t xTick = 1, yTick = 1;
    host::LCHSCL(false, false, xHigh, xStep, xTick, xLow, w, xhi, xlo);
    host::LCHSCL(false, false, yHigh, yStep, yTick, yLow, height, yhi, ylo);
    const int32_t plot = host::LCHNEW(wa, height, hlBlock().width, yStep, xStep, yTick, xTick,
                                      yLow, yHigh, xLow, xHigh);
    if (plot != 0) {
      // One series per point: a scatter, no steps joining the points.
      for (size_t i = 0; i < p.x.size(); ++i)
        host::LCHPNT(wa, plot, int32_t(i + 1), p.x[i], p.y[i], '*', ' ');
      host::DSPLCK(1, -1);
      std::string yTitle = p.yTitle;
      if (height < 21 && yTitle.size() > 18) yTitle.resize(18);
      host::LCHPRT(wa, plot, p.title, int32_t(p.title.size()), 1, p.xTitle,
                   int32_t(p.xTitle.size()), yTitle, int32_t(yTitle.size()));
      host::LCHDEL(wa, plot);
      hlBlock().bannered = false;
    }
  }
  host::XYENDC(chart, wa);
  if (host::XYOKHI(chart, wa) >= 0) host::XYPROM(chart, 1, 0, wa);
  return charplot && tooShort;
}

}  // namespace

void HlResidualPlots(host::WorkArea& wa, std::span<const double> observed,
                     std::span<const double> fitted) {
  HlBlock& b = hlBlock();
  const size_t n = observed.size();
  if (n == 0) return;
  const int32_t height = std::min(host::CMNGLB.pagelength - 14, 40);
  std::vector<double> resid(n);
  // Sums in double and a radicand kept at 0 or above: no NaN from cancellation.
  double sum = 0, sumsq = 0;
  for (size_t i = 0; i < n; ++i) {
    resid[i] = fitted[i] > 0 ? (observed[i] - fitted[i]) / std::sqrt(fitted[i]) : 0.0;
    sum += resid[i];
    sumsq += resid[i] * resid[i];
  }
  double lo, hi;
  range(resid, lo, hi);
  const double nn = double(n);
  const double sd = std::sqrt(std::max((nn * sumsq - sum * sum) / (nn * nn), 0.0));
  if (host::QMNMXC(lo, hi, 1.0e-8) || !(sd > 0)) {
    host::PUTSTR("The standardized residuals are constant.", 40);
    host::PUTSTR("Therefore all residual plots are skipped.", 41);
    return;
  }
  const double mean = sum / nn;
  if (!b.bannered) HlReserveLines(0);
  bool tooShort = false;
  if (b.plresid) {
    Plot po{"Observed counts VS Standardized residuals", "Observed Count",
            "Standardized Residual", {observed.begin(), observed.end()}, resid};
    Plot pe{"Expected counts VS Standardized residuals", "Expected Count",
            "Standardized Residual", {fitted.begin(), fitted.end()}, resid};
    tooShort = draw(wa, po, height) || tooShort;
    tooShort = draw(wa, pe, height) || tooShort;
  }
  if (b.plnorm) {
    std::vector<double> sorted = resid, score(n), detrended(n);
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < n; ++i) {
      score[i] = host::CNPER((double(i + 1) - 0.375) / (nn + 0.25));
      detrended[i] = (sorted[i] - mean) / sd - score[i];
    }
    Plot pn{"Normal Q-Q Plot of Standardized Residuals", "Standardized Residual",
            "Expected Normal Value", sorted, score};
    Plot pd{"Detrended Normal Q-Q Plot of Standardized Residuals", "Standardized Residual",
            "Deviation from Normal", sorted, detrended};
    tooShort = draw(wa, pn, height) || tooShort;
    tooShort = draw(wa, pd, height) || tooShort;
  }
  if (tooShort) host::ERROR(13869, 2, 2);
}

}  // namespace hiloglinear
