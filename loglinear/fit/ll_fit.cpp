// Per-design fitting: the order of the fit and its reports.
#include "loglinear/fit/ll_fit.h"

#include <algorithm>
#include <array>
#include <vector>

#include "host/errors.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_listing.h"
#include "loglinear/fit/ll_newton.h"
#include "loglinear/fit/ll_residuals.h"
#include "loglinear/report/ll_plots.h"
#include "loglinear/report/ll_reports.h"

namespace loglinear {

namespace {

// Takes one design from its stored matrix to its printed reports. LlFitDesign reorders the matrix
// in place, takes the work blocks and hands views of them to LlNewtonRaphson, then to the residual
// and report routines. The order matters because blocks are reused: adjusted residuals replace the
// predictor, and the plots read them there. Each return goes through cleanUp, which takes delta
// out of the counts and gives the blocks back.
constexpr int32_t kLlNoFreeCell = 12764;

// Only reports and sets abort; the caller must still run cleanUp and return.
void noRoom() {
  host::ERROR(12714, 1, 3);
  llBlock().abort = true;
}

void note(std::string_view text) {
  char line[kLlLineLength];
  int32_t len = 0;
  host::DSPLCK(1, 2);
  host::PSBSET(line, len);
  host::PSBH(text, static_cast<int32_t>(text.size()));
  host::PSBEND();
  host::DSPLST(1, 2, line, len);
}

// Every cell a structural zero: the design has nothing to fit.
bool noFreeCell(std::span<const double> cwt, double eps) {
  // A weight counts as zero up to eps, and an empty span would count as having no free cell, so
  // the caller tests cweight first.
  return std::none_of(cwt.begin(), cwt.end(), [&](double w) { return w > eps; });
}

}  // namespace

void LlFitDesign(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  const int32_t ncell = b.ncellx * b.ncellby, ncol = b.ncol;
  const auto packed = static_cast<int64_t>(ncol) * (ncol + 1) / 2;
  auto cleanUp = [&] {
    // The flag makes the subtraction happen once, and only if delta is in the counts.
    if (b.deltaon) {
      auto obs = wa.f64s(host::Idx8{b.ixobs}, ncell);
      for (auto& o : obs) o -= b.delta;
      b.deltaon = false;
    }
    LlGive(b.ixdm);
    LlGive(b.ixfit1);
    LlGive(b.ixfit3);
    LlGive(b.ixfit2);
    LlGive(b.ixfit5);
  };
  // Columns in fitting order (populations together), leading dimension ncell.
  {
    // Each column is copied out first because its new place can overlap its old one. Going upwards
    // is sound as long as ncell does not exceed veclen: a packed column then ends before the next
    // unread one starts.
    std::vector<double> column(static_cast<size_t>(b.veclen));
    auto dm = wa.f64s(host::Idx8{b.ixdm}, b.veclen * ncol);
    for (int32_t c = 0; c < ncol; ++c) {
      host::ATNJMP(wa);
      std::copy_n(dm.begin() + static_cast<ptrdiff_t>(c) * b.veclen, b.veclen, column.begin());
      // The source has populations varying fastest. With ncellx 3 and ncellby 2, source rows 0, 2,
      // 4 become the first population's and 1, 3, 5 the second's.
      for (int32_t p = 0; p < b.ncellby; ++p)
        for (int32_t i = 0; i < b.ncellx; ++i)
          dm[static_cast<size_t>(c) * ncell + static_cast<size_t>(p) * b.ncellx + i] =
              column[static_cast<size_t>(i) * b.ncellby + p];
    }
  }
  if (b.cweight && noFreeCell(wa.f64s(host::Idx8{b.ixcwt}, ncell), b.eps)) {
    b.abort = true;
    host::ERROR(kLlNoFreeCell, 2, 3);
    cleanUp();
    return;
  }
  if (!LlTake(b.ixfit1, 8, 8, packed) || !LlTake(b.ixfit3, 8, 8, ncol) ||
      !LlTake(b.ixfit2, 8, 8, ncol) || !LlTake(b.ixfit5, 8, 8, static_cast<int64_t>(ncol) * b.ncellby)) {
    noRoom();
    cleanUp();
    return;
  }
  // Filled by position, so the order here must follow the fields of LlFitArrays.
  const LlFitArrays a{wa.f64s(host::Idx8{b.ixobs}, ncell),
                      wa.f64s(host::Idx8{b.ixdm}, ncell * ncol),
                      b.cweight ? wa.f64s(host::Idx8{b.ixcwt}, ncell) : std::span<double>{},
                      wa.f64s(host::Idx8{b.ixexp}, ncell),
                      wa.f64s(host::Idx8{b.ixfit1}, static_cast<int32_t>(packed)),
                      wa.f64s(host::Idx8{b.ixfit3}, ncol),
                      wa.f64s(host::Idx8{b.ixfit2}, ncol),
                      wa.f64s(host::Idx8{b.ixadjres}, ncell),
                      wa.f64s(host::Idx8{b.ixfit5}, ncol * b.ncellby),
                      wa.f64s(host::Idx8{b.ixmargby}, b.ncellby),
                      wa.f64s(host::Idx8{b.ixmargx}, b.ncellx)};
  const LlFitOutcome fit = LlNewtonRaphson(a, b.ncellx, b.ncellby, ncol, wa);
  if (fit.overflow) {
    cleanUp();
    return;
  }
  std::array<double, 2> chisq{};
  if (fit.converged) {
    chisq = LlChiSquares(a.obs, a.fitted);
    if (b.prfreq || b.prresid || b.plotany)
      LlAdjustedResiduals(a.obs, a.design, a.fitted, a.cov, a.means, a.predictor, b.ncellx,
                          b.ncellby, ncol);
  }
  LlPrintFrequencyReport(wa, chisq, fit.df, fit.converged, fit.zeros);
  // Without a converged fit there is no covariance matrix to standardize by.
  if (b.gresid && fit.converged) LlPrintGeneralizedResiduals(wa, a, ncol);
  LlGive(b.ixdm);
  // The estimate table takes the room the design matrix leaves. Without it the estimates
  // and the check of their variances cannot be made: say so rather than drop them unseen.
  const int64_t tableSize = 5 * static_cast<int64_t>(std::max(b.maxest, 1));
  // Failure here is reported without setting abort, so the remaining reports still run.
  if (!LlTake(b.ixfit4, 8, 8, tableSize)) {
    host::ERROR(12714, 1, 2);
  } else {
    const auto table = wa.f64s(host::Idx8{b.ixfit4}, static_cast<int32_t>(tableSize));
    // As many parameters as free cells means a saturated model. With zero counts and no delta
    // added, the estimates are skipped, and clearing prcov also stops LlPrintCovCorr below.
    if (fit.zeros && ncol == fit.nfree && b.delta == 0.0) {
      host::PRTBLK(1);
      note(" Nonstructural zeroes have been encountered in the cell table.");
      note(" Printing of parameter estimates will be skipped.");
      host::LINECT(4);
      if (b.prcov) {
        note(" Correlation matrices of parameter estimates will not be printed either.");
        host::DSPLST(1, 2, " ", 1);
        b.prcov = false;
        host::LINECT(2);
      }
      LlPrintEstimates(wa, a.beta, a.cov, table, true);
    } else {
      LlPrintEstimates(wa, a.beta, a.cov, table, b.noest);
    }
    LlGive(b.ixfit4);
  }
  if (b.prcov) LlPrintCovCorr(a.cov, ncol);
  if (b.plotany && ncol == fit.nfree) {
    host::PRTBLK(3);
    host::PSBSET(b.line, b.linelen);
    host::PSBH("For a saturated model all residuals are zero.", 45);
    host::PSBH(" Therefore all plots are skipped.", 33);
    host::PSBEND();
    host::PRTSTR(b.line, b.linelen);
    LlReserveLines(5);
  } else if (b.plotany && fit.converged) {
    // Without a converged fit there are no adjusted residuals to plot (they are computed
    // into the predictor block).
    LlResidualPlots(wa, a.predictor, a.fitted, a.obs);
  }
  cleanUp();
}

}  // namespace loglinear
