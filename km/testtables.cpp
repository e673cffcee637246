// The printed parts of the tests of equality: headings of the overall and pairwise tables, the
// trend metric (given or by default) and the factor values of the pairwise columns.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/listing.h"
#include "km.h"
#include "options.h"
#include "records.h"

namespace km {

using host::CMNGLB;

// Fills the caller's array and leaves the options as parsed, so a later split group can still use
// the full list. With no values, or fewer than levels, it reports that and takes the default; with
// too many it reports that and copies the first ones.
void KmTrendMetric(double* metric, int32_t levels) {
  const KmOptions& o = kmOptions();
  bool useDefault = false;
  if (o.ntrend == 0) {
    host::ERROR(20103, 2, 1);
    useDefault = true;
  } else if (o.ntrend < levels) {
    host::ERROR(20101, 2, 2);
    useDefault = true;
  } else {
    if (o.ntrend > levels) host::ERROR(20102, 2, 2);
    std::copy(o.trendmetric, o.trendmetric + levels, metric);
  }
  if (!useDefault) return;
  // Equally spaced values that sum to zero and stay whole: step 1 for an odd number of levels (3
  // gives -1, 0, 1), step 2 for an even one (4 gives -3, -1, 1, 3).
  for (int32_t i = 0; i < levels; ++i)
    metric[i] = levels % 2 == 1 ? -(levels - 1) / 2.0 + i : -(levels - 1) + 2.0 * i;
}

void KmTestHeading(WorkArea& wa, bool first, const double* metric) {
  const KmOptions& o = kmOptions();
  const int32_t W = CMNGLB.pagewidth;
  kmBlank(1);
  kmPut(1, 2, "Test Statistics for ");
  kmPut(1, 22, "Equality of Survival Distributions for ");
  kmPut(1, 61, kmVariableName(o.factorrole.var));
  if (first) {
    kmHeadingRoom(wa);
    kmPrintLine(1, 1, 1);
  }
  if (first && o.trend) {
    kmBlank(4);
    kmPut(4, 2, "with Trend, metric = ( ");
    int32_t column = 25;
    for (int32_t i = 0; i < o.nlevels; ++i) {
      char edited[6];
      const double v = metric[i];
      host::ENCDCC(v, std::span<char>(edited, 6), 1, 6, std::trunc(v) == v ? 0 : 2, 0.0);
      const int32_t t = host::LTRMC(std::string_view(edited, 6), 6);
      host::CHMVCC(std::string_view(edited, 6), 6 - t + 1, prl(4), column, t);
      column += t;
      const bool last = i + 1 == o.nlevels;
      kmPut(4, column, last ? " )" : ", ");
      column += 2;
      // A value takes up to 6 columns and its separator 2: at width 80 an entry starting at column
      // 71 ends by 78, while from 72 on a new line begins.
      if (last || column >= W - 8) {
        kmPrintLine(4, 1, 1);
        kmBlank(4);
        column = 2;
      }
    }
  }
  if (first && o.hasstrata) {
    kmBlank(2);
    kmPut(2, 2, "Adjusted for ");
    kmPut(2, 15, kmVariableName(o.stratarole.var));
    kmPrintLine(2, 1, 1);
  }
  kmBlank(4);
  kmPut(4, 16, "Statistic        df       Significance ");
  if (first) {
    host::PUTSKP(1);
    kmPrintLine(4, 2, 2);
    host::PUTSKP(1);
  }
}

void KmPrintFactorValue(double value, std::span<char> line, int32_t column, int32_t width) {
  const KmVariableRole& f = kmOptions().factorrole;
  host::CHBLKC(line, column, width);
  host::Cell8 cell;
  cell.d = value;
  // A positive width marks a string factor: the double's 8 bytes are its characters and are copied
  // unedited.
  if (f.width > 0) {
    int32_t moved = 0;
    host::CHMVNC(std::string_view(cell.c, 8), 1, line, column, std::min(width, 8), moved);
  } else {
    char edited[40];
    const int32_t w = std::min(width, 40);
    const int32_t m = host::OBOCV(value, f.fmttype, w, f.fmtdecimals, std::span<char>(edited, 40));
    if (m > 0) host::CHMVCC(std::string_view(edited, m), 1, line, column, m);
  }
}

void KmPairwiseHeading(WorkArea& wa, std::span<const char> testname, const double* values,
                       int32_t firstcol, int32_t lastcol, bool first) {
  const KmOptions& o = kmOptions();
  std::string_view name(testname.data(), testname.size());
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  kmBlank(1);
  kmPut(1, 2, name);
  kmPut(1, 2 + static_cast<int32_t>(name.size()) + 2, "Statistic and (Significance)");
  if (first) {
    kmHeadingRoom(wa);
    kmPrintLine(1, 1, 1);
  }
  if (first && o.hasstrata) {
    kmBlank(2);
    kmPut(2, 2, "Adjusted for ");
    kmPut(2, 15, kmVariableName(o.stratarole.var));
    kmPrintLine(2, 1, 1);
  }
  kmBlank(4);
  kmPut(4, 2, "Factor");
  // Captions start at column 12 whatever firstcol is, so a wide table can be set in blocks: with
  // firstcol 4, values[3] goes to column 12 and values[4] to 21.
  for (int32_t c = firstcol, column = 12; c <= lastcol; ++c, column += 9)
    KmPrintFactorValue(values[c - 1], prl(4), column, 9);
  if (first) {
    host::PUTSKP(1);
    kmPrintLine(4, 2, 2);
  }
}

}  // namespace km
