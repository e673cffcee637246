// The generalized residuals of a fitted design: one row per GRESID coefficient list (read
// back from the scratch file) and per GRESID variable.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "host/dict.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/blocks.h"
#include "host/files.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "host/session.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_listing.h"
#include "loglinear/fit/ll_residuals.h"
#include "loglinear/report/ll_print.h"
#include "loglinear/report/ll_reports.h"

namespace loglinear {

namespace {

// Turns each generalized residual vector into one listing row. LlPrintGeneralizedResiduals
// composes the heads first, then takes the vectors in one numbering: 1 to ngresc from the scratch
// file in file order, the next ngresv from the work area. Each is widened into the same double
// vector, evaluated against the fit arrays and edited, with its label, into the shared block's
// line. That line has to be bound with PSBSET before label() or LlNumber appends to it.
double shown(double x) { return std::abs(x) <= llBlock().eps ? 0.0 : x; }

void heading() {
  LlBlock& b = llBlock();
  LlSetTitle("Generalized Residual", 20);
  host::PSBSET(b.line2, b.line2len);
  if (b.narrow) {
    LlText(" Contrast");
    host::PSBX(6);
    LlText("OBS count");
    host::PSBX(3);
    LlText("EXP count");
    host::PSBX(4);
    LlText("Residual ");
    LlText(" Adj Resid.");
  } else {
    host::PSBX(6);
    LlText(" Contrast");
    host::PSBX(33);
    LlText("OBS. count");
    host::PSBX(4);
    LlText("EXP. count");
    host::PSBX(6);
    LlText("Residual");
    host::PSBX(3);
    LlText("Adj. Resid.");
  }
  host::PSBEND();
  std::copy_n(b.line2, kLlLineLength, b.lines[3]);
  b.linelens[3] = b.line2len;
  if (host::DSPLRM(1) < 11) LlReserveLines(0);
  else LlPrintTitles(true);
}

// The label of vector v: its number for a list, the variable's name (and, wide, the first 27
// characters of its label) for a variable.
void label(host::WorkArea& wa, int32_t v) {
  LlBlock& b = llBlock();
  if (!b.narrow) host::PSBX(7);
  if (v <= b.ngresc) {
    // The start column is taken before PSBX moves linelen, so the number is edited into the eight
    // blanks just added. Wide, 7 + 8 + 29 = 44 characters precede the first value, the same as 7 +
    // 8 + 2 + 27 for a variable.
    const int32_t at = b.linelen + 1;
    host::PSBX(8);
    host::ENCDIC(v, b.line, at, 8);
    if (!b.narrow) host::PSBX(29);
    return;
  }
  const int32_t i = v - b.ngresc;
  // A name fills two 4-byte cells, so the third variable's starts at ixgname + 4.
  host::PSBH({wa.bytes(host::Idx4{b.ixgname + 2 * (i - 1)}), 8}, 8);
  if (b.narrow) return;
  host::PSBX(2);
  char text[28];
  int32_t length = 0;
  // The blanks pad a short label, since 27 characters are appended whatever length comes back.
  std::fill(std::begin(text), std::end(text), ' ');
  host::DICGET(wa, b.casevar[static_cast<size_t>(i)]);
  host::VARLAB(text, 28, length);
  host::PSBH({text, 27}, 27);
}

}  // namespace

void LlPrintGeneralizedResiduals(host::WorkArea& wa, const LlFitArrays& a, int32_t ncol) {
  LlBlock& b = llBlock();
  const int32_t ncell = b.ncellx * b.ncellby;
  heading();
  // The lists are read sequentially, ncell values per pass, so the file must stand at its start.
  host::FRWIND(host::CMNGLB.seqfcb);
  std::vector<double> c(static_cast<size_t>(ncell));
  const auto buffer = std::span<float>(&wa.f32(host::Idx4{b.ixgbuf}), static_cast<size_t>(ncell));
  for (int32_t v = 1; v <= b.ngresc + b.ngresv; ++v) {
    host::ATNJMP(wa);
    if (v <= b.ngresc) {
      bool end = false;
      host::FBREAD(host::CMNGLB.seqfcb, buffer.data(), ncell, 4, false, end);
      std::copy(buffer.begin(), buffer.end(), c.begin());
    } else {
      // Cell vectors lie end to end: with ngresc 2 and ncell 12, v = 4 starts 12 floats past
      // ixgres.
      const auto gres = std::span<const float>(&wa.f32(host::Idx4{b.ixgres + (v - b.ngresc - 1) * ncell}),
                                        static_cast<size_t>(ncell));
      std::copy(gres.begin(), gres.end(), c.begin());
    }
    const LlGeneralizedResidual g = LlGeneralizedResidualOf(
        c, a.obs, a.design, a.fitted, a.cov, a.means, a.score, b.ncellx, b.ncellby, ncol,
        a.cwt, b.eps);
    host::PSBSET(b.line, b.linelen);
    label(wa, v);
    const int32_t w = b.narrow ? 12 : 14;
    const std::array<int32_t, 4> decimals = b.narrow ? std::array{1, 2, 3, 3} : std::array{1, 2, 4, 4};
    const std::array<double, 4> values = {g.observed, g.expected, g.residual, g.adjusted};
    for (size_t k = 0; k < 4; ++k) LlNumber(shown(values[k]), w, decimals[k], b.eps);
    if (host::DSPLRM(1) <= 1) LlReserveLines(0);
    LlPrintLine();
    LlReserveLines(1);
  }
  LlSeparatorLine();
  LlSetTitle("", 0);
}

}  // namespace loglinear
