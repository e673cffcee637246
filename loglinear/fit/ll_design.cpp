// Design matrix of one DESIGN and the table of its columns' effects.
#include "loglinear/fit/ll_design.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "host/blocks.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_listing.h"
#include "loglinear/fit/ll_codings.h"
#include "loglinear/report/ll_print.h"

namespace loglinear {

// Builds the design matrix one cell's row at a time and lists it. LlSetUpDesign drives the work:
// coding matrices first, since a row is a product of their elements, then the table of effects and
// columns, then room for the matrix and its rows. LlDesignRow reads only the shape it is given,
// which shapeOfBlock fills with views into the shared block and work area. The printing routines
// build text in the shared line buffers, so a line must be printed before its buffer is started
// again.
int32_t LlDesignRow(const LlDesignShape& d, int32_t cell, std::span<double> row) {
  std::array<int32_t, kLlMaxFactors> level{}, cur{}, firstCol{}, lastCol{};
  // The cell number is split into levels with the last factor varying fastest. With 2 and 3
  // levels, cell 5 gives rest 4: factor 2 gets 4 % 3 + 1 = 2, rest becomes 1, and factor 1 gets
  // level 2.
  int32_t rest = cell - 1;
  for (int32_t f = d.nfac - 1; f >= 0; --f) {
    level[f] = rest % d.nlev[f] + 1;
    rest /= d.nlev[f];
  }
  const auto m = static_cast<size_t>(d.maxlev);
  auto coding = [&](int32_t f, int32_t r, int32_t c) {
    return d.codings[static_cast<size_t>(f) * m * m + static_cast<size_t>(c - 1) * m +
                     static_cast<size_t>(r - 1)];
  };
  int32_t n = 0;
  const auto rowRoom = static_cast<int32_t>(row.size());
  for (int32_t e = 0; e < d.nparts; ++e) {
    const int32_t* part = &d.parts[static_cast<size_t>(e) * d.stride];
    for (int32_t f = 0; f < d.nfac; ++f) {
      const int32_t v = part[f];
      // A factor outside the effect stays on column 1, the constant, and so adds no columns. For a
      // selected one the stored start is one less than the column: start 1 and count 2 give
      // columns 2 to 3.
      if (v == 0) {
        firstCol[f] = lastCol[f] = 1;
      } else {
        const auto at = static_cast<size_t>((v - 1) * 10 + f);
        firstCol[f] = d.first[at] + 1;
        lastCol[f] = d.first[at] + d.count[at];
      }
      cur[f] = firstCol[f];
    }
    const int32_t start = n;
    // The room in row also ends the loop, so a part with more columns than fit is cut short
    // instead of written past the end.
    for (bool done = false; !done && n < rowRoom;) {
      double x = 1.0;
      for (int32_t f = 0; f < d.nfac; ++f) x *= coding(f, level[f], cur[f]);
      row[n++] = x;
      done = true;
      // Steps the columns like an odometer, last factor fastest: two factors on columns 2 to 3
      // give (2,2), (2,3), (3,2), (3,3). When each factor is at its last column nothing advances
      // and done stays true.
      for (int32_t f = d.nfac - 1; f >= 0; --f) {
        if (cur[f] != lastCol[f]) {
          ++cur[f];
          for (int32_t g = f + 1; g < d.nfac; ++g) cur[g] = firstCol[g];
          done = false;
          break;
        }
      }
    }
    const int32_t code = part[d.nfac];
    if (d.ncov >= 1 && code != 0) {
      // The remainder is the covariate's 1-based number, so codes 3 and 2004 both pick covariate
      // 3. Only the columns this part has just added, from start on, are multiplied.
      const int32_t r = code % 2001;
      const double value = d.covariates[static_cast<size_t>(r - 1) * d.ncell + (cell - 1)];
      for (int32_t j = start; j < n; ++j) row[j] *= value;
    }
  }
  return n;
}

namespace {

// The spans own nothing, so the shape is valid only while the blocks they view stay in place.
LlDesignShape shapeOfBlock(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  LlDesignShape d;
  d.nfac = b.nfac;
  d.ncell = b.ncell2;
  d.ncov = b.ncov;
  d.maxlev = std::max(b.maxlev, 1);
  d.nlev = std::span<const int32_t>(b.nlev.data(), static_cast<size_t>(b.nfac));
  d.stride = b.nterm + 1;
  d.nparts = b.nposs;
  d.parts = wa.i32s(host::Idx4{b.ixfmask}, d.stride * std::max(d.nparts, 1));
  d.first = wa.i32s(host::Idx4{b.ixlvl}, 10 * kLlMaxFactors);
  d.count = wa.i32s(host::Idx4{b.lvl2}, 10 * kLlMaxFactors);
  d.codings = wa.f64s(host::Idx8{b.ixcon}, b.nfac * d.maxlev * d.maxlev);
  if (b.ncov > 0) d.covariates = wa.f64s(host::Idx8{b.ixcov}, b.ncell2 * b.ncov);
  return d;
}

void printLine(std::span<char> text, int32_t& len) {
  host::PSBEND();
  host::PRTSTR({text.data(), static_cast<size_t>(len)}, len);
}

void correspondenceHeading(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  char title[80];
  int32_t len = 0;
  host::PSBSET(title, len);
  host::PSBH(" Correspondence Between Effects and Columns of ", 47);
  host::PSBH("Design/Model ", 13);
  host::PSBI(b.designno);
  printLine(title, len);
  host::PRTBLK(1);
  host::PSBSET(b.line2, b.line2len);
  host::PSBH(" Starting  Ending", 17);
  printLine(b.line2, b.line2len);
  host::PSBSET(b.line2, b.line2len);
  host::PSBH("   Column   Column   Effect Name", 32);
  printLine(b.line2, b.line2len);
  host::PRTBLK(1);
  // Six lines are the five printed here plus the blank line both callers print first.
  LlReserveLines(6);
  (void)wa;
}

void LlPrintCorrespondence(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  if (b.abort || host::CMNGLB.errflag) return;
  LlEffectName(wa, 1, false);
  LlReserveLines(0);
  host::PRTBLK(1);
  correspondenceHeading(wa);
  const auto ncols = wa.vec1i(host::Idx4{b.ixefd}, std::max(b.neff, 1));
  // Effects occupy consecutive columns, so a running end is enough: counts 1, 2, 4 give 1-1, 2-3,
  // 4-7.
  int32_t end = 0;
  for (int32_t e = 1; e <= b.neff; ++e) {
    host::ATNJMP(wa);
    const int32_t start = end + 1;
    end += ncols(e);
    LlEffectName(wa, e, false);
    const std::string name(b.line, static_cast<size_t>(std::clamp(b.linelen, 0, kLlLineLength)));
    // An upper bound on the lines needed: 120 characters give 3, while exactly 50 give 2 though
    // one is printed. It is compared with the room left so that a long name is not split across a
    // page.
    const auto pieces = static_cast<int32_t>(name.size() / 50) + 1;
    if (pieces >= host::DSPLRM(1)) {
      LlReserveLines(0);
      host::PRTBLK(1);
      correspondenceHeading(wa);
    }
    host::PSBSET(b.line2, b.line2len);
    host::PSBX(16);
    host::ENCDIC(start, b.line2, 1, 7);
    host::ENCDIC(end, b.line2, 8, 9);
    host::PSBX(5);
    for (size_t at = 0;;) {
      const size_t n = std::min<size_t>(50, name.size() - at);
      host::PSBH(std::string_view(name).substr(at, n), static_cast<int32_t>(n));
      at += n;
      if (at >= name.size()) break;
      printLine(b.line2, b.line2len);
      LlReserveLines(1);
      host::PSBSET(b.line2, b.line2len);
      host::PSBT(22);
    }
    printLine(b.line2, b.line2len);
    LlReserveLines(1);
  }
  LlSeparatorLine();
}

void LlPrintDesignMatrix(host::WorkArea& wa, std::span<const double> dm, int32_t veclen,
                         int32_t ncol) {
  LlBlock& b = llBlock();
  static constexpr std::array<int32_t, 10> kPanel = {10, 9, 9, 8, 8, 8, 7, 7, 6, 6};
  // This is one less than the columns per pass, as the loop adds 1. One term on a wide listing
  // gives 10, hence columns 1-11, then 12-22; narrow gives 5, hence six columns.
  const int32_t panel = kPanel[static_cast<size_t>(std::clamp(b.nterm, 1, 10) - 1)] - (b.narrow ? 5 : 0);
  const int32_t decimals = b.narrow ? 3 : 5;
  LlSetTitle(" Design Matrix ", 15);
  host::PSBSET(b.lines[1], b.linelens[1]);
  for (int32_t f = 1; f <= b.nfac; ++f) {
    const int32_t at = b.linelens[1] + 1;
    host::PSBX(3);
    host::ENCDIC(f, b.lines[1], at, 3);
    host::PSBH("-", 1);
    host::PSBA({wa.bytes(host::Idx4{b.ixvars + 2 * (f - 1)}), 8});
  }
  host::PSBEND();
  host::PSBSET(b.lines[2], b.linelens[2]);
  host::PSBH(" Factor", 7);
  host::PSBT(4 * (10 - b.nterm) + 12);
  host::PSBH("Parameter", 9);
  host::PSBEND();
  if (host::DSPLRM(1) >= 11) LlPrintTitles(true);
  else LlReserveLines(0);
  b.newpage = false;
  std::vector<int32_t> values(static_cast<size_t>(b.nfac));
  for (int32_t first = 1; first <= ncol; first += panel + 1) {
    const int32_t last = std::min(first + panel, ncol);
    host::PSBSET(b.lines[3], b.linelens[3]);
    host::PSBX(1);
    LlColumnNumbers(b.lines[3], b.linelens[3], 1, b.nfac, 4);
    host::PSBX(5);
    LlColumnNumbers(b.lines[3], b.linelens[3], first, last, 10);
    host::PSBEND();
    host::PRTBLK(1);
    host::PRTSTR(b.lines[3], b.linelens[3]);
    host::PRTBLK(1);
    LlReserveLines(3);
    for (int32_t i = 1; i <= b.ncell2; ++i) {
      host::ATNJMP(wa);
      if (host::DSPLRM(1) <= 1) LlReserveLines(0);
      LlCellLevels(i, values, true);
      host::PSBSET(b.line, b.linelen);
      host::PSBX(1);
      for (int32_t f = 0; f < b.nfac; ++f) {
        const int32_t at = b.linelen + 1;
        host::PSBX(4);
        host::ENCDIC(values[static_cast<size_t>(f)], b.line, at, 4);
      }
      host::PSBX(5);
      for (int32_t j = first; j <= last; ++j) {
        double x = dm[static_cast<size_t>(j - 1) * veclen + (i - 1)];
        if (std::abs(x) < b.eps) x = 0.0;
        const int32_t at = b.linelen + 1;
        host::PSBX(10);
        host::ENCDCC(x, b.line, at, 10, decimals, 0.0);
      }
      printLine(b.line, b.linelen);
      LlReserveLines(1);
    }
  }
  LlSetTitle("", 0);
  LlSeparatorLine();
}

}  // namespace

void LlSetUpDesign(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  // Cleared before the codings are built, so that the test below sees only their failure.
  b.abort = false;
  LlBuildCodings(wa);
  if (b.abort) return;
  LlPrintCorrespondence(wa);
  // The leading dimension can exceed the cell count: 2 cells with 3 covariates give 4. The loop
  // below fills only the first ncell2 rows of each column.
  b.veclen = std::max(b.ncell2, b.ncov + 1);
  if (!LlTake(b.ixdm, 8, 8, static_cast<int64_t>(b.veclen) * b.ncol)) {
    host::ERROR(12714, 1, 3);
    b.abort = true;
    return;
  }
  const LlDesignShape shape = shapeOfBlock(wa);
  auto dm = wa.f64s(host::Idx8{b.ixdm}, b.veclen * b.ncol);
  std::vector<double> row(static_cast<size_t>(b.ncol));
  for (int32_t i = 1; i <= b.ncell2; ++i) {
    LlDesignRow(shape, i, row);
    for (int32_t j = 0; j < b.ncol; ++j) dm[static_cast<size_t>(j) * b.veclen + (i - 1)] = row[j];
    host::ATNJMP(wa);
  }
  if (b.prdesign) LlPrintDesignMatrix(wa, dm, b.veclen, b.ncol);
}

}  // namespace loglinear
