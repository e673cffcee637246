// The risk-set sums of the current group's case store: the time-dependent store when the file
// has T_, else the scratch file with EXTERNAL, else the memory store.
#include "coxreg/command/cox_block.h"
#include "coxreg/fit/fit.h"
#include "coxreg/fit/risk_sets.h"
#include "host/blocks.h"
#include "host/workarea.h"

namespace cox {
namespace {

using host::Idx4;
using host::Idx8;

const int32_t* ints(host::WorkArea& wa, int32_t idx) { return idx ? &wa.i32(Idx4{idx}) : nullptr; }
double* doubles(host::WorkArea& wa, int32_t idx) { return idx ? &wa.f64(Idx8{idx}) : nullptr; }

void evaluate(const ModelColumns& model, const RiskSetOutputs* out, double& loglik,
              host::WorkArea& wa) {
  const CoxBlock& b = CXBLK;
  if (b.tvar != 0) {
    if (out)
      CxRiskSetSumsTimeDependent(wa, b.ntdc, ints(wa, b.tdclist), ints(wa, b.tdrowix),
                                 doubles(wa, b.tdvals), b.ncases, b.ncovar, ints(wa, b.cstat),
                                 doubles(wa, b.cwgt), doubles(wa, b.cdata), b.nstrat,
                                 ints(wa, b.strlast), model, out, loglik, doubles(wa, b.tdsum1),
                                 doubles(wa, b.tdsum3));
    else
      CXCLR1(wa, b.ntdc, ints(wa, b.tdclist), ints(wa, b.tdrowix), doubles(wa, b.tdvals),
             b.ncases, b.ncovar, ints(wa, b.cstat), doubles(wa, b.cwgt), doubles(wa, b.cdata),
             b.nstrat, ints(wa, b.strlast), model, loglik, doubles(wa, b.tdsum1));
  } else if (b.external) {
    if (out)
      CXCMS2(host::CMNGLB.iodawk, b.ncovar, b.recl, b.nstrat, ints(wa, b.strlast), model, out,
             loglik, doubles(wa, b.fsumv1), doubles(wa, b.fsumtr), doubles(wa, b.fsumv2),
             doubles(wa, b.recbuf));
    else
      cxclr2(host::CMNGLB.iodawk, b.ncovar, b.recl, b.nstrat, ints(wa, b.strlast), model, loglik,
             doubles(wa, b.recbuf));
  } else {
    CxRiskSetSumsMemory(wa, b.ncovar, ints(wa, b.cstat), doubles(wa, b.cwgt),
                        doubles(wa, b.cdata), b.nstrat, ints(wa, b.strlast), model, out, loglik);
  }
}

}  // namespace

void CxRiskSetSums(int32_t mcols, const int32_t* collist, const double* beta, double& loglik,
                   double* score, double* infotri, double* momdiag, bool& monoflag,
                   host::WorkArea& wa) {
  const RiskSetOutputs out{&loglik, score, infotri, momdiag, &monoflag};
  double ll = 0.0;
  evaluate({mcols, collist, beta}, &out, ll, wa);
}

void CxLogLikelihood(int32_t mcols, const int32_t* collist, const double* beta, double& loglik,
                     host::WorkArea& wa) {
  evaluate({mcols, collist, beta}, nullptr, loglik, wa);
}

int32_t* setCells(int32_t set) { return &host::theWorkArea().i32(Idx4{set}); }

}  // namespace cox
