// The character-plot record: set-up (scales, frame, labels, titles), points, printing.
#include "loglinear/shared/ll_charplot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "host/blocks.h"
#include "host/charplot.h"
#include "host/editing.h"
#include "host/listing.h"

namespace llshared {

namespace {

// Draws character plots inside a flat char record: 4-byte numeric cells at the front, then
// fixed-length text rows from byte 160. LlCharPlotSetUp has to succeed first; it writes scales and
// frame and sets the ready mark last, and points, row extraction and printing pass over a record
// without it. LlCharPlotPoints then raises the symbol at each point's position, and
// LlPrintCharPlots sets ready plots side by side when the width allows. The size from
// LlCharPlotCells must stay in step with the row layout in set-up.
constexpr std::string_view kSymbols = " 12345678ABCDEFGHIJK*";
constexpr int32_t kReadyMark = 0x504C4F54;  // cell 5: set up in full

// Header cells, 1-based as the record is laid out.
enum Cell : int32_t {
  kXMin = 1, kXMax = 2, kYMin = 3, kYMax = 4, kReady = 5, kW = 7, kH = 8, kXStep = 9,
  kXOrigin = 10, kYStep = 11, kYOrigin = 12, kRowsUsed = 15, kE = 16, kRowChars = 17,
  kBottomLeft = 18, kBlank = 19, kZero = 20
};

// Uses memcpy because the record is plain chars with no alignment promised. T must be 4 bytes
// wide; cell 5 sits at byte 16. There is no bounds check, so the header size has to be tested
// beforehand.
template <class T>
T get(std::span<const char> r, int32_t cell) {
  T v;
  std::memcpy(&v, r.data() + 4 * (cell - 1), 4);
  return v;
}
template <class T>
void put(std::span<char> r, int32_t cell, T v) {
  std::memcpy(r.data() + 4 * (cell - 1), &v, 4);
}

struct Picture {
  std::span<char> r;
  int32_t rowChars;
  char& at(int32_t row, int32_t col) {
    return r[static_cast<size_t>(160 + rowChars * (row - 1) + col - 1)];
  }
  // Clips text at the row's ends so that a label cannot spill into a neighbouring row; the row
  // number itself is not checked.
  void place(int32_t row, int32_t col, std::string_view text) {
    for (size_t j = 0; j < text.size(); ++j)
      if (col + static_cast<int32_t>(j) >= 1 && col + static_cast<int32_t>(j) <= rowChars)
        at(row, col + static_cast<int32_t>(j)) = text[j];
  }
};

// The nearest grid position of origin / step, halves away from zero.
int32_t gridOrigin(float origin, float step) {
  const double q = double(origin) / double(step);
  return static_cast<int32_t>(q >= 0 ? q + 0.5 : q - 0.5);
}

// GCONVR's 7 characters of the single-precision value at a tick.
std::string tickLabel(double value) {
  std::array<char, 7> text{};
  host::GCONVR(double(float(value)), 7, text);
  return {text.data(), text.size()};
}

char box(int32_t position) { return host::CMNBOX.ch[position - 1]; }

// The plot-area index of v: -1 below lo, n above hi, else its rounded grid offset, kept
// within the frame. v is compared in single precision, as the limits were taken.
int32_t plotIndex(double value, float lo, float hi, float origin, float step, int32_t n) {
  const float v = float(value);
  if (v < lo) return -1;
  if (v > hi) return n;
  const double q = (double(v) - origin) / step + 0.5;
  return static_cast<int32_t>(std::clamp(q, -1.0, double(n) + 1.0));
}

}  // namespace

// A 30-line page gives 16 rows, a page of 60 is capped at 40, and 14 or fewer give 0.
int32_t LlPlotRows(int32_t pageLength) {
  return std::clamp(pageLength - 14, 0, 40);
}

int32_t LlCharPlotCells(int32_t rows) {
  // Covers rows + 15 lines of kLlPlotColumns + 15 characters in 4-byte cells, at least what set-up
  // requires for a plot of that height and width.
  return ((rows + 15) * (4 + kLlPlotColumns + 11)) / 4 + kLlPlotHeader;
}

int32_t LlCharPlotSetUp(std::span<char> record, double xmin, double xmax, double ymin,
                        double ymax, int32_t w, int32_t h, std::string_view xTitle,
                        std::string_view yTitle, std::string_view title) {
  const auto available = static_cast<int64_t>(record.size() / 4);
  if (available < kLlPlotHeader) return -1;
  // Row length in cells, rounded down yet long enough for the right frame at column w + 12: w = 60
  // gives 18 cells, 72 characters.
  const int32_t e = (w + 15) / 4;
  // Cleared first, so a return of -2 leaves the record unready even if it held a plot before.
  put(record, kReady, int32_t{0});
  put(record, kXMin, float(xmin));
  put(record, kXMax, float(xmax));
  put(record, kYMin, float(ymin));
  put(record, kYMax, float(ymax));
  put(record, kW, w);
  put(record, kH, h);
  put(record, kRowsUsed, h + 9);
  put(record, kE, e);
  put(record, kRowChars, 4 * e);
  put(record, kBottomLeft, 160 + 4 * e * (h + 3) + 11);
  put(record, kZero, 0.0f);
  std::memset(record.data() + 4 * (kBlank - 1), ' ', 4);
  // A plot needs rows and columns to scale over (a page too short leaves none).
  if (w < 1 || h < 1) return -2;
  float xStep = 0, xOrigin = 0, yStep = 0, yOrigin = 0;
  int32_t status = 0;
  host::NELSCL(float(xmin), float(xmax), w + 1, xStep, xOrigin, status);
  if (status != 0 || !(xStep > 0)) return -2;
  host::NELSCL(float(ymin), float(ymax), h + 1, yStep, yOrigin, status);
  if (status != 0 || !(yStep > 0)) return -2;
  put(record, kXStep, xStep);
  put(record, kXOrigin, xOrigin);
  put(record, kYStep, yStep);
  put(record, kYOrigin, yOrigin);
  const int64_t required = static_cast<int64_t>(h + 15) * e + kLlPlotHeader;
  if (available < required) return -2;

  Picture p{record, 4 * e};
  std::memset(record.data() + 160, ' ', static_cast<size_t>(4 * e * (h + 15)));
  const int32_t gx = gridOrigin(xOrigin, xStep), gy = gridOrigin(yOrigin, yStep);
  // Top and bottom frame lines with the x ticks and their labels.
  for (int32_t X = gx - 1; X <= gx + w + 1; ++X) {
    const int32_t col = X - gx + 11;
    char top = box(1), bottom = box(1);
    if (X == gx - 1) top = box(5), bottom = box(4);
    else if (X == gx + w + 1) top = box(7), bottom = box(6);
    else if (X % 5 == 0) {
      top = box(1) == ' ' ? ' ' : box(11);
      bottom = box(1) == ' ' ? ' ' : box(10);
      // Labels are 7 wide but ticks 5 apart, so multiples of ten go one row lower than the others;
      // col - 6 makes the label end under its tick.
      p.place(X % 10 == 0 ? h + 7 : h + 6, col - 6, tickLabel(double(X) * xStep));
    }
    p.at(3, col) = top;
    p.at(h + 5, col) = bottom;
  }
  // Side frame lines with the y ticks and their labels.
  for (int32_t Y = gy; Y <= gy + h; ++Y) {
    // Y grows upward while rows count downward: gy lands on row h + 4, gy + h on row 4.
    const int32_t row = h + 4 - (Y - gy);
    char left = box(2), right = box(2);
    if (Y % 5 == 0) {
      left = box(2) == ' ' ? ' ' : box(9);
      right = box(2) == ' ' ? ' ' : box(8);
      p.place(row, 2, tickLabel(double(Y) * yStep));
    }
    p.at(row, 10) = left;
    p.at(row, w + 12) = right;
  }
  // The y title read downward beside the side frame, centred on it.
  const auto A = static_cast<int32_t>(std::min<size_t>(yTitle.size(), size_t(h + 3)));
  for (int32_t j = 1; j <= A; ++j) {
    // With h = 20 and a 10-character title, 25 - 10 - 6 + j gives rows 10 to 19.
    const int32_t row = h + 5 - A - (h - A + 3) / 2 + j;
    if (row >= 4 && row <= h + 4) p.at(row, 1) = yTitle[static_cast<size_t>(j - 1)];
  }
  const auto G = static_cast<int32_t>(std::min<size_t>(xTitle.size(), size_t(w + 3)));
  p.place(h + 9, 10 + (w + 3 - G) / 2, xTitle.substr(0, static_cast<size_t>(G)));
  const auto L = static_cast<int32_t>(std::min<size_t>(title.size(), size_t(w + 3)));
  p.place(1, (w + 24 - L) / 2, title.substr(0, static_cast<size_t>(L)));
  put(record, kReady, kReadyMark);
  // The cells left over, so a result of 0 or more means success.
  return static_cast<int32_t>(std::min<int64_t>(available - required, INT32_MAX));
}

bool LlCharPlotReady(std::span<const char> record) {
  return record.size() >= 4 * static_cast<size_t>(kLlPlotHeader) &&
         get<int32_t>(record, kReady) == kReadyMark;
}

void LlCharPlotPoints(std::span<char> record, std::span<const double> x,
                      std::span<const double> y) {
  if (!LlCharPlotReady(record)) return;
  const int32_t w = get<int32_t>(record, kW), h = get<int32_t>(record, kH);
  const int32_t rowChars = get<int32_t>(record, kRowChars);
  const int32_t bottomLeft = get<int32_t>(record, kBottomLeft);
  const size_t n = std::min(x.size(), y.size());
  for (size_t k = 0; k < n; ++k) {
    // A value that is not a number would pass both limit tests in plotIndex and has no valid
    // integer form.
    if (!std::isfinite(x[k]) || !std::isfinite(y[k])) continue;
    const int32_t i = plotIndex(x[k], get<float>(record, kXMin), get<float>(record, kXMax),
                                get<float>(record, kXOrigin), get<float>(record, kXStep), w);
    const int32_t j = plotIndex(y[k], get<float>(record, kYMin), get<float>(record, kYMax),
                                get<float>(record, kYOrigin), get<float>(record, kYStep), h);
    // bottomLeft is 1-based, hence the - 1; each step of j goes one row up.
    char& c = record[static_cast<size_t>(bottomLeft + i - j * rowChars - 1)];
    // A blank becomes 1, 8 becomes A, and K becomes *, which then stays. A character outside the
    // first 20 symbols, such as a frame line, also turns into *.
    const size_t found = kSymbols.substr(0, 20).find(c);
    c = found == std::string_view::npos ? '*' : kSymbols[found + 1];
  }
}

std::vector<std::string> LlCharPlotRows(std::span<const char> record) {
  std::vector<std::string> rows;
  if (!LlCharPlotReady(record)) return rows;
  const int32_t rowChars = get<int32_t>(record, kRowChars);
  // Takes just the h + 9 rows in use, not the spare ones up to h + 15.
  for (int32_t r = 0; r < get<int32_t>(record, kRowsUsed); ++r) {
    std::string row(record.data() + 160 + static_cast<ptrdiff_t>(rowChars) * r,
                    static_cast<size_t>(rowChars));
    // For an all-blank row npos + 1 is 0, so the whole row is erased.
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::array<LlPlotRecord, 2> LlPlotRecordPair(std::span<char> block) {
  const size_t half = block.size() / 2;
  std::array<LlPlotRecord, 2> pair{{{block.first(half), 1}, {block.subspan(half, half), 1}}};
  // Zeroed headers make both records unready until set-up, which also blanks the text area.
  for (const auto& r : pair)
    std::fill_n(r.record.begin(), std::min(r.record.size(), size_t(4 * kLlPlotHeader)), '\0');
  return pair;
}

namespace {

void printLine(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  if (line.empty()) line = " ";
  host::PRTSTR(line, static_cast<int32_t>(line.size()));
}

void printOne(const LlPlotRecord& rec, const LlPageContext& page) {
  const auto rows = LlCharPlotRows(rec.record);
  const auto count = static_cast<int32_t>(rows.size());
  LlPageBreakIfShort(page, count + 1);
  host::DSPLST(1, 1, " ", 1);
  for (const auto& row : rows) printLine(std::string(static_cast<size_t>(rec.margin), ' ') + row);
  LlReserveLines(page, count + 1);
}

}  // namespace

void LlPrintCharPlots(std::span<const LlPlotRecord> records, int32_t width,
                      const LlPageContext& page) {
  std::vector<LlPlotRecord> ready;
  // Filtering comes before pairing, so an unready record between two ready ones does not separate
  // them.
  for (const auto& r : records)
    if (LlCharPlotReady(r.record)) ready.push_back(r);
  for (size_t k = 0; k < ready.size(); k += 2) {
    if (k + 1 == ready.size()) {
      printOne(ready[k], page);
      break;
    }
    const LlPlotRecord& a = ready[k];
    const LlPlotRecord& b = ready[k + 1];
    const int32_t charsA = get<int32_t>(a.record, kRowChars);
    const int32_t charsB = get<int32_t>(b.record, kRowChars);
    // Two 72-character plots with margins of 1 need 146 characters; at a width of 132 they go one
    // below the other.
    if (charsA + a.margin + charsB + b.margin > width) {
      printOne(a, page);
      host::DSPLST(1, 1, " ", 1);
      LlReserveLines(page, 1);
      printOne(b, page);
      continue;
    }
    const auto rowsA = LlCharPlotRows(a.record), rowsB = LlCharPlotRows(b.record);
    const auto R = static_cast<int32_t>(std::max(rowsA.size(), rowsB.size()));
    LlPageBreakIfShort(page, R + 1);
    host::DSPLST(1, 1, " ", 1);
    for (size_t r = 0; r < static_cast<size_t>(R); ++r) {
      std::string line(static_cast<size_t>(a.margin), ' ');
      std::string left = r < rowsA.size() ? rowsA[r] : std::string();
      // Rows come back without trailing blanks; padding restores the width so that the right plot
      // stays aligned.
      left.resize(static_cast<size_t>(charsA), ' ');
      line += left;
      line.append(static_cast<size_t>(b.margin), ' ');
      if (r < rowsB.size()) line += rowsB[r];
      printLine(std::move(line));
    }
    LlReserveLines(page, R + 1);
  }
}

}  // namespace llshared
