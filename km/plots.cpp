// The plots of a stratum: survival, log-minus-log survival and hazard functions, one curve per
// factor level, defined as charts and, when the listing asks for them, drawn as character
// plots with a legend of the level symbols.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/charplot.h"
#include "host/charts.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/pool.h"
#include "host/texts.h"
#include "km.h"
#include "options.h"
#include "records.h"

namespace km {

using host::CMNGLB;
using host::Idx8;

namespace {

// Draws one stratum's step records as up to three kinds of chart, with one curve per factor level.
// KmPlots takes room for the marks, has a symbol chosen for each level and passes both to
// StratumPlots. There run() fixes the page size, the time title and the time axis once, and
// chart() walks the same steps again for each wanted kind, turning survival into the plotted value
// and sending points to the chart and, if there is one, the character plot. run() must set the
// shared limits before chart() uses them, and chart() sets the marks that legend() reads.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
enum Kind { kSurvival = 1, kLogSurvival = 2, kHazard = 3 };
// Kind starts at 1 and indexes these tables directly, so entry 0 is only a filler. A new kind
// needs an entry in each of them and in the wanted list of run().
constexpr int32_t kTitleText[4] = {0, 61107, 61109, 61110};
constexpr int32_t kNameText[4] = {0, 61101, 61103, 61102};
constexpr int32_t kAxisText[4] = {0, 61104, 61105, 61106};
constexpr std::string_view kVerticalLabel[4] = {"", "Cum Survival", "Log minus log",
                                                "Cum Hazard"};

// The result is a view into the caller's text, not a copy, so it lasts only as long as that text.
// An all-blank field gives an empty view.
std::string_view trimmed(const char* text, size_t n) {
  std::string_view v(text, n);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

// The value a chart kind plots for a survival S; false when the point is left out.
bool plotted(int32_t kind, double S, double& y) {
  if (kind == kSurvival) {
    y = S;
    return true;
  }
  // Zero survival has no finite logarithm, so neither log kind can show it; chart() ends the curve
  // at such a step.
  if (S <= 0) return false;
  if (kind == kHazard) {
    // S = 0.5 gives a cumulative hazard of 0.693.
    y = -std::log(S);
    return true;
  }
  // ln(-ln S), the log-minus-log function its titles name; undefined at S = 1.
  if (S >= 1) return false;
  // S = 0.5 gives ln(0.693) = -0.367. Results are negative for S above 1/e, so this kind needs a
  // low limit taken from the data.
  y = std::log(-std::log(S));
  return true;
}

class StratumPlots {
 public:
  StratumPlots(WorkArea& wa, int32_t steps, int32_t stratum, const char* symbols,
               int32_t factorvals, std::span<const char> strataname,
               std::span<const char> stratumlabel, int32_t* marks)
      : wa_(wa), o_(kmOptions()), steps_(steps), k_(stratum), symbols_(symbols),
        factorvals_(factorvals), strataname_(strataname), stratumlabel_(stratumlabel),
        marks_(marks) {}
  void run();

 private:
  bool chart(int32_t kind);  // false when the character plot could not be made
  void defineChart(int32_t kind, int32_t& handle);
  void legend();
  // A step record holds the survival in its first cell and the time in the next. A negative time
  // marks the end of a level's steps, so each loop over steps tests it as well as the capacity.
  double time(int32_t i, int32_t j) const {
    return wa_.f64(Idx8{KmStepRecord(steps_, i, j, k_) + 1});
  }
  double surv(int32_t i, int32_t j) const { return wa_.f64(Idx8{KmStepRecord(steps_, i, j, k_)}); }
  // The factor values lie stratum after stratum, nlevels cells each. With 3 levels, level 1 of
  // stratum 2 is at offset 0 + 3 * 1 = 3.
  double levelValue(int32_t j) const {
    return wa_.f64(Idx8{factorvals_ + (j - 1) + o_.nlevels * (k_ - 1)});
  }

  WorkArea& wa_;
  KmOptions& o_;
  int32_t steps_, k_;
  const char* symbols_;
  int32_t factorvals_;
  std::span<const char> strataname_, stratumlabel_;
  int32_t* marks_;
  // The initial values are placeholders; run() replaces both from the page settings before a chart
  // is made.
  int32_t W_ = 80, h_ = 9;
  double tmin_ = 0, tmax_ = 0;
  // The time scale is computed once in run() and reused by each kind, so all character plots of a
  // stratum have the same horizontal axis.
  double hlow_ = 0, hhigh_ = 0, hstep_ = 1;
  int32_t htick_ = 1;
  char xtitle_[85];
  int32_t xlen_ = 0;
};

void StratumPlots::defineChart(int32_t kind, int32_t& c) {
  auto line2 = prl(2);
  int32_t& len2 = host::CMNPRC.len[1];
  host::XYICIB(wa_);
  host::XYIDN2(c, 30, 1, 4, wa_);
  host::XYSPHD(c);
  int32_t titleNo = kTitleText[kind];
  // Survival has a separate title text for more than one level; the other kinds use one text for
  // both cases.
  if (kind == kSurvival && o_.nlevels > 1) titleNo = 61108;
  host::CHBLKC(line2, 1, 255);
  host::GETTXT(titleNo, line2, 85, len2);
  host::XYTITL(c, std::string_view(line2.data(), 255), len2, 110);
  host::XYSINS(c, 2, 550);
  std::string strata;
  if (o_.hasstrata) {
    strata = std::string(trimmed(strataname_.data(), 8)) + " = " +
             std::string(trimmed(stratumlabel_.data(), 72));
    // The parts add up to at most 8 + 3 + 72 = 83 characters, so this cut at 85 is only a guard.
    strata.resize(std::min<size_t>(strata.size(), 85));
    host::XYTITL(c, strata, static_cast<int32_t>(strata.size()), 120);
  }
  host::CHBLKC(line2, 1, 255);
  host::GETTXT(kNameText[kind], line2, 85, len2);
  std::string name(line2.data(), len2);
  if (o_.hasstrata)
    name += "; " + std::string(trimmed(strataname_.data(), 8)) + ": " +
            std::string(trimmed(stratumlabel_.data(), 72));
  // Here the cut does matter: separators, stratum name and label can take 2 + 8 + 2 + 72 = 84
  // characters on top of the chart's own name.
  name.resize(std::min<size_t>(name.size(), 85));
  host::XYFLOM(c, name, static_cast<int32_t>(name.size()), wa_);
  host::XYSINS(c, 2, 550);
  // A level can send one point per step, and a survival curve sends one more for its start at 1,
  // hence capacity + 1.
  host::XYMCAS(c, o_.capacity + 1, wa_);
  host::XYNSER(c, o_.nlevels, wa_);
  if (o_.hasfactor) host::XYSINS(c, 1, 280);
  host::CHBLKC(line2, 1, 255);
  host::XYWGTV(wa_, 255, line2, 1, len2, true);
  if (len2 >= 1) host::XYTITL(c, std::string_view(line2.data(), 255), len2, 350);
  host::XYTITL(c, std::string_view(xtitle_, 85), xlen_, 90);
  host::XY222S(c, 1, 1, std::string_view(xtitle_, 85), xlen_, 560);
  char axis[85];
  int32_t axislen = 0;
  std::memset(axis, ' ', 85);
  host::GETTXT(kAxisText[kind], std::span<char>(axis, 85), 85, axislen);
  host::XYTITL(c, std::string_view(axis, 85), axislen, 100);
  host::XY222S(c, 1, 2, std::string_view(axis, 85), axislen, 560);
  host::XYSINA(c, 3, {1, 2, 0}, 490);
  for (int32_t j = 1; j <= o_.nlevels; ++j) host::XYSRTY(c, j, 6, 0, 0);
  if (o_.hasfactor) {
    host::CHBLKC(line2, 1, 255);
    host::XYVTTL(o_.factorrole.var, 85, line2, len2, wa_);
    host::XYTITL(c, std::string_view(line2.data(), 255), len2, 530);
    host::XYTITL(c, std::string_view(line2.data(), 255), len2, 510);
    for (int32_t j = 1; j <= o_.nlevels; ++j) {
      const double v = levelValue(j);
      // A level whose factor value is system-missing gets no legend text.
      if (v == CMNGLB.sysmis) continue;
      host::CHBLKC(line2, 1, 255);
      host::XYVLLB(o_.factorrole.var, wa_.cell(Idx8{factorvals_ + (j - 1) + o_.nlevels * (k_ - 1)}),
                   20, line2, len2, 85, wa_);
      host::XYLGND(c, j, std::string_view(line2.data(), 255), len2);
    }
  }
  host::XYCONS(c, 0, -4, 7, tmax_, 230);
  host::XYCONS(c, 0, -3, 6, tmin_, 230);
}

// Builds one chart in two passes over the steps: the first finds the vertical range, which the
// scale and the character plot need before they can be created, and the second sends the points.
bool StratumPlots::chart(int32_t kind) {
  int32_t c = 0;
  defineChart(kind, c);
  // Survival keeps the fixed range 0 to 1; the data are searched only for the log kinds.
  double low = 0, high = 1;
  if (kind != kSurvival) {
    bool any = false;
    for (int32_t j = 1; j <= o_.nlevels; ++j)
      for (int32_t i = 1; i <= o_.capacity && time(i, j) >= 0; ++i) {
        double y = 0;
        // The range search must skip and stop at the same steps as the drawing loop below, or
        // points could fall outside the scale.
        if (surv(i, j) <= 0) break;
        if (!plotted(kind, surv(i, j), y)) continue;
        low = any ? std::min(low, y) : y;
        high = any ? std::max(high, y) : y;
        any = true;
      }
    // A cumulative hazard starts from 0, so its axis does too, whatever the smallest plotted value
    // is. Log minus log keeps its own minimum unless no point was found.
    if (kind == kHazard || !any) low = 0;
    if (!any) high = kind == kHazard ? 0 : 1;
  }
  host::XYCONS(c, 0, -5, 6, low, 240);
  host::XYCONS(c, 0, -6, 7, high, 240);
  double vlow = 0, vhigh = 0, vstep = 0;
  int32_t vtick = 0;
  host::LCHSCL(low, high, h_, vlow, vhigh, vstep, vtick, false, kind == kSurvival);
  const int32_t plot =
      host::LCHNEW(wa_, h_, W_, vstep, hstep_, vtick, htick_, vlow, vhigh, hlow_, hhigh_);
  // Without a character plot the chart is still completed, so that it is not left open.
  if (plot == 0) host::ERROR(20075, 2, 2);
  const char corner = host::CMNBOX.ch[kind == kHazard ? 5 : 6];
  int32_t points = 0;
  for (int32_t j = 1; j <= o_.nlevels; ++j) {
    // The point number runs on through all levels rather than restarting with each, and its final
    // value is the total given to XYSCIB. The chart gets the point even when there is no character
    // plot.
    auto send = [&](double x, double y, char symbol) {
      if (plot != 0) host::LCHPNT(wa_, plot, j, x, y, symbol, corner);
      host::XYVECT(c, ++points, j, 2, {x, y}, 570);
    };
    bool started = false;
    for (int32_t i = 1; i <= o_.capacity && time(i, j) >= 0; ++i) {
      // A level with at least one step is marked here, even if none of its values can be plotted
      // in this kind.
      if (i == 1) marks_[j - 1] = 1;
      double y = 0;
      if (!plotted(kind, surv(i, j), y)) {
        // Zero survival ends a log curve, while S = 1 in the log-minus-log kind only skips the
        // step, since later steps may have lower values.
        if (kind != kSurvival && surv(i, j) <= 0) break;
        continue;
      }
      // A survival curve begins at 1 at the left end of the time range, with a different character
      // from the level's symbol, so the first drop is visible.
      if (kind == kSurvival && !started) send(tmin_, 1.0, host::CMNBOX.ch[0]);
      started = true;
      send(time(i, j), y, symbols_[j - 1]);
    }
  }
  host::XYSCIB(c, 19, points, wa_);
  if (points == 0) host::XYKILC(c, -30, true, wa_);
  host::XYENDC(c, wa_);
  bool charplot = false;
  host::QXYLOR(c, charplot, wa_);
  if (plot != 0 && charplot) {
    host::DPHEAD(wa_);
    // Two print lines of W_ characters in one string: the function name in the first half, the
    // stratum in the second.
    std::string title(2 * W_, ' ');
    KmPlotTitle(std::span<char>(title.data(), title.size()), W_, kind);
    host::LCHPRT(wa_, plot, title, W_, 2, std::string_view(xtitle_, 85), xlen_,
                 kVerticalLabel[kind], static_cast<int32_t>(kVerticalLabel[kind].size()));
    if (o_.hasfactor) legend();
  }
  // The character plot is released whether or not it was printed.
  if (plot != 0) host::LCHDEL(wa_, plot);
  if (host::XYOKHI(c, wa_) >= 0) host::XYPROM(c, 1, 0, wa_);
  return plot != 0;
}

// Lists two levels to a print line. At a width of 80 the symbols stand in columns 2 and 40, the
// labels start in columns 6 and 44, and each label has 80 / 2 - 10 = 30 columns.
void StratumPlots::legend() {
  auto line2 = prl(2);
  host::PUTSKP(1);
  host::CHBLKC(line2, 1, W_);
  bool half = false;
  for (int32_t j = 1; j <= o_.nlevels; ++j) {
    if (marks_[j - 1] == 0) continue;
    const int32_t col = half ? W_ / 2 : 2;
    line2[col - 1] = symbols_[j - 1];
    host::CHMVCC(" - ", 1, line2, col + 1, 3);
    KmLevelLabel(wa_, wa_.cell(Idx8{factorvals_ + (j - 1) + o_.nlevels * (k_ - 1)}), line2,
                 col + 4, W_ / 2 - 10, 2, true);
    if (half) {
      host::PRTLNC(CMNGLB.listunit, 1, std::string_view(line2.data(), 255), W_);
      host::LINECK(1);
      host::CHBLKC(line2, 1, W_);
    }
    half = !half;
  }
  // With an odd number of listed levels the last line is only half filled and still has to be
  // printed.
  if (half) {
    host::PRTLNC(CMNGLB.listunit, 1, std::string_view(line2.data(), 255), W_);
    host::LINECK(1);
  }
}

void StratumPlots::run() {
  W_ = CMNGLB.pagewidth;
  host::DICGET(o_.timevar);
  std::memset(xtitle_, ' ', 85);
  host::VRLABG(85, std::span<char>(xtitle_, 85), xlen_);
  // A time variable without a label is titled by its name.
  if (xlen_ == 0) {
    std::string_view name = trimmed(host::CMADIC.varname, 8);
    std::memcpy(xtitle_, name.data(), name.size());
    xlen_ = static_cast<int32_t>(name.size());
  }
  const int32_t base =
      CMNGLB.pagelength >= host::kPagingOff ? 57 : std::min(120, CMNGLB.pagelength);
  // The height leaves 8 lines plus up to 3 for the legend, and is at least 9. A base of 59 with 4
  // levels gives 59 - 3 - 8 = 48.
  h_ = std::max(9, base - std::min(o_.nlevels / 2 + 1, 3) - 8);
  bool any = false;
  for (int32_t j = 1; j <= o_.nlevels; ++j)
    for (int32_t i = 1; i <= o_.capacity && time(i, j) >= 0; ++i) {
      tmin_ = any ? std::min(tmin_, time(i, j)) : time(i, j);
      tmax_ = any ? std::max(tmax_, time(i, j)) : time(i, j);
      any = true;
    }
  // A smallest time of up to 10 moves the axis start to 0; a larger one moves it to a power of
  // ten. Survival curves also start at this time.
  tmin_ = tmin_ <= 10 ? 0.0 : std::pow(10.0, host::ILOG10(tmin_));
  host::LCHSCL(tmin_, tmax_, W_ - 12, hlow_, hhigh_, hstep_, htick_, true, false);
  const bool wanted[4] = {false, o_.plotsurvival, o_.plotlogsurv, o_.plothazard};
  for (int32_t kind = kSurvival; kind <= kHazard; ++kind)
    if (wanted[kind] && !chart(kind)) break;
}

}  // namespace

// Compares all levels, including those left blank by KmPlotSymbols, so two blank symbols count as
// a repeat.
bool KmSymbolsRepeat(const char* symbols) {
  const int32_t n = kmOptions().nlevels;
  for (int32_t a = 0; a < n; ++a)
    for (int32_t b = a + 1; b < n; ++b)
      if (symbols[a] == symbols[b]) return true;
  return false;
}

// Tries three sources in turn and takes the first that gives distinct symbols: the first non-blank
// character of the value labels, then that of the values themselves, then a fixed alphabet.
// System-missing levels stay blank in the first two.
void KmPlotSymbols(WorkArea& wa, char* symbols, int32_t stratum, int32_t factorvals) {
  const KmOptions& o = kmOptions();
  const KmVariableRole& f = o.factorrole;
  const int32_t n = o.nlevels;
  std::memset(symbols, ' ', n);
  auto value = [&](int32_t j) -> host::Cell8& {
    return wa.cell(Idx8{factorvals + (j - 1) + n * (stratum - 1)});
  };
  auto present = [&](int32_t j) { return !isSysmisCell(value(j)); };
  if (o.hasfactor) {
    bool ok = f.nlabels > 0 && f.width <= 8;
    if (ok) {
      host::DICGET(f.var);
      for (int32_t j = 1; j <= n && ok; ++j) {
        if (!present(j)) continue;
        char label[60];
        host::VLBLST(1, &value(j), 60, std::span<char>(label, 60));
        const char* c = std::find_if(label, label + 60, [](char x) { return x != ' '; });
        if (c == label + 60) ok = false;
        else symbols[j - 1] = *c;
      }
      if (ok && !KmSymbolsRepeat(symbols)) return;
    }
    // The first attempt may have filled some symbols before failing, so all are cleared again.
    std::memset(symbols, ' ', n);
    ok = true;
    for (int32_t j = 1; j <= n && ok; ++j) {
      if (!present(j)) continue;
      if (f.width > 0) {
        symbols[j - 1] = value(j).c[0];
        continue;
      }
      char edited[40];
      const int32_t w = std::min(f.labelwidth, 40);
      const int32_t m = host::OBOCV(value(j).d, f.fmttype, w, f.fmtdecimals,
                                    std::span<char>(edited, 40));
      const char* c = std::find_if(edited, edited + m, [](char x) { return x != ' '; });
      // A minus sign would say nothing about which negative value is meant, so it rejects this
      // source for all levels.
      if (c == edited + m || *c == '-') ok = false;
      else symbols[j - 1] = *c == static_cast<char>(host::CMNLOC.cells[0]) ? '0' : *c;
    }
    if (ok && !KmSymbolsRepeat(symbols)) return;
  }
  for (int32_t i = 1; i <= n; ++i) {
    char c = kAlphabet[(i - 1) % 36];
    // After 36 levels the letters return in lower case, but digits have none: level 37 is 'a',
    // while level 63 is '1' again, like level 27.
    symbols[i - 1] = i > 36 ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
  }
}

// The title must have room for two lines of n characters, because the stratum line is copied to
// position n.
void KmPlotTitle(std::span<char> title, int32_t n, int32_t kind) {
  const KmOptions& o = kmOptions();
  std::fill(title.begin(), title.end(), ' ');
  std::string_view text = kind == kSurvival      ? "Survival Function "
                          : kind == kLogSurvival ? "Log Minus Log Survival Function "
                                                 : "Hazard Function ";
  std::string line(text);
  // The trailing blank becomes the plural 's', which is why only the plural form needs a blank
  // before "for": "Survival Functions for" against "Survival Function for".
  if (o.nlevels > 1) line[line.size() - 1] = 's';
  if (o.hasstrata) line += (o.nlevels > 1 ? " for" : "for");
  std::copy_n(line.begin(), std::min<size_t>(line.size(), n), title.begin());
  if (o.hasstrata) std::copy_n(host::CMNPRL.line[3], std::min(n, 255), title.begin() + n);
}

void KmPlots(WorkArea& wa, int32_t steps, int32_t stratum, int32_t plot, int32_t factorvals,
             std::span<const char> strataname, std::span<const char> stratumlabel) {
  const KmOptions& o = kmOptions();
  int32_t marks = 0, got = 0;
  host::GETMEM(marks, 4, o.nlevels, 4, got, wa);
  // A block smaller than requested is still owned here and must be given back before leaving.
  if (got < o.nlevels) {
    host::ERROR(20075, 2, 2);
    if (marks > 0) host::FREMEM(marks, 4, 4, got, wa);
    return;
  }
  // The symbols are written, one byte per level, straight into the caller's area at plot, so they
  // are not freed here.
  char* symbols = reinterpret_cast<char*>(&wa.f64(Idx8{plot}));
  KmPlotSymbols(wa, symbols, stratum, factorvals);
  StratumPlots(wa, steps, stratum, symbols, factorvals, strataname, stratumlabel,
               &wa.i32(host::Idx4{marks}))
      .run();
  host::FREMEM(marks, 4, 4, got, wa);
}

}  // namespace km
