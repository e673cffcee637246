// The classification plot: a character histogram of the predicted probabilities of the
// selected usable cases, the first group's symbols stacked under the second's, with the
// probability axis, the predicted groups and a legend below.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/editing.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/lr_models.h"
#include "logistic/estimation/lr_reports.h"
#include "logistic/estimation/row_source.h"

namespace lgr {

namespace {

using Line = std::array<char, 255>;

// The counts of units in a whole-number-rounded form, as the bars stack them.
int32_t units(double count, double unit) {
  int32_t code = 0;
  double r = 0;
  host::FBOUND(unit, count + unit / 2, 1, code, r);
  // The half is added because the cast truncates: a quotient that comes out just below a whole
  // number would otherwise lose one unit.
  return static_cast<int32_t>(r / unit + 0.5);
}

// The group counts are stacked and rounded as a running total, so the bar's height follows the
// rounded sum and not two separate roundings. If c1 comes to 3 units and c1 + c2 to 5, levels 1 to
// 3 get the first symbol, 4 and 5 the second, and higher levels none.
int32_t plotSymbol(int32_t level, double unit, double c1, double c2) {
  if (level <= units(c1, unit)) return 1;
  if (level <= units(c1 + c2, unit)) return 2;
  return 0;
}

// The smallest of 1, 2, 4, 5, 8 times a power of ten that is at least (M + 3.5) / 4; the
// series goes on past 8E8 so that population weights get a scale too.
double plotScale(double M) {
  // For a whole M this is M / 4 rounded up, so with four rows to the scale value the tallest bar
  // takes at most 16 rows. M = 50 gives k = 13 and a scale of 20; each row then stands for 5 cases
  // and the bar is 10 rows high. An empty plot gets scale 1.
  const double k = std::max(1.0, std::floor((M + 3.5) * 0.25));
  for (double t = 1;; t *= 10)
    for (double f : {1.0, 2.0, 4.0, 5.0, 8.0})
      if (f * t >= k) return f * t;
}

void emit(const Line& line, int32_t spacing, int32_t length) {
  host::PRTLCC(host::CMNGLB.listunit, spacing, std::string_view(line.data(), line.size()),
               std::min(length, static_cast<int32_t>(line.size())));
}

void emitOutput(std::span<const char> line) {
  const std::string_view text = velkreg::LineText(line);
  host::PRTLCC(host::CMNGLB.listunit, 1, text, static_cast<int32_t>(text.size()));
}

void plotRow(int32_t level, int32_t h, double unit, int32_t bins, const std::vector<double>& counts,
             const char (&symbols)[2], Line& line) {
  if (level < 1 || level > h) return;
  // The word is written downwards, one letter per row. With h = 16, mid is 8, so F falls on level
  // 13 and Y on level 5. A low plot moves mid down to keep F inside the frame.
  int32_t mid = h / 2;
  if (mid + 5 > h) mid = h - 5;
  if (level >= mid - 3 && level <= mid + 5) line[0] = "FREQUENCY"[mid - level + 5];
  // The row unit is a quarter of the scale, so each fourth level is a multiple of the scale and
  // gets a number and a crossing in the frame.
  const bool tick = level % 4 == 0;
  if (tick)
    host::ENCDIC(static_cast<int32_t>(std::floor(level * unit + 0.5)), line, 2, 7);
  const char frame = host::CMNBOX.ch[tick ? 2 : 1];
  line[9] = frame;
  line[static_cast<size_t>(bins + 10)] = frame;
  for (int32_t b = 1; b <= bins; ++b) {
    // Each bin has two neighbouring counts, group 0 then group 1. Bin 1 is drawn at index 10, just
    // right of the frame at index 9.
    const int32_t s = plotSymbol(level, unit, counts[2 * (b - 1)], counts[2 * (b - 1) + 1]);
    if (s > 0) line[static_cast<size_t>(b + 9)] = symbols[s - 1];
  }
}

void plotAxis(host::WorkArea& wa, double unit, int32_t bins, const char (&symbols)[2]) {
  const int32_t page = std::min(host::CMNGLB.pagewidth, 255);
  // Sixty bins are marked at the quarters and a hundred at the tenths, so the division has no
  // remainder: marks are 15 or 10 bins apart.
  const int32_t t = bins == 60 ? 3 : 9;
  std::array<char, 255> out{};
  velkreg::LineStart(out);
  velkreg::LineAppendText(out, "Predicted ");
  velkreg::LineAppendFill(out, bins, std::string_view(&host::CMNBOX.ch[0], 1));
  for (int32_t j = 1; j <= t; ++j) out[static_cast<size_t>(bins * j / (t + 1) + 10)] = host::CMNBOX.ch[2];
  emitOutput(out);

  Line line{};
  line.fill(' ');
  host::CHMVCC("  Prob:   ", 1, line, 1, 10);
  line[10] = '0';
  line[static_cast<size_t>(bins + 9)] = '1';
  for (int32_t j = 1; j <= t; ++j) {
    // On the quarter axis .25 and .75 need two decimals; .5 and the tenths need one.
    const bool wide = t == 3 && j != 2;
    host::ENCDCC(static_cast<double>(j) / (t + 1), line, bins * j / (t + 1) + 9, wide ? 3 : 2,
                 wide ? 2 : 1, 0.0);
  }
  emit(line, 1, page);
  line.fill(' ');
  host::CHMVCC("  Group:  ", 1, line, 1, 10);
  for (int32_t c = 11; c <= bins + 10; ++c)
    line[static_cast<size_t>(c - 1)] = symbols[c <= bins / 2 + 10 ? 0 : 1];
  emit(line, 1, page);

  auto label = [&](int32_t g) {
    return LRSPL.grouplabels[g] > 0
               ? std::string_view(wa.bytes(host::Idx4{LRSPL.grouplabels[g]}),
                                  static_cast<size_t>(std::max(0, LRSPL.grouplabellen[g])))
               : std::string_view();
  };
  // The name is cut to what is left of the page width after the text already in the line.
  auto appendLabel = [&](int32_t g) {
    const std::string_view l = label(g);
    velkreg::LineAppendName(out, l, 1,
                            std::min(static_cast<int32_t>(l.size()),
                                     page - velkreg::LineCount(out)));
  };
  velkreg::LineStart(out);
  velkreg::LineAppendFill(out, 10, " ");
  velkreg::LineAppendText(out, "Predicted Probability is of Membership for ");
  appendLabel(1);
  emitOutput(out);
  velkreg::LineStart(out);
  velkreg::LineAppendFill(out, 10, " ");
  velkreg::LineAppendText(out, "Symbols: ");
  velkreg::LineAppendText(out, std::string_view(&symbols[0], 1));
  velkreg::LineAppendText(out, " - ");
  appendLabel(0);
  emitOutput(out);
  velkreg::LineStart(out);
  velkreg::LineAppendFill(out, 19, " ");
  velkreg::LineAppendText(out, std::string_view(&symbols[1], 1));
  velkreg::LineAppendText(out, " - ");
  appendLabel(1);
  emitOutput(out);

  line.fill(' ');
  host::CHMVCC("Each Symbol Represents ", 1, line, 11, 23);
  int32_t end = 34;
  // The unit is a quarter of 1, 2, 4, 5 or 8 times a power of ten, so it is whole or needs at most
  // two decimals, as with 0.25, 1.25 and 2.5.
  if (unit == std::floor(unit)) {
    int32_t n = 0;
    host::ENCODL(static_cast<int32_t>(unit), line, 34, n);
    end = 34 + n;
  } else {
    const int32_t decimals = 2 * unit == std::floor(2 * unit) ? 1 : 2;
    // Scaling away the decimals gives the digits to print, and one more column takes the point:
    // 1.25 becomes 125, so the width is 4.
    const double scaled = unit * (decimals == 1 ? 10 : 100);
    const int32_t digits = static_cast<int32_t>(std::to_string(static_cast<int64_t>(scaled)).size());
    // A unit below 1 is written without a leading zero, as the narrow field edits it.
    const int32_t width = digits + 1;
    host::ENCDCC(unit, line, 34, width, decimals, 0.0);
    end = 34 + width;
  }
  host::CHMVCC(unit == 1 ? " Case." : " Cases.", 1, line, end, unit == 1 ? 6 : 7);
  emit(line, 1, end + (unit == 1 ? 5 : 6));
}

}  // namespace

// The rows are read again to turn each case's linear predictor into a probability, which is
// counted by bin and observed group. The counts must be complete before printing starts, because
// the tallest bar sets the scale. Nothing is printed, and status stays kLrOk, when the model isn't
// found or has no estimable parameter.
void LrClassificationPlot(host::WorkArea& wa, int32_t model, int32_t height, int32_t& status) {
  status = kLrOk;
  const LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) return;
  const int32_t p = rec->nparms;
  if (p - rec->nredund <= 0) return;
  const int32_t bins = host::CMNGLB.pagewidth >= 132 ? 100 : 60;
  const double w = 1.0 / bins;
  std::vector<double> counts(static_cast<size_t>(2 * bins), 0.0);
  const double* ps = est::Doubles(wa, rec->parmstats);
  const int32_t* flags = est::Ints(wa, rec->redund);
  // The estimates of the estimable parameters; a redundant one counts as 0.
  std::vector<double> b(static_cast<size_t>(p), 0.0), row(static_cast<size_t>(p));
  for (int32_t i = 0; i < p; ++i)
    if (!(flags && flags[i])) b[i] = ps[i];
  LrRowSource& rows = LrRows();
  rows.rewind(wa, 2, model, 2);
  LrRowCase c;
  while (rows.next(wa, row.data(), p, c, status)) {
    double eta = 0;
    for (int32_t i = 0; i < p; ++i)
      if (b[i] != 0) eta += b[i] * row[i];
    double prob = 0, q = 0, l = 0;
    LrProbability(eta, c.y, false, prob, q, l);
    int32_t code = 0;
    double r = 0;
    host::FBOUND(w, prob, 1, code, r);
    // A probability of exactly 1 would give bin 61 of 60, so it is put into the last bin.
    const int32_t bin = std::max(1, std::min(static_cast<int32_t>(std::floor(r / w + 0.5)) + 1, bins));
    // The bars hold case weights, not numbers of rows. A case whose y is neither 0 nor 1 is left
    // out of both groups.
    if (c.y == 0.0) counts[2 * (bin - 1)] += c.weight;
    if (c.y == 1.0) counts[2 * (bin - 1) + 1] += c.weight;
  }
  // A positive status after the loop means reading failed, and no part of the plot has been
  // printed yet. Any other end value is set back to kLrOk.
  if (status > 0) return;
  status = kLrOk;
  double values[2] = {0, 0};
  LrDependentValues(values, wa);
  char symbols[2] = {' ', ' '};
  int32_t symbolStatus = 0;
  // symbolStatus is not passed on. If the symbols can't be had, both remain blank and the plot is
  // still printed.
  LrGroupSymbols(LROPT.depvar, values, wa, symbols, symbolStatus);
  double M = 0;
  for (int32_t k = 0; k < bins; ++k) M = std::max(M, counts[2 * k] + counts[2 * k + 1]);
  const double unit = plotScale(M) / 4;
  const int32_t page = std::min(host::CMNGLB.pagewidth, 255);
  host::PUTCPG(height + 11);
  Line line{};
  line.fill(' ');
  host::CHMVCC("Observed Groups and Predicted Probabilities", 1, line, 14, 43);
  emit(line, 2, page);
  if (host::CMNGLB.pagelength > 25) host::PUTSKP(1);
  // The listing prints downwards, so the highest level comes first. The line is blanked for each
  // row because plotRow writes just the columns it needs.
  for (int32_t level = height; level >= 1; --level) {
    line.fill(' ');
    plotRow(level, height, unit, bins, counts, symbols, line);
    emit(line, 1, page);
  }
  plotAxis(wa, unit, bins, symbols);
}

}  // namespace lgr
