// The baseline functions of one split group: arrays, cumulative hazard, variance, order and
// the optional table.
#include "coxreg/baseline/baseline.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/estimation.h"
#include "coxreg/report/baseline_table.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/pool.h"
#include "host/sets.h"
#include "host/workarea.h"

namespace cox {

// Builds one split group's baseline results in stages: allocate the arrays, expand modelset into
// its m column numbers in collist, then compute hazard, variance, run order and table. Each stage
// reads what the earlier ones left in the shared CoxBlock arrays, so the order matters. The flags
// wantsurv, wantse and prtbase choose the stages. Level 9 holds only scratch and is freed on both
// exits, while the level 8 arrays stay allocated.
void CxBaselineFunctions(host::WorkArea& wa, const double* beta, const double* covtri,
                         const double* xmean, int32_t modelset, int32_t* collist, double* vtri,
                         double* avec, double* qvec) {
  CoxBlock& b = CXBLK;
  int32_t scratch = 0;
  host::SPLGTB(wa, 8, b.batlast, 4, b.nstrat, 4);
  host::SPLGTB(wa, 8, b.basurv, 8, b.ntime, 8);
  host::SPLGTB(wa, 8, b.basse, 8, b.ntime, 8);
  host::SPLGTB(wa, 8, b.batime, 8, b.ntime, 8);
  // Two halves of ntime2 doubles: CxBaselineHazard uses the first for theta and the second for
  // wtheta.
  host::SPLGTB(wa, 9, scratch, 8, 2 * b.ntime2, 8);
  if (b.batlast == 0 || b.basurv == 0 || b.basse == 0 || b.batime == 0 || scratch == 0) {
    host::ERROR(kMsgBaselineNoRoom, 1, 3);
    host::SPLFRE(wa, 9);
    return;
  }
  int32_t* batlast = &wa.i32(host::Idx4{b.batlast});
  double* basurv = &wa.f64(host::Idx8{b.basurv});
  double* basse = &wa.f64(host::Idx8{b.basse});
  double* batime = &wa.f64(host::Idx8{b.batime});
  const int32_t m = host::XSTSIZ(modelset);
  host::XST2VL(modelset, collist);
  if (b.wantsurv)
    CxBaselineHazard(wa, beta, m, collist, batlast, basurv, batime, &wa.f64(host::Idx8{scratch}));
  if (b.wantse)
    CxBaselineVariance(wa, beta, covtri, modelset, collist, batlast, batime, basse, vtri, avec,
                       qvec);
  // Must follow the variance, which fills basse in the store's descending order. A run of times 9,
  // 5, 2 becomes 2, 5, 9; time-dependent runs are ascending already.
  if ((b.wantsurv || b.wantse) && b.tvar == 0)
    CxReverseStrataRuns(b.nstrat, batlast, batime, basurv, basse);
  if (b.prtbase)
    CxBaselineTable(wa, b.ncovar, beta, xmean, b.timevar, b.stratvar, b.nstrat,
                    b.strval ? &wa.cell(host::Idx8{b.strval}) : nullptr, batlast, batime, basurv, basse);
  host::SPLFRE(wa, 9);
}

}  // namespace cox
