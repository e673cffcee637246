// Character plots: the picture of points and step lines, and its framed print-out.
#include "host/charplot.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/editing.h"
#include "host/listing.h"
#include "host/session.h"

namespace host {
namespace {

constexpr int32_t kLabelWidth = 10;  // y tick labels, left of the frame
constexpr int32_t kMaxCells = 1000;  // rows or columns beyond this are a caller's mistake

struct GridPoint {
  int64_t col = 0;  // 0-based from the left
  int64_t row = 0;  // 0-based from the bottom
};

struct Plot {
  int32_t height = 0, columns = 0, width = 0;
  double vStep = 0, hStep = 0, vLow = 0, hLow = 0;
  int32_t vTick = 1, hTick = 1;
  std::vector<std::string> rows;          // top row first
  std::vector<std::vector<bool>> symbol;  // cells holding a point's symbol
  std::map<int32_t, GridPoint> last;      // each series' previous point

  bool inside(int64_t col, int64_t row) const {
    return col >= 0 && col < columns && row >= 0 && row < height;
  }
  char& cell(int64_t col, int64_t row) { return rows[size_t(height - 1 - row)][size_t(col)]; }
  bool isSymbol(int64_t col, int64_t row) const {
    return symbol[size_t(height - 1 - row)][size_t(col)];
  }
  // A line character: never over a symbol, never outside.
  void stroke(int64_t col, int64_t row, char c) {
    if (inside(col, row) && !isSymbol(col, row)) cell(col, row) = c;
  }
  void mark(int64_t col, int64_t row, char c) {
    if (!inside(col, row)) return;
    cell(col, row) = c;
    symbol[size_t(height - 1 - row)][size_t(col)] = true;
  }
  // The nearest grid position of a value; far-off values are clamped to stay integral.
  static int64_t grid(double v, double low, double step) {
    double g = std::round((v - low) / step);
    return static_cast<int64_t>(std::clamp(g, -1.0e6, 1.0e6));
  }
};

std::map<int32_t, Plot>& plots() {
  static std::map<int32_t, Plot> p;
  return p;
}
int32_t nextHandle = 0;

// Plots left at the end of a command are deleted (and counted as left behind).
const bool registered = [] {
  registerCommandEndHook("character plots", [] {
    auto n = static_cast<int64_t>(plots().size());
    plots().clear();
    return n;
  });
  return true;
}();

Plot* find(int32_t handle, const char* service) {
  auto it = plots().find(handle);
  if (it != plots().end()) return &it->second;
  internalNote(952, std::string(service) + ": no plot with handle " + std::to_string(handle));
  return nullptr;
}

char box(int32_t position) { return CMNBOX.ch[position - 1]; }

std::string_view trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// text(1..length), cut to the text.
std::string_view field(std::string_view text, int32_t length) {
  return text.substr(0, size_t(std::clamp<int32_t>(length, 0, int32_t(text.size()))));
}

// A tick's value, with the rounding dust of low + k*step removed.
double tickValue(double low, double step, int64_t k, double scale) {
  double v = low + step * double(k);
  return std::abs(v) < 1e-9 * scale ? 0.0 : v;
}

std::string shortest(double v, int32_t w) {
  char buf[16];
  GCONVR(v, w, std::span<char>(buf, size_t(w)));
  return std::string(trimmed(std::string_view(buf, size_t(w))));
}

// Places text into line from 0-based column at, growing the line as needed.
void place(std::string& line, size_t at, std::string_view text) {
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  line.replace(at, text.size(), text);
}

// The text centred over columns from .. from+span-1 (0-based), starting no left of column 0.
std::string centred(std::string_view text, size_t from, size_t span) {
  std::string line;
  size_t centre = from + span / 2;
  place(line, centre >= text.size() / 2 ? centre - text.size() / 2 : 0, text);
  return line;
}

}  // namespace

int32_t LCHNEW(WorkArea& /*wa*/, int32_t height, int32_t width, double vStep, double hStep,
               int32_t vTick, int32_t hTick, double vLow, double vHigh, double hLow,
               double hHigh) {
  if (!(vStep > 0) || !(hStep > 0) || !std::isfinite(vStep) || !std::isfinite(hStep) ||
      !std::isfinite(vLow) || !std::isfinite(hLow) || !std::isfinite(hHigh) ||
      !std::isfinite(vHigh))
    return 0;
  double columns = std::round((hHigh - hLow) / hStep) + 1;
  if (height < 2 || height > kMaxCells || columns < 2 || columns > kMaxCells) return 0;
  Plot p;
  p.height = height;
  p.columns = static_cast<int32_t>(columns);
  p.width = width;
  p.vStep = vStep;
  p.hStep = hStep;
  p.vLow = vLow;
  p.hLow = hLow;
  p.vTick = std::max(vTick, 1);
  p.hTick = std::max(hTick, 1);
  p.rows.assign(size_t(height), std::string(size_t(p.columns), ' '));
  p.symbol.assign(size_t(height), std::vector<bool>(size_t(p.columns), false));
  int32_t handle = ++nextHandle;
  plots().emplace(handle, std::move(p));
  return handle;
}

void LCHPNT(WorkArea& wa, int32_t plot, int32_t series, double x, double y,
            std::string_view symbol, std::string_view corner) {
  LCHPNT(wa, plot, series, x, y, symbol.empty() ? ' ' : symbol[0],
         corner.empty() ? ' ' : corner[0]);
}

void LCHPNT(WorkArea& /*wa*/, int32_t plot, int32_t series, double x, double y, char symbol,
            char corner) {
  Plot* p = find(plot, "LCHPNT");
  if (!p || !std::isfinite(x) || !std::isfinite(y)) return;
  GridPoint now{Plot::grid(x, p->hLow, p->hStep), Plot::grid(y, p->vLow, p->vStep)};
  auto prev = p->last.find(series);
  if (prev != p->last.end()) {
    GridPoint from = prev->second;
    int64_t dc = now.col > from.col ? 1 : -1;
    if (now.col != from.col)
      for (int64_t c = from.col + dc; c != now.col; c += dc) p->stroke(c, from.row, box(1));
    if (now.row != from.row) {
      p->stroke(now.col, from.row, corner);
      int64_t dr = now.row > from.row ? 1 : -1;
      for (int64_t r = from.row + dr; r != now.row; r += dr) p->stroke(now.col, r, box(2));
    }
  }
  p->mark(now.col, now.row, symbol);
  p->last[series] = now;
}

void LCHPRT(WorkArea& /*wa*/, int32_t plot, std::string_view title, int32_t titleLength,
            int32_t titleLines, std::string_view xTitle, int32_t xLength, std::string_view yTitle,
            int32_t yLength) {
  Plot* p = find(plot, "LCHPRT");
  if (!p) return;
  const size_t left = kLabelWidth;  // 0-based column of the left frame line
  const size_t right = left + size_t(p->columns) + 1;
  // The right frame line is left out when the page has no room for it.
  const bool rightFrame = int32_t(right) < std::max(p->width, 1);
  const size_t span = right - left + 1;
  double vScale = std::max(std::abs(p->vLow), std::abs(p->vLow + p->vStep * (p->height - 1)));
  double hScale = std::max(std::abs(p->hLow), std::abs(p->hLow + p->hStep * (p->columns - 1)));

  std::vector<std::string> out;
  titleLength = std::max(titleLength, 0);
  for (int32_t i = 0; i < std::max(titleLines, 0); ++i) {
    size_t from = size_t(i) * size_t(titleLength);
    std::string_view t = from < title.size() ? title.substr(from, size_t(titleLength)) : "";
    out.push_back(centred(trimmed(t), left, span));
  }
  out.emplace_back(trimmed(field(yTitle, yLength)));

  auto frameLine = [&](char leftCorner, char rightCorner, char tick) {
    std::string line(left, ' ');
    line += leftCorner;
    for (int32_t c = 0; c < p->columns; ++c) line += c % p->hTick == 0 ? tick : box(1);
    if (rightFrame) line += rightCorner;
    return line;
  };
  out.push_back(frameLine(box(5), box(7), box(11)));
  for (int32_t r = p->height - 1; r >= 0; --r) {
    bool tick = r % p->vTick == 0;
    std::string line(left, ' ');
    if (tick) {
      char label[kLabelWidth];
      GCONVR(tickValue(p->vLow, p->vStep, r, vScale), kLabelWidth, label);
      line.assign(label, kLabelWidth);
    }
    line += tick ? box(9) : box(2);
    line += p->rows[size_t(p->height - 1 - r)];
    if (rightFrame) line += tick ? box(8) : box(2);
    out.push_back(std::move(line));
  }
  out.push_back(frameLine(box(4), box(6), box(10)));

  // x tick labels centred under their ticks; one that would touch its left neighbour is
  // left out.
  std::string labels;
  size_t freeFrom = 0;
  int32_t labelWidth = std::clamp(p->hTick - 1, 1, 10);
  for (int32_t c = 0; c < p->columns; c += p->hTick) {
    std::string text = shortest(tickValue(p->hLow, p->hStep, c, hScale), labelWidth);
    size_t centre = left + 1 + size_t(c);
    size_t at = centre >= text.size() / 2 ? centre - text.size() / 2 : 0;
    if (at < freeFrom) continue;
    place(labels, at, text);
    freeFrom = at + text.size() + 1;
  }
  out.push_back(labels);
  out.push_back(centred(trimmed(field(xTitle, xLength)), left, span));

  listing().keepTogether(int32_t(out.size()));
  listing().beginPlot();
  for (const auto& line : out) listing().line(line);
}

void LCHDEL(WorkArea& /*wa*/, int32_t plot) {
  if (find(plot, "LCHDEL")) plots().erase(plot);
}

namespace test {
std::vector<std::string> plotArea(int32_t plot) {
  auto it = plots().find(plot);
  return it == plots().end() ? std::vector<std::string>{} : it->second.rows;
}
int32_t livePlots() { return static_cast<int32_t>(plots().size()); }
}  // namespace test

}  // namespace host
