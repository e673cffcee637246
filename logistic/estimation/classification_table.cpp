// The classification table of a fitted model: observed group against predicted group, with
// the percentage classified correctly, for the selected or the unselected cases.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/rowprint.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"
#include "logistic/estimation/lr_reports.h"

namespace lgr {

namespace {

using Line = std::array<char, 80>;

// Columns count from 1. Characters outside the text keep what the line already holds, so pieces
// can be laid over each other.
void put(Line& line, int32_t column, std::string_view text) {
  host::CHMVCC(text, 1, line, column, static_cast<int32_t>(text.size()));
}
void putChar(Line& line, int32_t column, char c) { put(line, column, std::string_view(&c, 1)); }
std::string_view view(const Line& line, int32_t n) { return {line.data(), static_cast<size_t>(n)}; }

void printSelection(host::WorkArea& wa, std::string_view lead, bool selected) {
  // This loads the selection variable into the common dictionary fields, replacing the
  // dependent's, so the caller must have printed the dependent's name before.
  host::DICGET(wa, LROPT.selvar);
  int32_t type = 0, width = 0, decimals = 0;
  host::DIFDEC(host::CMNDIC.prtfmt, type, width, decimals);
  width = std::min(width, 16);
  std::array<char, 12> text{};
  text.fill(' ');
  const std::string_view name(host::CMADIC.varname, 8);
  const int32_t nw = std::min(8, host::ICHWDC(name, 1, 8, ' '));
  host::CHMVCC(name, 1, text, 1, nw);
  // The first six pairs are the relations and the next six their opposites in the same order. For
  // selrel 1, selected cases read "LT" at position 1 and unselected ones "GE" at position 13.
  static constexpr std::string_view kRelations = "LTGTEQLEGENEGELENEGTLTEQ";
  const int32_t rel = std::clamp(LROPT.selrel, 1, 6);
  host::CHMVCC(kRelations, 2 * (rel - 1) + (selected ? 1 : 13), text, nw + 2, 2);
  std::array<char, 16> value{};
  value.fill(' ');
  host::OBOCV(LROPT.selvalue, type, width, decimals, value);
  // The printed length nw + 4 covers the name, a blank, the two-letter relation and a blank before
  // the value. With an 8-character name that fills the 12-character text exactly.
  host::RMLBLK(value, 16);
  host::PUT3S(lead, static_cast<int32_t>(lead.size()), std::string_view(text.data(), 12), nw + 4,
              std::string_view(value.data(), 16), 16);
}

// The count rounded to a whole number, in its shortest form.
std::string cellText(double count) {
  std::array<char, 17> line{};
  velkreg::LineStart(line);
  velkreg::LineAppendReal(line, std::floor(count + 0.5), 0, 9, 0.0);
  return std::string(velkreg::LineText(line));
}

std::string percent(double num, double den) {
  std::array<char, 6> text{};
  // A group without cases has no percentage, so the system-missing value is edited instead of
  // dividing by zero. Six columns are just enough for "100.00".
  host::ENCDCC(den > 0 ? 100.0 * num / den : host::CMNGLB.sysmis, text, 1, 6, 2, 0.0);
  return std::string(text.data(), text.size());
}

}  // namespace

// counts is a 2 by 2 table stored by columns, with the observed group as row and the predicted
// group as column: counts[1] is observed 2, predicted 1. The cases classified correctly are
// therefore counts[0] and counts[3].
void LrClassificationTable(host::WorkArea& wa, const double* counts, int32_t which) {
  auto count = [&](int32_t r, int32_t c) { return counts[r - 1 + 2 * (c - 1)]; };
  const int32_t k1 = LRSPL.grouplabellen[0], k2 = LRSPL.grouplabellen[1];
  // The label column is the longer label plus 2, at most 16, and each label is cut to that width.
  const int32_t W = std::min(std::max(k1, k2) + 2, 16);
  const std::array<int32_t, 2> a = {std::min(W, k1), std::min(W, k2)};
  std::array<std::string_view, 2> labels;
  for (int32_t g = 0; g < 2; ++g)
    labels[g] = LRSPL.grouplabels[g] > 0
                    ? std::string_view(wa.bytes(host::Idx4{LRSPL.grouplabels[g]}),
                                       static_cast<size_t>(std::max(0, a[g])))
                    : std::string_view();
  std::array<std::string, 4> cells;
  size_t longest = 0;
  for (int32_t r = 1; r <= 2; ++r)
    for (int32_t c = 1; c <= 2; ++c) {
      cells[r - 1 + 2 * (c - 1)] = cellText(count(r, c));
      longest = std::max(longest, cells[r - 1 + 2 * (c - 1)].size());
    }
  const double R1 = count(1, 1) + count(1, 2), R2 = count(2, 1) + count(2, 2), N = R1 + R2;
  const std::array<std::string, 2> P = {percent(count(1, 1), R1), percent(count(2, 2), R2)};
  const std::string overall = percent(count(1, 1) + count(2, 2), N);
  const int32_t C = std::min(static_cast<int32_t>(longest) + 2, 16);
  const int32_t CW = std::max({8, W, C});
  // The columns follow from the widths. Labels of 4 and 6 characters and counts of up to 3 digits
  // give W = 8, C = 5 and CW = 8, so the borders B1, B2 and B3 stand at 19, 27 and 35 and the
  // percentages start at 38.
  const int32_t S = W + 7, B1 = W + 11, B2 = B1 + CW, B3 = B2 + CW, Q = B3 + 3;
  const std::array<int32_t, 2> M = {CW / 2 + B1 + 1, CW / 2 + B2 + 1};
  const std::array<int32_t, 2> Lc = {(CW - a[0] + 1) / 2 + B1, (CW - a[1] + 1) / 2 + B2};
  // With those widths the counts end in columns 24 and 32, the same columns where M puts the group
  // symbols.
  const std::array<int32_t, 2> cellEnd = {B2 - (CW - C + 1) / 2 - 1, B3 - (CW - C + 1) / 2 - 1};
  const char horizontal = host::CMNBOX.ch[0], vertical = host::CMNBOX.ch[1],
             crossing = host::CMNBOX.ch[2];
  Line rule{};
  rule.fill(' ');
  host::CHNFLC(rule, B1, B3 - B1, static_cast<unsigned char>(horizontal));
  for (int32_t b : {B1, B2, B3}) putChar(rule, b, crossing);

  host::PUTSKP(1);
  host::PUTCPG(12);
  // The name must be printed before printSelection, which loads another variable into the same
  // fields.
  host::DICGET(wa, LROPT.depvar);
  host::PUT3S("Classification Table for ", 25, std::string_view(host::CMADIC.varname, 8), 8, "", 0);
  if (LROPT.select) {
    printSelection(wa, which == 1 ? "Selected cases " : "Unselected cases ", which == 1);
    host::PUTSKP(1);
  }
  // The message replaces the table for unselected cases alone. An empty table of selected cases is
  // still printed, with missing percentages.
  if (which == 2 && N == 0) {
    host::PUTSTR("No unselected cases to classify.", 32);
  } else {
    double values[2] = {0, 0};
    LrDependentValues(values, wa);
    char symbols[2] = {' ', ' '};
    int32_t status = 0;
    LrGroupSymbols(LROPT.depvar, values, wa, symbols, status);
    host::PUT3SA("Predicted", 9, B2 - 4, 0, "", 0, 1, 0, "", 0, 1, 0);
    host::PUT3SA(labels[0], a[0], Lc[0], 0, labels[1], a[1], Lc[1], 0, "Percent Correct", 15, Q, 0);
    host::PUT3SA(std::string_view(&symbols[0], 1), 1, M[0], 0, std::string_view(&vertical, 1), 1,
                 B2, 0, std::string_view(&symbols[1], 1), 1, M[1], 0);
    // The rule line is used again below each row, so "Observed" is written into its free left part
    // for the first printing and blanked out afterwards.
    put(rule, 1, "Observed");
    host::PUTSTR(view(rule, B3), B3);
    put(rule, 1, "        ");
    for (int32_t r = 1; r <= 2; ++r) {
      Line line{};
      line.fill(' ');
      put(line, 4, labels[r - 1]);
      putChar(line, S, symbols[r - 1]);
      for (int32_t b : {B1, B2, B3}) putChar(line, b, vertical);
      for (int32_t c = 1; c <= 2; ++c) {
        const std::string& t = cells[r - 1 + 2 * (c - 1)];
        // Counts are right-aligned: the start column is worked back from cellEnd by the length of
        // the text.
        const int32_t len = std::min(static_cast<int32_t>(t.size()), C);
        put(line, cellEnd[c - 1] - len + 1, std::string_view(t).substr(t.size() - len));
      }
      put(line, Q, P[r - 1]);
      put(line, Q + 6, "%");
      host::PUTSTR(view(line, Q + 6), Q + 6);
      host::PUTSTR(view(rule, B3), B3);
    }
    host::PUT3SA("Overall", 7, Q - 8, 0, overall, 6, Q, 0, "%", 1, Q + 6, 0);
  }
  // The note compares the weight classified in this table with LRMOD.fitstat and is printed when
  // the two don't pass as equal. It stands outside the branch above, so it can also follow the
  // message that there are no unselected cases.
  if (which == 2 && !host::QZRDIF(N, LRMOD.fitstat, 5.0)) {
    host::PUTSKP(1);
    host::PUT3S("* Some of the unselected ", 25, "cases are not classified due to", 31,
                " missing values", 15);
    host::PUT3S("  for the independent variables ", 32, "or categorical variables ", 25,
                "with values", 11);
    host::PUTSTR("  out of the range of the selected cases.", 41);
  }
}

}  // namespace lgr
