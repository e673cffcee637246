// Our SVG writer for charts: a line or scatter chart in one panel, or a three-variable scatter
// as two panels (the third variable against the first and against the second).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "host/blocks.h"
#include "host/charts.h"
#include "charts/nicescale.h"

namespace host {
namespace {

// Okabe-Ito colours: told apart with the common colour-vision deficiencies. Yellow last, as
// it is faint on white.
constexpr const char* kPalette[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                    "#E69F00", "#56B4E9", "#000000", "#F0E442"};
// Taken from the array itself, so a colour added to kPalette also moves the point at which
// strokeStyle changes to the next dash.
constexpr int kPaletteSize = sizeof(kPalette) / sizeof(kPalette[0]);
// Beyond the palette, series are told apart by dashes as well.
constexpr const char* kDashes[] = {"", "6 3", "2 3", "8 3 2 3"};

constexpr double kCharWidth = 7.0;  // a rough width of one 12px character

// Appends the UTF-8 of one code point.
void appendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else {
    // Two bytes reach up to U+07FF, which is enough because xml() passes in single bytes: 0xE9
    // becomes 0xC3 0xA9.
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Text made safe for XML: markup characters escaped, control characters blanked, and bytes
// that are not UTF-8 read as Latin-1 (labels may come from older files).
std::string xml(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      // Each continue here belongs to the for loop, not the switch, so an escaped character skips
      // the byte tests below.
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&apos;"; continue;
      default: break;
    }
    if (c < 0x20) {
      out += ' ';
    } else if (c < 0x80) {
      out += char(c);
    } else {
      // n is the number of continuation bytes the lead byte calls for. Zero marks bytes that
      // cannot start a sequence: 0x80 to 0xC1, and 0xF5 upwards.
      size_t n = c >= 0xF5 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
      bool valid = n > 0;
      // The size test comes before the read, so a sequence cut off at the end of the text counts
      // as not valid and its bytes are read as Latin-1.
      for (size_t k = 1; valid && k <= n; ++k)
        valid = i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
      if (valid) {
        out.append(s.substr(i, n + 1));
        // The loop's own ++i steps over the lead byte, so only the n continuation bytes are added
        // here.
        i += n;
      } else {
        // Only this byte is converted and i stays on it, so the next byte is judged afresh and may
        // start a proper sequence.
        appendUtf8(out, c);
      }
    }
  }
  return out;
}

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The range and marks of one axis. The mapping in panel() divides by hi - lo and label() takes the
// logarithm of step, so hi must differ from lo and step must be positive.
struct Axis {
  double lo = 0, hi = 1, step = 0.2;
  std::vector<double> ticks;
  std::vector<double> references;
  std::string label(double v) const {
    char buf[32];
    // Ticks come from repeated addition, so the one at zero may be a tiny remainder. Without this
    // it could print as "-0.0" or as a number with a large negative exponent.
    if (std::abs(v) < 1e-9 * step) v = 0;
    // The format is chosen from the ends of the axis rather than from v, so the labels of one axis
    // all use the same form.
    double mag = std::max(std::abs(lo), std::abs(hi));
    if (mag >= 1e6 || (mag > 0 && mag < 1e-4)) {
      std::snprintf(buf, sizeof buf, "%g", v);
    } else {
      // The step sets the decimals: 0.2 has logarithm -0.7, floor -1, so 1 decimal; 0.05 gives 2;
      // 20 gives 0. The 1e-9 keeps a step such as 0.001 from getting an extra decimal when its
      // logarithm lands just under -3.
      int decimals = std::max(0, -int(std::floor(std::log10(step) + 1e-9)));
      std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    }
    return buf;
  }
};

bool usable(double v) { return std::isfinite(v) && v != kSysmis; }

// An axis between the chart's constants for `code`, or around the data when it has none.
Axis makeAxis(const Chart& chart, int32_t code, const std::vector<double>& data) {
  bool haveLo = false, haveHi = false;
  Axis a;
  for (const ChartConstant& k : chart.constants) {
    if (k.code != code || !usable(k.value)) continue;
    // A later bound of the same type replaces an earlier one, while reference values of type 3
    // accumulate.
    if (k.type == 6) a.lo = k.value, haveLo = true;
    if (k.type == 7) a.hi = k.value, haveHi = true;
    if (k.type == 3) a.references.push_back(k.value);
  }
  double dmin = 0, dmax = 0;
  bool any = false;
  for (double v : data)
    if (usable(v)) {
      dmin = any ? std::min(dmin, v) : v;
      dmax = any ? std::max(dmax, v) : v;
      any = true;
    }
  // With no usable data the axis is one unit long: it ends at the given upper bound, starts at the
  // given lower bound, or runs from 0 to 1 when neither is given.
  if (!haveLo) a.lo = any ? dmin : (haveHi ? a.hi - 1 : 0);
  if (!haveHi) a.hi = any ? dmax : a.lo + 1;
  if (a.lo > a.hi) std::swap(a.lo, a.hi);
  // A range of no length would make panel() divide by zero. A free bound moves out by a tenth of
  // the value, or by 1 at zero; when both bounds are fixed and equal, the upper one gives way.
  if (a.hi == a.lo) {
    double widen = a.lo != 0 ? 0.1 * std::abs(a.lo) : 1.0;
    if (!haveLo) a.lo -= widen;
    if (!haveHi || haveLo) a.hi += widen;
  }
  // Data never sits on the frame: a free bound gets 5% room before it is rounded.
  double room = 0.05 * (a.hi - a.lo);
  if (!haveLo) a.lo -= room;
  if (!haveHi) a.hi += room;
  // Dividing by 7 and rounding up to a nice number keeps the ticks few. If all data are 50, the
  // range is widened to 45..55 and then 44.5..55.5; 11 / 7 = 1.57 gives step 2, and the rounding
  // below makes it 44..56.
  a.step = nice::atLeast((a.hi - a.lo) / 7);
  if (!haveLo) a.lo = nice::floorTo(a.lo, a.step);
  // Negating before and after turns the round-down into a round-up, so the free upper bound moves
  // outward.
  if (!haveHi) a.hi = -nice::floorTo(-a.hi, a.step);
  // The first tick is the smallest multiple of step not below lo: a fixed lo of 3 with step 2
  // starts at 4. The tolerance keeps the last tick when the additions overshoot hi by a rounding
  // error.
  for (double t = -nice::floorTo(-a.lo, a.step); t <= a.hi + 1e-9 * a.step; t += a.step)
    a.ticks.push_back(t);
  return a;
}

// The plot area in SVG units: x and y are its top left corner, and y grows downward.
struct Rect {
  double x, y, w, h;
};

// Which value of a point goes to axis 1, 2 or 3 (the 490 array), else the natural order.
size_t component(const Chart& chart, int32_t axis) {
  auto it = chart.arrays.find(kChartComponents);
  if (it != chart.arrays.end())
    for (size_t i = 0; i < it->second.size(); ++i)
      if (it->second[i] == axis) return i;
  // Axes count from 1 and values from 0. The index may lie beyond a point's values, so callers
  // compare it with the size before using it.
  return size_t(axis - 1);
}

// Takes the points of all series, so they share one scale. Points too short to hold comp are left
// out; missing values stay in, and makeAxis filters them.
std::vector<double> valuesOf(const Chart& chart, size_t comp) {
  std::vector<double> v;
  for (const ChartPoint& p : chart.points)
    if (comp < p.values.size()) v.push_back(p.values[comp]);
  return v;
}

// Joins the defined series with those that occur only in points. A number's position in this
// sorted list picks its colour and dash, and both the panels and the legend rely on that same
// order.
std::vector<int32_t> seriesNumbers(const Chart& chart) {
  std::vector<int32_t> s;
  for (const auto& [n, _] : chart.series) s.push_back(n);
  for (const ChartPoint& p : chart.points)
    if (std::find(s.begin(), s.end(), p.series) == s.end()) s.push_back(p.series);
  std::sort(s.begin(), s.end());
  return s;
}

// A series that has points but no definition is drawn as markers.
int32_t seriesType(const Chart& chart, int32_t s) {
  auto it = chart.series.find(s);
  return it == chart.series.end() ? kSeriesMarkers : it->second.type;
}

std::string strokeStyle(size_t index, double width) {
  std::string s = "stroke=\"" + std::string(kPalette[index % kPaletteSize]) +
                  "\" stroke-width=\"" + num(width) + "\" fill=\"none\"";
  // The dash changes once the colours are used up: index 9 takes the second colour with dash "6
  // 3". The pairs repeat after 32 series.
  const char* dash = kDashes[(index / kPaletteSize) % 4];
  if (*dash) s += " stroke-dasharray=\"" + std::string(dash) + "\"";
  return s;
}

// A "+" mark, as survival plots mark censored times.
std::string plusMark(double x, double y, double r) {
  // Each stroke begins with an absolute move, so marks can be strung together in one path: (10,
  // 20) with r = 4 gives "M6.00 20.00h8.00M10.00 16.00v8.00".
  return "M" + num(x - r) + " " + num(y) + "h" + num(2 * r) + "M" + num(x) + " " + num(y - r) +
         "v" + num(2 * r);
}

// Builds one SVG document by appending to out_ in drawing order. It keeps only a reference to the
// chart, which must outlive it, and render() is meant to run once per object because out_ and
// panels_ are not reset.
class Writer {
 public:
  explicit Writer(const Chart& chart) : chart_(chart) {}

  std::string render() {
    bool threeVariable = chart_.kind == kChartThreeVariable;
    double width = threeVariable ? 900 : 760, height = 500;
    // The legend is worked out before anything is written, because its width is part of the
    // document width that head() puts in the first tag.
    std::vector<std::string> legend = legendEntries();
    double legendWidth = 0;
    if (!legend.empty()) {
      size_t longest = chart_.text(kChartLegendTitle).size();
      for (const auto& e : legend) longest = std::max(longest, e.size() + 4);
      // Lengths are in bytes, and the 4 added to each entry leave room for its line sample. A
      // longest entry of 10 bytes gives 14 * 7 + 30 = 128; the result is held between 120 and 280.
      legendWidth = std::clamp(double(longest) * kCharWidth + 30, 120.0, 280.0);
      width += legendWidth;
    }
    head(width, height);
    double top = titles(width - legendWidth);
    std::string footnote = chart_.text(kChartFootnote);
    // The space below the plot holds the tick labels and, 42 units down, the axis title. A
    // footnote needs a further 18.
    double bottom = height - (footnote.empty() ? 62 : 80);
    if (!footnote.empty())
      out_ << "<text x=\"12\" y=\"" << num(height - 12) << "\" font-size=\"11\" "
           << "font-style=\"italic\" fill=\"#444\">" << xml(footnote) << "</text>\n";
    double left = 78, right = width - legendWidth - 24;
    if (threeVariable) {
      // The gap holds the second panel's tick labels and rotated title, as the left margin does
      // for the first. The legend's width cancels out, so each panel is (876 - 78 - 84) / 2 = 357
      // wide.
      double gap = 84, w = (right - left - gap) / 2;
      // One y axis serves both panels, so equal heights mean equal values of the third variable.
      Axis y = axisFor(3, kChartThirdAxis);
      panel({left, top, w, bottom - top}, axisFor(1, kChartXAxis), y, 1, 3, axisTitle(1), axisTitle(3));
      panel({left + w + gap, top, w, bottom - top}, axisFor(2, kChartYAxis), y, 2, 3,
            axisTitle(2), axisTitle(3));
    } else {
      panel({left, top, right - left, bottom - top}, axisFor(1, kChartXAxis),
            axisFor(2, kChartYAxis), 1, 2, titleOr(kChartXTitle, 1), titleOr(kChartYTitle, 2));
    }
    if (!legend.empty()) legendBox(width - legendWidth - 8, top, legend);
    out_ << "</svg>";
    return out_.str();
  }

 private:
  void head(double width, double height) {
    // The viewBox repeats the size, so a page that limits the width scales the whole drawing with
    // its text.
    out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(width) << "\" height=\""
         << num(height) << "\" viewBox=\"0 0 " << num(width) << " " << num(height) << "\" "
         << "font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"12\">\n"
         << "<title>" << xml(chart_.name.empty() ? chart_.text(kChartTitle1) : chart_.name)
         << "</title>\n"
         << "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  }

  // Title lines centred above the panels; returns the top of the plot area.
  double titles(double width) {
    double y = 30;
    std::string t1 = chart_.text(kChartTitle1), t2 = chart_.text(kChartTitle2);
    if (!t1.empty())
      out_ << "<text x=\"" << num(width / 2) << "\" y=\"" << num(y) << "\" text-anchor=\"middle\" "
           << "font-size=\"17\" font-weight=\"bold\">" << xml(t1) << "</text>\n";
    if (!t2.empty()) {
      y += 20;
      out_ << "<text x=\"" << num(width / 2) << "\" y=\"" << num(y) << "\" text-anchor=\"middle\" "
           << "font-size=\"13\">" << xml(t2) << "</text>\n";
    }
    // Gives 52, or 72 when there is a second title line. Without a first title its space stays
    // reserved.
    return y + 22;
  }

  Axis axisFor(int32_t axis, int32_t code) {
    // Passes through component(), as panel() does for the points, so the scale and the drawn
    // values come from the same place in each point.
    return makeAxis(chart_, code, valuesOf(chart_, component(chart_, axis)));
  }
  std::string axisTitle(int32_t axis) const {
    auto it = chart_.axisLabels.find(axis);
    return it == chart_.axisLabels.end() ? std::string() : it->second;
  }
  std::string titleOr(int32_t code, int32_t axis) const {
    std::string t = chart_.text(code);
    return t.empty() ? axisTitle(axis) : t;
  }

  void panel(Rect r, const Axis& x, const Axis& y, int32_t xAxis, int32_t yAxis,
             const std::string& xTitle, const std::string& yTitle) {
    auto px = [&](double v) { return r.x + (v - x.lo) / (x.hi - x.lo) * r.w; };
    // Subtracted from the bottom edge because SVG's y grows downward: y.lo lands on the bottom of
    // the frame and y.hi on the top.
    auto py = [&](double v) { return r.y + r.h - (v - y.lo) / (y.hi - y.lo) * r.h; };
    // Ids are unique across charts, as the HTML listing holds many in one page.
    std::string clip = "c" + std::to_string(chart_.command) + "-" +
                       std::to_string(chart_.number) + "-" + std::to_string(++panels_);
    // The clip area is 3 units larger than the frame on each side, so that lines and marks lying
    // on the frame are not cut in half.
    out_ << "<defs><clipPath id=\"" << clip << "\"><rect x=\"" << num(r.x - 3) << "\" y=\""
         << num(r.y - 3) << "\" width=\"" << num(r.w + 6) << "\" height=\"" << num(r.h + 6)
         << "\"/></clipPath></defs>\n";
    // Grid and tick labels.
    out_ << "<g stroke=\"#e3e3e3\" stroke-width=\"1\">\n";
    for (double t : x.ticks)
      out_ << "<line x1=\"" << num(px(t)) << "\" y1=\"" << num(r.y) << "\" x2=\"" << num(px(t))
           << "\" y2=\"" << num(r.y + r.h) << "\"/>\n";
    for (double t : y.ticks)
      out_ << "<line x1=\"" << num(r.x) << "\" y1=\"" << num(py(t)) << "\" x2=\""
           << num(r.x + r.w) << "\" y2=\"" << num(py(t)) << "\"/>\n";
    out_ << "</g>\n<g fill=\"#222\">\n";
    for (double t : x.ticks)
      out_ << "<text x=\"" << num(px(t)) << "\" y=\"" << num(r.y + r.h + 18)
           << "\" text-anchor=\"middle\">" << xml(x.label(t)) << "</text>\n";
    for (double t : y.ticks)
      out_ << "<text x=\"" << num(r.x - 8) << "\" y=\"" << num(py(t) + 4)
           << "\" text-anchor=\"end\">" << xml(y.label(t)) << "</text>\n";
    out_ << "</g>\n<g stroke=\"#222\" stroke-width=\"1\">\n";
    for (double t : x.ticks)
      out_ << "<line x1=\"" << num(px(t)) << "\" y1=\"" << num(r.y + r.h) << "\" x2=\""
           << num(px(t)) << "\" y2=\"" << num(r.y + r.h + 5) << "\"/>\n";
    for (double t : y.ticks)
      out_ << "<line x1=\"" << num(r.x - 5) << "\" y1=\"" << num(py(t)) << "\" x2=\"" << num(r.x)
           << "\" y2=\"" << num(py(t)) << "\"/>\n";
    out_ << "<rect x=\"" << num(r.x) << "\" y=\"" << num(r.y) << "\" width=\"" << num(r.w)
         << "\" height=\"" << num(r.h) << "\" fill=\"none\"/>\n</g>\n";
    // Axis titles.
    out_ << "<text x=\"" << num(r.x + r.w / 2) << "\" y=\"" << num(r.y + r.h + 42)
         << "\" text-anchor=\"middle\" font-size=\"13\">" << xml(xTitle) << "</text>\n";
    // The title turns about its own anchor point, so that it stays centred on the panel's height
    // after the rotation.
    double ty = r.y + r.h / 2, tx = r.x - 56;
    out_ << "<text x=\"" << num(tx) << "\" y=\"" << num(ty) << "\" text-anchor=\"middle\" "
         << "font-size=\"13\" transform=\"rotate(-90 " << num(tx) << " " << num(ty) << ")\">"
         << xml(yTitle) << "</text>\n";
    // Reference lines, then the series, clipped to the plot area.
    out_ << "<g clip-path=\"url(#" << clip << ")\">\n";
    // Reference values take no part in setting the range, so one may fall outside the axis; the
    // clip path then hides it.
    for (double v : x.references)
      out_ << "<line class=\"reference\" x1=\"" << num(px(v)) << "\" y1=\"" << num(r.y)
           << "\" x2=\"" << num(px(v)) << "\" y2=\"" << num(r.y + r.h)
           << "\" stroke=\"#777\" stroke-dasharray=\"4 3\"/>\n";
    for (double v : y.references)
      out_ << "<line class=\"reference\" x1=\"" << num(r.x) << "\" y1=\"" << num(py(v))
           << "\" x2=\"" << num(r.x + r.w) << "\" y2=\"" << num(py(v))
           << "\" stroke=\"#777\" stroke-dasharray=\"4 3\"/>\n";
    size_t xc = component(chart_, xAxis), yc = component(chart_, yAxis);
    std::vector<int32_t> all = seriesNumbers(chart_);
    for (size_t i = 0; i < all.size(); ++i) series(all[i], i, xc, yc, px, py);
    out_ << "</g>\n";
  }

  template <class X, class Y>
  void series(int32_t s, size_t index, size_t xc, size_t yc, X px, Y py) {
    // A three-variable chart draws markers whatever type its series are given.
    int32_t type = chart_.kind == kChartThreeVariable ? kSeriesMarkers : seriesType(chart_, s);
    std::string d;
    bool first = true;
    for (const ChartPoint& p : chart_.points) {
      if (p.series != s || xc >= p.values.size() || yc >= p.values.size()) continue;
      double x = p.values[xc], y = p.values[yc];
      // A point with a missing value is passed over without ending the path, so a line joins the
      // neighbours on either side of it.
      if (!usable(x) || !usable(y)) continue;
      if (type == kSeriesMarkers) {
        // noMarker matters only here: in a line or step series the point still shapes the path.
        if (!p.noMarker) d += plusMark(px(x), py(y), 4);
      } else if (first) {
        d += "M" + num(px(x)) + " " + num(py(y));
      } else if (type == kSeriesStep) {
        // Keeps the old height up to the new x and then changes it: from (0, 1) to (2, 0.5) runs
        // level to 2 and drops there. Points are taken in stored order, not sorted by x.
        d += "H" + num(px(x)) + "V" + num(py(y));
      } else {
        d += "L" + num(px(x)) + " " + num(py(y));
      }
      first = false;
    }
    // A series with nothing to draw leaves no path but keeps its index, so the colours of the
    // others do not shift.
    if (d.empty()) return;
    out_ << "<path class=\"series\" data-series=\"" << s << "\" d=\"" << d << "\" "
         << strokeStyle(index, type == kSeriesMarkers ? 1.5 : 2) << " stroke-linejoin=\"round\"/>\n";
  }

  // Legend entries (one per series, in series order), empty when the chart shows none.
  std::vector<std::string> legendEntries() const {
    std::vector<std::string> entries;
    if (!chart_.hasSetting(kChartLegend, 1)) return entries;
    bool anyText = false;
    for (int32_t s : seriesNumbers(chart_)) {
      auto it = chart_.series.find(s);
      std::string t = it == chart_.series.end() ? std::string() : it->second.legend;
      anyText = anyText || !t.empty();
      entries.push_back(t.empty() ? "Series " + std::to_string(s) : t);
    }
    // Made-up "Series n" names only fill gaps between real ones: if no series has a legend text,
    // there is no legend at all.
    if (!anyText) entries.clear();
    return entries;
  }

  void legendBox(double x, double y, const std::vector<std::string>& entries) {
    out_ << "<g class=\"legend\">\n";
    std::string title = chart_.text(kChartLegendTitle);
    double line = y + 4;
    if (!title.empty()) {
      out_ << "<text x=\"" << num(x) << "\" y=\"" << num(line) << "\" font-weight=\"bold\">"
           << xml(title) << "</text>\n";
      line += 20;
    }
    // Pairs with entries by position, which holds because legendEntries() walks the same sorted
    // list.
    std::vector<int32_t> all = seriesNumbers(chart_);
    for (size_t i = 0; i < entries.size(); ++i, line += 20) {
      int32_t type = seriesType(chart_, all[i]);
      // The sample is 22 units wide, with the mark centred at 11 and the text starting at 30.
      // Lifting it 4 above the baseline puts it level with the middle of the letters.
      std::string d = type == kSeriesMarkers ? plusMark(x + 11, line - 4, 5)
                                             : "M" + num(x) + " " + num(line - 4) + "h22";
      out_ << "<path d=\"" << d << "\" " << strokeStyle(i, 2) << "/>\n"
           << "<text x=\"" << num(x + 30) << "\" y=\"" << num(line) << "\">" << xml(entries[i])
           << "</text>\n";
    }
    out_ << "</g>\n";
  }

  const Chart& chart_;
  std::ostringstream out_;
  // Numbers the clip paths within the chart, so the two panels of one chart get different ids.
  int panels_ = 0;
};

}  // namespace

// The result is a bare svg element with no XML declaration, so it can be placed directly inside an
// HTML page.
std::string renderChartSvg(const Chart& chart) { return Writer(chart).render(); }

}  // namespace host
