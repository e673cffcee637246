// The table of totals of a split group: cases, events and censored (and lost) cases for each
// stratum and factor level, with an overall line; it also hands each stratum's case total to
// the tests.
#include <algorithm>
#include <cstring>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/listing.h"
#include "km.h"
#include "options.h"
#include "records.h"

namespace km {

using host::CMNGLB;
using host::Idx8;

namespace {

struct Totals {
  double cases = 0, events = 0, lost = 0;
};

// The numbers of a line whose text before them ends at column `used`. Each count ends where
// its column's figures end and may take the gap on its left, less one blank: a long count
// never runs into the figure before it.
void putNumbers(std::span<char> line, const Totals& t, int32_t used) {
  const KmOptions& o = kmOptions();
  const auto& c = o.columns;
  constexpr int32_t kCountWidth = 6;
  auto count = [&](double value, int32_t column) {
    const int32_t last = c[column][0] + kCountWidth - 1;
    putCount(value, line, used + 2, last);
    used = last;
  };
  auto percent = [&](double part, int32_t column) {
    host::ENCDCC(100.0 * part / t.cases, line, c[column][0], c[column][1], 2, 0.0);
    used = c[column][0] + c[column][1] - 1;
  };
  const double censored = t.cases - t.events - t.lost;
  count(t.cases, 2);
  count(t.events, 3);
  count(censored, 4);
  percent(censored, 5);
  if (o.haslost) {
    count(t.lost, 6);
    percent(t.lost, 7);
  }
}

void placeColumns(int32_t g, int32_t L) {
  KmOptions& o = kmOptions();
  auto& col = o.columns;
  col[0][0] = 1, col[0][1] = 10;
  col[1][0] = g + 11, col[1][1] = L;
  col[2][0] = col[1][0] + L + g, col[2][1] = 6;
  col[3][0] = col[2][0] + 6 + g, col[3][1] = 6;
  col[4][0] = col[3][0] + 6 + g + 1, col[4][1] = 8;
  col[5][0] = col[4][0] - 1 + 8 + g, col[5][1] = 8;
  if (o.haslost) {
    col[6][0] = col[5][0] + 8 + g, col[6][1] = 6;
    col[7][0] = col[6][0] + 6 + g, col[7][1] = 8;
  }
}

void layOut() {
  KmOptions& o = kmOptions();
  const int32_t W = CMNGLB.pagewidth;
  const int32_t c = o.haslost ? 8 : 6;
  const int32_t P = 6 * (c - 2) + 5;
  int32_t M = std::max(o.hasstrata ? o.stratarole.labelwidth : 0,
                       o.hasfactor ? o.factorrole.labelwidth : 0);
  if (o.hasstrata) M += 2;
  const int32_t L = std::max(1, std::min(W - P - 2 * (c - 1) - 10, M));
  int32_t g = std::max(2, (W - P - L - 10) / (c - 1));
  if (W > 80) g = std::min(g, std::max(2, (80 - L - P - 10) / (c - 1)));
  placeColumns(g, L);
  // With the lost columns the fields take one character more than P counts: a narrower gap
  // keeps the last field on the page.
  const auto& last = o.columns[c - 1];
  if (last[0] + last[1] - 1 > W && g > 2) placeColumns(g - 1, L);
}

}  // namespace

void KmTotalsTable(WorkArea& wa, const KmGroupArrays& a) {
  const KmOptions& o = kmOptions();
  const int32_t W = CMNGLB.pagewidth;
  layOut();
  const auto& c = o.columns;
  auto l6 = prl(6), l7 = prl(7);
  host::CHBLKC(l6, 1, W);
  host::CHBLKC(l7, 1, W);
  putText(l6, c[2][0] + 1, "Total");
  putText(l6, c[3][0], "Number");
  putText(l7, c[3][0], "Events");
  putText(l6, c[4][0], "Number");
  putText(l7, c[4][0] - 1, "Censored");
  putText(l6, c[5][0] + 1, "Percent");
  putText(l7, c[5][0], "Censored");
  if (o.haslost) {
    putText(l6, c[6][0], "Number");
    putText(l7, c[6][0] + 1, "Lost");
    putText(l6, c[7][0], "Percent");
    putText(l7, c[7][0] + 1, "Lost");
  }
  host::DPHEAD(wa);
  printLine(prl(1), 1, 1);
  host::PUTSKP(1);
  printLine(l6, 1, 1);
  printLine(l7, 1, 1);
  host::PUTSKP(1);

  char strataName[8], factorName[8];
  if (o.hasstrata) host::DICGET(o.stratarole.var);
  std::memcpy(strataName, host::CMADIC.varname, 8);
  if (o.hasfactor) host::DICGET(o.factorrole.var);
  std::memcpy(factorName, host::CMADIC.varname, 8);
  char buffer[host::kPrlWidth];
  std::span<char> line(buffer);
  Totals overall;
  for (int32_t k = 1; k <= o.nstrata; ++k) {
    Totals s;
    for (int32_t j = 1; j <= o.nlevels; ++j) {
      Totals t;
      KmGetLevelCounts(wa, a.counts, j, k, t.cases, t.events, t.lost);
      s.cases += t.cases, s.events += t.events, s.lost += t.lost;
    }
    if (o.groupcompare) wa.f64(Idx8{a.perstratum + k - 1}) = s.cases;
    if (o.hasstrata && s.cases > 0) {
      host::CHBLKC(line, 1, W);
      host::CHMVCC(std::string_view(strataName, 8), 1, line, 1, 8);
      KmLevelLabel(wa, wa.cell(Idx8{a.stratavals + k - 1}), line, c[1][0], c[1][1], 1, false);
      putNumbers(line, s, c[1][0] + c[1][1] - 1);
      printLine(line, 1, 1);
    }
    if (o.hasfactor) {
      for (int32_t j = 1; j <= o.nlevels; ++j) {
        Totals t;
        KmGetLevelCounts(wa, a.counts, j, k, t.cases, t.events, t.lost);
        if (t.cases <= 0) continue;
        host::CHBLKC(line, 1, W);
        host::CHMVCC(std::string_view(factorName, 8), 1, line, 3, 8);
        const int32_t start = c[1][0] + (o.hasstrata ? 2 : 0);
        const int32_t width = std::min(c[1][1], W - start);
        KmLevelLabel(wa, wa.cell(Idx8{a.factorvals + (j - 1) + o.nlevels * (k - 1)}), line,
                     start, width, 2, false);
        putNumbers(line, t, start + width - 1);
        printLine(line, 1, 1);
        overall.cases += t.cases, overall.events += t.events, overall.lost += t.lost;
      }
    } else {
      overall.cases += s.cases, overall.events += s.events, overall.lost += s.lost;
    }
    host::PUTSKP(1);
  }
  if (overall.cases > 0) {
    host::CHBLKC(line, 1, W);
    host::CHMVCC("Overall", 1, line, 1, 7);
    putNumbers(line, overall, 7);
    printLine(line, 1, 1);
    host::PUTSKP(2);
  }
}

}  // namespace km
