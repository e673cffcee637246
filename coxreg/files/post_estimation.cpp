// What follows the fit of one split group, in its fixed order: coefficient file, patterns,
// means table, plots, survival-table file and saved values.
#include "coxreg/command/cox_block.h"
#include "coxreg/estimation.h"
#include "coxreg/files/output_files.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/kernels.h"
#include "host/workarea.h"

namespace cox {
namespace {

inline constexpr int32_t kMsgPatternOutOfRange = 18938;

// The cells of a work-area array, nullptr for an index of 0 (nothing allocated).
int32_t* ints(host::WorkArea& wa, int32_t index) {
  return index == 0 ? nullptr : &wa.i32(host::Idx4{index});
}
double* reals(host::WorkArea& wa, int32_t index) {
  return index == 0 ? nullptr : &wa.f64(host::Idx8{index});
}

}  // namespace

void CxPostEstimation(host::WorkArea& wa, int32_t g, double* beta, double* infotri,
                      int32_t accset, double* xmean) {
  const CoxBlock& b = CXBLK;
  int32_t* trm = ints(wa, b.trmtab);
  if (b.coefunit != 0) {
    if (g == 1) CxCoefficientDictionary(wa, trm);
    CxCoefficientRecord(beta);
  }
  double meanXb = 0.0;
  if (b.ptllst > 0 || b.tabunit != 0) meanXb = host::DDOT(b.ncovar, xmean, 1, beta, 1);

  int32_t npat = 0, xbIndex = 1, patternIndex = 1;
  bool allInRange = false;
  if (b.ptllst > 0)
    CXPVAL(wa, ints(wa, b.cattab), trm, ints(wa, b.varset), beta, npat, xbIndex, patternIndex,
           meanXb, allInRange);
  if (host::CMNGLB.errflag) return;
  const double* xb = npat > 0 ? reals(wa, xbIndex) : nullptr;
  const double* patterns = npat > 0 ? reals(wa, patternIndex) : nullptr;

  if (b.ncases > 0 && b.ncovar > 0) CxMeansTable(wa, trm, b.ncovar, npat, patterns, xmean);

  // The baseline arrays exist only when the baseline functions produced them.
  const bool baseline = b.batlast != 0 && b.batime != 0 && b.basurv != 0 && b.basse != 0;
  const bool plots = b.plotflag[kPlotSurvival] || b.plotflag[kPlotHazard] || b.plotflag[kPlotLml];
  if (plots && b.nstrat > 0 && b.ncases > 0 && baseline) {
    if (b.ptllst != 0 && !allInRange) host::ERROR(kMsgPatternOutOfRange, 2, 2);
    CXPLOT(wa, ints(wa, b.cattab), trm, npat, xb, ints(wa, b.batlast), reals(wa, b.batime),
           reals(wa, b.basurv), meanXb, allInRange, reals(wa, b.strval));
  }

  if (b.tabunit != 0) {
    if (g == 1) CxTableDictionary(wa, npat);
    if (b.ncases > 0 && baseline)
      CxTableRecords(npat, xb, -meanXb, ints(wa, b.batlast), reals(wa, b.batime),
                     reals(wa, b.basurv), reals(wa, b.basse), reals(wa, b.strval));
  }

  if (b.nsave > 0 && b.ncases > 0) CxSaveValues(wa, beta, infotri, accset);
}

}  // namespace cox
