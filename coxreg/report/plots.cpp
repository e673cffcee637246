// The survival, hazard and log-minus-log plots: at the mean of the covariates (one curve per
// stratum) and per PATTERN specification, each as a character chart and a high-resolution
// chart.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "coxreg/cases/categorical_table.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/estimation.h"
#include "coxreg/report/pattern_walk.h"
#include "coxreg/report/plot_charts.h"
#include "host/blocks.h"
#include "host/charplot.h"
#include "host/charts.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/pool.h"
#include "host/texts.h"

namespace cox {
namespace {

// Draws each requested curve from the baseline cumulative hazards, shifted by how far a pattern's
// x'b lies from that of the means. CXPLOT has prepare find the time scale and hazard range once,
// then goes through the kinds and, for each, through the mean and the PATTERN list. strataChart
// and byCharts fill a ChartSpec, and drawChart renders it both as a character and a
// high-resolution chart. An error number passed back up stops the remaining charts and is reported
// once at the end.
constexpr int32_t kMsgPlotTooFewPoints = 18929;
constexpr int32_t kMsgPlotNoRoom = 18903;
// Labels and sorted values of one chart, or of one BY specification, live in this pool level. It
// is freed as a whole, so nothing may point into it afterwards.
constexpr int32_t kLabelLevel = 11;
constexpr int32_t kKinds = 3;

const char* const kKindName[kKinds] = {"Survival Function", "Hazard Function", "LML Function"};
const char* const kAxisTitle[kKinds] = {"Cum Survival", "Cum Hazard", "Log minus log"};

// The baseline arrays and what the preparation found over them.
struct PlotData {
  const int32_t* batlast = nullptr;
  const double* batime = nullptr;
  const double* basurv = nullptr;
  const host::Cell8* strval = nullptr;
  // These cover finite hazards only. minPositiveH is kept apart because minH may be 0, which has
  // no logarithm.
  double maxH = 0.0, minH = 0.0, minPositiveH = 0.0;
  double xLow = 0.0, xHigh = 0.0, xStep = 1.0;
  int32_t xTick = 1;
  std::string xTitle;
  int32_t budget = 55;
  // The strata lie one after another and batlast holds each one's last point, counted from 1. With
  // batlast 4 and 9, stratum 2 covers points 5 to 9; a stratum without points has last below
  // first.
  int32_t first(int32_t s) const { return s == 1 ? 1 : batlast[s - 2] + 1; }
  int32_t last(int32_t s) const { return batlast[s - 1]; }
};

// One series: a stratum's time points at a linear-predictor shift d.
struct Series {
  int32_t stratum;
  // This is the pattern's x'b less that of the means, so 0 draws the curve at the mean.
  double d;
};

// What one chart shows.
struct ChartSpec {
  int32_t kind = 1;  // 1 survival, 2 hazard, 3 log-minus-log
  std::vector<Series> series;
  std::string symbols;
  // Null also tells drawChart that no lines are needed for a legend.
  const char* labels = nullptr;  // 64-character slots, null for one unlabelled series
  std::string title, titleA, nameB;
  std::string caption;          // second title line of a BY chart with strata
  // A stratum variable of 0 leaves the chart without a stratum subtitle, as in charts that show
  // all strata together.
  ChartValues stratum, seriesValues;
  bool legend = false;
};

// All three kinds come from the cumulative hazard H scaled by exp(d). With H = 0.5 and exp(d) = 2
// the hazard is 1, survival is exp(-1) = 0.368 and the log-minus-log is log(0.5) + log(2) = 0.
double curveValue(int32_t kind, double H, double d, double undefined) {
  const double mchbig = host::CMNMCH.mchbig;
  switch (kind) {
    // mchbig stands for an infinite hazard: survival is then 0, while the other kinds have no
    // value to plot.
    case 1: return H == mchbig ? 0.0 : std::exp(-H * std::exp(d));
    case 2: return H == mchbig ? undefined : H * std::exp(d);
    // Written as a negation, the test also rejects an H that is not a number.
    default: return H == mchbig || !(H > 0.0) ? undefined : std::log(H) + d;
  }
}

std::string fetchText(int32_t number, std::initializer_list<host::TextInsert> inserts) {
  std::array<char, 255> buffer{};
  int32_t length = 0;
  host::GETTXS(number, inserts, buffer, length);
  // At most 85 characters are kept, although the buffer takes 255.
  return std::string(buffer.data(), static_cast<size_t>(std::min<int32_t>(length, 85)));
}

// Draws one chart twice; returns an error number (0 done).
int32_t drawChart(host::WorkArea& wa, const PlotData& data, ChartSpec& spec, double yUpper,
                  double yLower) {
  const int32_t kind = spec.kind;
  const int32_t nseries = static_cast<int32_t>(spec.series.size());
  double undefined = 0.0;
  host::PCINMS(undefined);
  // A labelled chart gives up lines for its legend, which prints a heading and one line per
  // series. With a budget of 55, one unlabelled curve gets 49 lines and three labelled ones get
  // 44.
  int32_t height = (nseries == 1 && spec.labels == nullptr) ? data.budget - 6
                                                            : data.budget - nseries - 8;
  height = std::max(height, 9);
  const bool twoLines = !spec.caption.empty();
  if (twoLines) height -= 1;
  double yHigh = 0.0, yStep = 0.0, yLow = 0.0;
  int32_t yTick = 1;
  host::LCHSCL(kind == 1, false, yHigh, yStep, yTick, yLow, height, yUpper, yLower);
  if (kind == 1) {
    // The survival axis is divided so that 0, 0.25, 0.5, 0.75 and 1 fall exactly on lines. A
    // height of 44 gives n = 10, a step of 0.025 and 41 lines.
    const int32_t n = std::max(1, (height - 1) / 4);
    yTick = n;
    yStep = 0.25 / n;
    height = 4 * n + 1;
  }
  const int32_t plot = host::LCHNEW(wa, height, host::CMNGLB.pagewidth, yStep, data.xStep, yTick,
                                    data.xTick, yLow, yHigh, data.xLow, data.xHigh);
  if (plot == 0) return kMsgPlotNoRoom;
  std::string title = spec.title;
  int32_t titleLength = static_cast<int32_t>(title.size());
  if (twoLines) {
    // Two title lines are passed as one string of fixed 80-character parts, so the caption has to
    // start at character 81. titleLength is then the length of one part.
    title.resize(80, ' ');
    title += spec.caption;
    title.resize(160, ' ');
    titleLength = 80;
  }
  int32_t chart = 0;
  const std::string yText = fetchText(60301 + kind - 1, {});
  // The chart is defined after LCHSCL so that it takes the rounded limits of the character plot
  // rather than the raw ones.
  CxDefineChart(wa, chart, spec.titleA, spec.nameB, data.batlast, data.xHigh, data.xLow,
                data.xTitle, yHigh, yLow, yText, spec.stratum, spec.seriesValues);
  int32_t flag = 0;
  const bool printIt = host::QXYLOR(chart, flag, wa);
  const char corner = host::CMNBOX.ch[kind == 1 ? 6 : 5];
  // Counts the points of all series together. It numbers the high-resolution points and shows at
  // the end whether there was anything to draw.
  int32_t n = 0;
  for (int32_t i = 0; i < nseries; ++i) {
    const Series& s = spec.series[static_cast<size_t>(i)];
    const char symbol = spec.symbols[static_cast<size_t>(i)];
    if (kind == 1 && i == 0) {
      host::LCHPNT(wa, plot, i + 1, data.xLow, 1.0, host::CMNBOX.ch[0], corner);
      host::XYVECT(chart, ++n, i + 1, 2, {data.xLow, 1.0}, host::kChartPoint);
    }
    for (int32_t p = data.first(s.stratum); p <= data.last(s.stratum); ++p) {
      const double x = data.batime[p - 1];
      const double y = curveValue(kind, data.basurv[p - 1], s.d, undefined);
      // Points without a value are left out of both charts.
      if (y == undefined) continue;
      host::LCHPNT(wa, plot, i + 1, x, y, symbol, corner);
      host::XYVECT(chart, ++n, i + 1, 2, {x, y}, host::kChartPoint);
      host::ATNJMP(wa);
    }
  }
  // Only printing depends on this answer: the character plot is filled either way and always
  // deleted below.
  if (printIt) {
    host::DSPLCK(1, -1);
    host::LCHPRT(wa, plot, title, titleLength, twoLines ? 2 : 1, data.xTitle,
                 static_cast<int32_t>(data.xTitle.size()), kAxisTitle[kind - 1],
                 static_cast<int32_t>(std::string_view(kAxisTitle[kind - 1]).size()));
    if (spec.legend) CxSymbolsLegend(nseries, spec.symbols, spec.labels, 15, host::CMNGLB.pagewidth);
  }
  host::LCHDEL(wa, plot);
  // A chart without a single point is cancelled before it is closed.
  if (n == 0) host::XYKILC(chart, -30, true, wa);
  host::XYENDC(chart, wa);
  if (host::XYOKHI(chart, wa) >= 0) host::XYPROM(chart, 1, 0, wa);
  return 0;
}

// The vertical limits of a kind for shifts dLow..dHigh.
void limits(int32_t kind, const PlotData& data, double dLow, double dHigh, double& upper,
            double& lower) {
  // The curves rise with both H and d, so the extremes of each give the limits. For H from 0.1 to
  // 2 and d from -1 to 1, the hazard goes up to 2 * e = 5.44 and the log-minus-log runs from -3.30
  // to 1.69. The logarithms rely on prepare having found a positive H.
  if (kind == 1) {
    upper = 1.0, lower = 0.0;
  } else if (kind == 2) {
    upper = data.maxH * std::exp(dHigh), lower = 0.0;
  } else {
    upper = std::log(data.maxH) + dHigh, lower = std::log(data.minPositiveH) + dLow;
  }
}

// The series of a chart over the strata, with their symbols and labels (level 11).
int32_t strataSeries(host::WorkArea& wa, const PlotData& data, ChartSpec& spec, double d) {
  const CoxBlock& b = CXBLK;
  for (int32_t s = 1; s <= b.nstrat; ++s) spec.series.push_back({s, d});
  if (b.stratvar == 0) {
    // One symbol is enough only because nstrat is 1 when there is no stratum variable; drawChart
    // takes one symbol per series.
    spec.symbols = "A";
    spec.labels = nullptr;
    spec.seriesValues = {0, 1, nullptr};
    return 0;
  }
  int32_t labels = 0;
  // Eight 8-byte cells make one slot of 64 characters, so the slots of CxSeriesSymbols fit
  // exactly.
  host::SPLGTB(wa, kLabelLevel, labels, 8, 8 * b.nstrat, 8);
  // Nothing is freed here because strataChart frees the level whatever the result.
  if (labels == 0) return kMsgPlotNoRoom;
  char* slots = wa.bytes(host::to4(host::Idx8{labels}));
  CxSeriesSymbols(wa, b.stratvar, b.nstrat, data.strval, spec.symbols, slots);
  spec.labels = slots;
  spec.legend = true;
  spec.seriesValues = {b.stratvar, b.nstrat, data.strval};
  return 0;
}

// The chart at the mean, or of a pattern without BY.
int32_t strataChart(host::WorkArea& wa, const PlotData& data, int32_t kind, int32_t pattern,
                    double d) {
  ChartSpec spec;
  spec.kind = kind;
  int32_t error = strataSeries(wa, data, spec, d);
  if (error == 0) {
    const int32_t k = kind - 1;
    if (pattern == 0) {
      spec.title = std::string(kKindName[k]) + " at mean of covariates";
      // The texts come in pairs per kind, title first and name second: 60304 and 60305 for
      // survival, 60306 and 60307 for hazard. The pattern texts from 60310 follow the same scheme.
      spec.titleA = fetchText(60304 + 2 * k, {});
      spec.nameB = fetchText(60305 + 2 * k, {});
    } else {
      spec.title = std::string(kKindName[k]) + " for pattern " + std::to_string(pattern);
      spec.titleA = fetchText(60310 + 2 * k, {pattern});
      spec.nameB = fetchText(60311 + 2 * k, {pattern});
    }
    double upper = 0.0, lower = 0.0;
    limits(kind, data, d, d, upper, lower);
    error = drawChart(wa, data, spec, upper, lower);
  }
  // The labels in spec point into this level, so it may be freed only once the chart is drawn.
  host::SPLFRE(wa, kLabelLevel);
  return error;
}

// The charts of a BY specification: one per stratum, one curve per category.
int32_t byCharts(host::WorkArea& wa, const PlotData& data, int32_t kind, const int32_t* trm,
                 const PatternElement& element, const double* xb, double meanXb, int32_t& k) {
  // On entry k is the number of patterns already passed, and on success it grows by the number of
  // categories. This matches CXPVAL, which stored x'b for the categories in the same sorted order.
  const CoxBlock& b = CXBLK;
  const int32_t entry = byCovariateEntry(wa, trm, element.byTerm(wa), "CXPLOT");
  // k stays as it is because CXPVAL gave no patterns to such a term either.
  if (entry == 0) return 0;
  const SortedCategories categories(wa, entry);
  if (!categories.open()) return kMsgPlotNoRoom;
  const int32_t c = categories.count();
  int32_t values = 0, labels = 0;
  host::SPLGTB(wa, kLabelLevel, values, 8, c, 8);
  host::SPLGTB(wa, kLabelLevel, labels, 8, 8 * c, 8);
  if (values == 0 || labels == 0) {
    host::SPLFRE(wa, kLabelLevel);
    return kMsgPlotNoRoom;
  }
  host::Cell8* sorted = &wa.cell(host::Idx8{values});
  // The categories are reached through sorted references, but the symbol and chart routines take a
  // plain array, so the values are copied in order.
  for (int32_t j = 1; j <= c; ++j) sorted[j - 1] = categories.value(j);
  char* slots = wa.bytes(host::to4(host::Idx8{labels}));
  std::string symbols;
  CxSeriesSymbols(wa, categories.variable(), c, sorted, symbols, slots);
  double dLow = 0.0, dHigh = 0.0;
  for (int32_t j = 1; j <= c; ++j) {
    // With k = 2 the first category is pattern 3, found at xb[2].
    const double d = xb[k + j - 1] - meanXb;
    dLow = j == 1 ? d : std::min(dLow, d);
    dHigh = j == 1 ? d : std::max(dHigh, d);
  }
  const int32_t firstPattern = k + 1, lastPattern = k + c;
  const int32_t kk = kind - 1;
  int32_t error = 0;
  // The limits cover all categories and do not depend on the stratum, so the charts of one kind
  // share their vertical scale and can be compared.
  for (int32_t s = 1; s <= b.nstrat && error == 0; ++s) {
    ChartSpec spec;
    spec.kind = kind;
    for (int32_t j = 1; j <= c; ++j) spec.series.push_back({s, xb[k + j - 1] - meanXb});
    spec.symbols = symbols;
    spec.labels = slots;
    spec.legend = true;
    spec.title = std::string(kKindName[kk]) + " for patterns " + std::to_string(firstPattern) +
                 " - " + std::to_string(lastPattern);
    spec.titleA = fetchText(60316 + 2 * kk, {firstPattern, lastPattern});
    spec.seriesValues = {categories.variable(), c, sorted};
    if (b.stratvar != 0) {
      std::array<char, 80> caption;
      // CxStratumCaption writes only its own characters, so the blanks have to be there first. All
      // 80 are passed on, which also makes drawChart use a second title line.
      caption.fill(' ');
      CxStratumCaption(wa, caption, b.stratvar, data.strval[s - 1]);
      spec.caption.assign(caption.data(), caption.size());
      host::DICGET(b.stratvar);
      const std::string name(host::CMADIC.varname, 8);
      std::array<char, 20> label{};
      int32_t length = 0;
      host::XYVLLB(b.stratvar, data.strval[s - 1], 20, label, length, 20, wa);
      spec.nameB = fetchText(60322 + kk, {firstPattern, lastPattern, std::string_view(name),
                                          std::string_view(label.data(), static_cast<size_t>(length))});
      // Here count carries the stratum number, from which CxDefineChart picks the value for its
      // subtitle.
      spec.stratum = {b.stratvar, s, data.strval};
    } else {
      spec.nameB = fetchText(60317 + 2 * kk, {firstPattern, lastPattern});
    }
    double upper = 0.0, lower = 0.0;
    limits(kind, data, dLow, dHigh, upper, lower);
    error = drawChart(wa, data, spec, upper, lower);
  }
  host::SPLFRE(wa, kLabelLevel);
  // The next specification starts after these patterns: with k = 2 and 3 categories it begins at
  // pattern 6.
  k += c;
  return error;
}

// Axis title, time scale and the range of the finite cumulative hazards.
int32_t prepare(PlotData& data) {
  const CoxBlock& b = CXBLK;
  const double mchbig = host::CMNMCH.mchbig;
  const int32_t pageLength = host::CMNGLB.pagelength;
  // Long pages are held to 120 lines, and 55 is used when paging is off.
  data.budget = pageLength == host::kPagingOff ? 55 : std::min(pageLength, 120);
  host::DICGET(b.timevar);
  std::array<char, 120> label{};
  int32_t length = 0;
  host::VRLABG(120, label, length);
  // The time variable's label titles the axis, and its name stands in when there is none.
  if (length > 0) {
    data.xTitle.assign(label.data(), static_cast<size_t>(length));
  } else {
    const std::string_view name(host::CMADIC.varname, 8);
    data.xTitle.assign(name.substr(0, static_cast<size_t>(host::ICHWDC(name, 1, 8, 32))));
  }
  double maxTime = 0.0, minTime = 0.0;
  bool anyTime = false, anyH = false, anyPositive = false;
  for (int32_t s = 1; s <= b.nstrat; ++s) {
    // An empty stratum has no first point, and reading one would take a time that belongs to
    // another stratum.
    if (data.last(s) < data.first(s)) continue;
    // Taking the ends as minimum and maximum relies on ascending times within a stratum.
    const double t0 = data.batime[data.first(s) - 1], t1 = data.batime[data.last(s) - 1];
    maxTime = anyTime ? std::max(maxTime, t1) : t1;
    minTime = anyTime ? std::min(minTime, t0) : t0;
    anyTime = true;
    for (int32_t p = data.first(s); p <= data.last(s); ++p) {
      const double H = data.basurv[p - 1];
      // An infinite hazard would stretch the axes without limit, so it is kept out of the range.
      if (H == mchbig) continue;
      data.maxH = anyH ? std::max(data.maxH, H) : H;
      data.minH = anyH ? std::min(data.minH, H) : H;
      anyH = true;
      if (H > 0.0) {
        // The log-minus-log axis starts at the smallest H that has a logarithm.
        data.minPositiveH = anyPositive ? std::min(data.minPositiveH, H) : H;
        anyPositive = true;
      }
    }
  }
  if (maxTime > 0.0) {
    bool fromZero = false;
    // The axis starts at 0 unless the times cover less than the upper half of the range: 3 to 10
    // gives 0.3 and starts at 0, while 6 to 10 gives 0.6 and keeps 6. The test on maxTime also
    // rules out dividing by zero.
    if (minTime / maxTime < 0.5) {
      minTime = 0.0;
      fromZero = true;
    }
    host::LCHSCL(false, fromZero, data.xHigh, data.xStep, data.xTick, data.xLow,
                 host::CMNGLB.pagewidth - 11, maxTime, minTime);
  }
  // A curve needs at least two different finite hazards, and the log-minus-log axis needs a
  // positive one. The check applies to all kinds, so none is drawn when it fails.
  if (!anyH || data.minH >= data.maxH || !anyPositive) return kMsgPlotTooFewPoints;
  return 0;
}

}  // namespace

// The cells of strval are read as Cell8 so that string and numeric stratum values pass through the
// same code. xb and meanXb must come from the same estimates, since only their difference is used.
void CXPLOT(host::WorkArea& wa, const int32_t* cattab, const int32_t* trm, int32_t npat,
            const double* xb, const int32_t* batlast, const double* batime,
            const double* basurv, double meanXb, bool allInRange, const double* strval) {
  (void)cattab;
  (void)npat;
  const CoxBlock& b = CXBLK;
  PlotData data;
  data.batlast = batlast;
  data.batime = batime;
  data.basurv = basurv;
  data.strval = reinterpret_cast<const host::Cell8*>(strval);
  int32_t error = prepare(data);
  for (int32_t kind = 1; kind <= kKinds && error == 0; ++kind) {
    if (!b.plotflag[kind - 1]) continue;
    error = strataChart(wa, data, kind, 0, 0.0);
    // The chart at the mean needs no x'b and is drawn regardless. Pattern charts are left out when
    // any difference is out of range, because exp(d) could then overflow or vanish.
    if (b.ptllst == 0 || !allInRange || xb == nullptr) continue;
    int32_t k = 0;
    // The list is rewound and k set back for each kind, so a pattern keeps its number in all
    // three.
    host::LSTRES(b.ptllst);
    for (int32_t e = host::LSTNXT(b.ptllst); e != 0 && error == 0; e = host::LSTNXT(b.ptllst)) {
      const PatternElement element{e};
      if (element.byTerm(wa) == 0) {
        // xb counts from 0 and pattern numbers from 1, so pattern k + 1 reads xb[k].
        error = strataChart(wa, data, kind, k + 1, xb[k] - meanXb);
        ++k;
      } else {
        error = byCharts(wa, data, kind, trm, element, xb, meanXb, k);
      }
    }
  }
  if (error != 0) host::ERROR(error, 1, 3);
}

}  // namespace cox
