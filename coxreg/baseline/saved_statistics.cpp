// Saved case statistics: the driver, the step-function lookup and the per-case writers.
#include "coxreg/baseline/saved_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "coxreg/baseline/case_access.h"
#include "coxreg/baseline/partial_residuals_dfbeta.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/estimation.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/kernels.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "host/sets.h"

namespace cox {
namespace {

// Writes one record per stored case: the case number, then the requested values, which start out
// missing. CxSaveValues sizes the record, takes the work arrays and picks a writer by store type.
// The fixed writer combines the case's x'b with the baseline step functions and walks each stratum
// backwards, as the risk-set sums require; the time-dependent writer fills DFBETA blocks from sums
// cxdfbt prepares per stratum. Both finish through writeRecord, and CxSaveValues frees the work
// arrays afterwards.
constexpr double kExpCeiling = 709.0;

// The number of record slots a request takes. It both sizes the record and steps through it, so
// the two uses cannot disagree. With ncovar 5 and nhidcol 2, a PRESID or DFBETA request takes 3
// slots.
int32_t valuesOf(int32_t type) {
  const CoxBlock& b = CXBLK;
  return type == kSavePresid || type == kSaveDfbeta ? b.ncovar - b.nhidcol : 1;
}

// The baseline run of stratum s.
struct BaselineRun {
  int32_t n = 0;
  const double* times = nullptr;
  const double* hazard = nullptr;
  const double* variance = nullptr;
};

BaselineRun baselineRun(host::WorkArea& wa, int32_t s) {
  const CoxBlock& b = CXBLK;
  const int32_t* batlast = &wa.i32(host::Idx4{b.batlast});
  // The batlast entries are cumulative across strata. With 4 and 9, stratum 2 starts at offset 4
  // and has 5 time points, and the same offset applies to all three arrays.
  const int32_t first = s == 1 ? 0 : batlast[s - 2];
  BaselineRun run;
  run.n = batlast[s - 1] - first;
  run.times = &wa.f64(host::Idx8{b.batime}) + first;
  run.hazard = &wa.f64(host::Idx8{b.basurv}) + first;
  run.variance = &wa.f64(host::Idx8{b.basse}) + first;
  return run;
}

// The statistics of one case that need only the case and the baseline functions.
struct CaseValues {
  double H, e, eta, variance;
};

double survivalValue(const CaseValues& v, double sysmis, double mchbig) {
  // An H equal to mchbig marks survival 0. It is tested before e, so the answer is 0 even where e
  // is missing because exp would have overflowed.
  if (v.H == mchbig) return 0.0;
  if (v.e == sysmis) return sysmis;
  return std::exp(-(v.e * v.H));
}

double seValue(const CaseValues& v, double sysmis, double mchbig) {
  // Where survival is 0 its standard error is 0 too.
  if (v.H == mchbig) return 0.0;
  if (v.e == sysmis || v.variance == sysmis) return sysmis;
  return std::exp(-(v.e * v.H)) * std::sqrt(v.variance) * v.e;
}

double hazardValue(const CaseValues& v, double sysmis, double mchbig) {
  if (v.e == sysmis || v.H == mchbig) return sysmis;
  return v.e * v.H;
}

double lmlValue(const CaseValues& v, double sysmis, double mchbig) {
  if (v.H == mchbig) return sysmis;
  // This is log(e H) written with eta, so it stays usable when e itself is missing. An H of 0
  // gives minus infinity, which writeRecord turns into missing.
  return std::log(v.H) + v.eta;
}

// Writes the simple values of every request and returns where each block starts; the
// PRESID and DFBETA blocks are left missing for the caller.
void fillRecord(double* record, int32_t seq, const CaseValues& v, const SaveSetup& setup,
                int32_t* blockStart, const char* routine) {
  const CoxBlock& b = CXBLK;
  const double sysmis = host::CMNGLB.sysmis, mchbig = host::CMNMCH.mchbig;
  record[0] = seq;
  host::LRINIV(record + 1, setup.svnvar, sysmis);
  // isv is a 1-based record position, and position 1 holds the case number. A survival request
  // followed by a 3-slot DFBETA starts blocks at 2 and 3 and ends with isv 6, which is svnvar 4
  // plus 2.
  int32_t isv = 2;
  for (int32_t k = 0; k < b.nsave; ++k) {
    double* slot = record + isv - 1;
    blockStart[k] = isv;
    switch (b.savetype[k]) {
      case kSaveSurvival: *slot = survivalValue(v, sysmis, mchbig); break;
      case kSaveSe: *slot = seValue(v, sysmis, mchbig); break;
      case kSaveHazard:
      case kSaveResidual: *slot = hazardValue(v, sysmis, mchbig); break;
      case kSaveLml: *slot = lmlValue(v, sysmis, mchbig); break;
      case kSaveXbeta: *slot = v.eta; break;
      default: break;
    }
    isv += valuesOf(b.savetype[k]);
  }
  if (isv != setup.svnvar + 2) host::ASSERT("svnvar+2 .eq. isv", routine);
}

// Every value outside what the host accepts (NaN and infinities too) becomes missing; then
// the record is appended to the save file.
void writeRecord(double* record, int32_t svnvar) {
  const double lo = host::CMNMCH.mchlo, hi = host::CMNMCH.mchhi, sysmis = host::CMNGLB.sysmis;
  // The loop starts at 1 so the case number is left alone. The test is negated because comparisons
  // with NaN are false, which would let NaN through a direct out-of-range test.
  for (int32_t i = 1; i <= svnvar; ++i)
    if (!(lo <= record[i] && record[i] <= hi)) record[i] = sysmis;
  host::FBWRIT(host::CMNGLB.seqfcb, record, svnvar + 1, 8, true);
}

bool requested(int32_t type) {
  const CoxBlock& b = CXBLK;
  return std::find(b.savetype, b.savetype + b.nsave, type) != b.savetype + b.nsave;
}

}  // namespace

double CxStepValue(double t, int32_t n, const double* times, const double* values) {
  if (n <= 0 || times[0] > t) return 0.0;
  // The first time point after t; the value is that of the one before it.
  const double* after = std::upper_bound(times + 1, times + n, t);
  return values[after - times - 1];
}

void placeModelValues(double* block, const std::vector<double>& values, int32_t m,
                      const int32_t* collist, int32_t nhidcol, int32_t ncovar) {
  for (int32_t i = 0; i < m; ++i) {
    const int32_t c = collist[i];
    // With nhidcol 2 and ncovar 5, model column 4 goes to block[1] and column 1 is passed over.
    // Columns outside the model are not written, so they keep the missing value.
    if (c > nhidcol && c <= ncovar) block[c - nhidcol - 1] = values[static_cast<size_t>(i)];
  }
}

void CxSaveValuesFixed(host::WorkArea& wa, const SaveSetup& setup) {
  const CoxBlock& b = CXBLK;
  const char* routine = b.external ? "cxcsvf" : "cxcsvm";
  const bool wantPresid = requested(kSavePresid), wantDfbeta = requested(kSaveDfbeta);
  const bool riskSums = (wantPresid || wantDfbeta) && b.ncovar > b.nhidcol;
  // The scratch file's lookahead reads need a record buffer of their own.
  int32_t second = 0;
  if (b.external && riskSums) {
    host::SPLGTB(wa, 9, second, 8, b.recl, 8);
    if (second == 0) {
      host::ERROR(kMsgSaveVariantNoRoom, 2, 3);
      // The arrays already taken are released by CxSaveValues, which frees group 9 after either
      // writer returns.
      return;
    }
  }
  FixedCaseReader cases(wa, routine);
  FixedCaseReader lookahead(wa, b.external ? "cxnucf" : "CxTiedEventWeightMemory",
                            second ? &wa.f64(host::Idx8{second}) : nullptr);
  FixedRiskSets sums(setup.beta, setup.m, setup.collist, setup.vm);
  const int32_t* strlast = &wa.i32(host::Idx4{b.strlast});
  std::vector<int32_t> blockStart(static_cast<size_t>(b.nsave) + 1);
  const double sysmis = host::CMNGLB.sysmis;
  for (int32_t s = 1; s <= b.nstrat; ++s) {
    const int32_t first = stratumFirst(strlast, s), last = strlast[s - 1];
    const BaselineRun run = baselineRun(wa, s);
    if (riskSums) sums.begin(cases, first, last);
    for (int32_t position = last; position >= first; --position) {
      const StoredCase c = cases.at(position);
      // The stratum must open with a closing event, since begin does not reset xbar: otherwise the
      // first cases would be measured against the previous stratum's means and a zero hazard sum.
      if (position == last && c.code != 2) host::ASSERT("status(case) .eq. 2", routine);
      CaseValues v;
      v.eta = host::DDOT(b.ncovar, c.x, 1, setup.beta, 1);
      // exp overflows a double a little above 709, so larger x'b gives a missing e rather than
      // infinity.
      v.e = v.eta < kExpCeiling ? std::exp(v.eta) : sysmis;
      v.H = CxStepValue(c.time, run.n, run.times, run.hazard);
      v.variance = CxStepValue(c.time, run.n, run.times, run.variance);
      fillRecord(setup.record, c.seq, v, setup, blockStart.data(), routine);
      if (riskSums) {
        // Called for every case, censored ones included, because each visit also moves the
        // risk-set sums on. Skipping one would leave that case in later risk sets.
        const bool dfbetaValid = sums.visit(c, lookahead, first, wantDfbeta);
        for (int32_t k = 0; k < b.nsave; ++k) {
          double* block = setup.record + blockStart[static_cast<size_t>(k)] - 1;
          // Only events have a partial residual; censored cases keep the missing values fillRecord
          // put there.
          if (b.savetype[k] == kSavePresid && c.code != 0)
            placeModelValues(block, sums.presid(), setup.m, setup.collist, b.nhidcol, b.ncovar);
          if (b.savetype[k] == kSaveDfbeta && dfbetaValid)
            placeModelValues(block, sums.dfbeta(), setup.m, setup.collist, b.nhidcol, b.ncovar);
        }
      }
      writeRecord(setup.record, setup.svnvar);
      cases.interruptCheck();
    }
  }
}

void CxSaveValuesTimeDependent(host::WorkArea& wa, const SaveSetup& setup) {
  const CoxBlock& b = CXBLK;
  const TimeDependentCases cases(wa);
  const int32_t* strlast = &wa.i32(host::Idx4{b.strlast});
  const int32_t* cseq = &wa.i32(host::Idx4{b.cseq});
  const bool wantDfbeta = requested(kSaveDfbeta) && b.ncovar > b.nhidcol && setup.m > 0;
  int32_t nmax = 0;
  // The work arrays are shared by all strata, so they are sized for the largest. With strlast 4
  // and 10 the strata hold 4 and 6 cases, and nmax is 6.
  for (int32_t s = 1; s <= b.nstrat; ++s)
    nmax = std::max(nmax, strlast[s - 1] - stratumFirst(strlast, s) + 1);
  int32_t q = 0, r = 0, p = 0, sv = 0;
  if (wantDfbeta) {
    host::SPLGTB(wa, 9, p, 8, nmax * setup.m, 8);
    host::SPLGTB(wa, 9, q, 8, nmax, 8);
    host::SPLGTB(wa, 9, r, 8, nmax, 8);
    host::SPLGTB(wa, 9, sv, 8, nmax, 8);
    if (p == 0 || q == 0 || r == 0 || sv == 0) {
      host::ERROR(kMsgSaveVariantNoRoom, 2, 3);
      return;
    }
  }
  std::vector<int32_t> blockStart(static_cast<size_t>(b.nsave) + 1);
  std::vector<double> u(static_cast<size_t>(setup.m)), values(u.size());
  const double sysmis = host::CMNGLB.sysmis;
  for (int32_t s = 1; s <= b.nstrat; ++s) {
    const int32_t first = stratumFirst(strlast, s), last = strlast[s - 1];
    if (wantDfbeta)
      cxdfbt(wa, cases, first, last, setup.beta, setup.m, setup.collist,
             &wa.f64(host::Idx8{q}), &wa.f64(host::Idx8{r}), &wa.f64(host::Idx8{p}),
             &wa.f64(host::Idx8{sv}));
    for (int32_t k = first; k <= last; ++k) {
      host::ATNJMP(wa);
      // Only DFBETA is saved in this mode; the other values stay missing.
      setup.record[0] = cseq[k - 1];
      host::LRINIV(setup.record + 1, setup.svnvar, sysmis);
      int32_t isv = 2;
      for (int32_t j = 0; j < b.nsave; ++j) {
        if (b.savetype[j] == kSaveDfbeta && wantDfbeta) {
          const int32_t i = k - first;
          // q holds minus the case's expected events, so adding 1 for an event, marked by a
          // positive code, gives observed minus expected.
          const double M = wa.f64(host::Idx8{q + i}) + (cases.code(k) > 0 ? 1.0 : 0.0);
          const double* E = &wa.f64(host::Idx8{p}) + static_cast<int64_t>(i) * setup.m;
          if (oneStepDfbeta(M, wa.f64(host::Idx8{r + i}), E, setup.m, setup.vm, u, values))
            placeModelValues(setup.record + isv - 1, values, setup.m, setup.collist, b.nhidcol,
                             b.ncovar);
        }
        // Advances for every request type, even those left missing, so that a later DFBETA block
        // lands in its proper place.
        isv += valuesOf(b.savetype[j]);
      }
      if (isv != setup.svnvar + 2) host::ASSERT("svnvar+2 .eq. isv", "cxcsvt");
      writeRecord(setup.record, setup.svnvar);
    }
  }
}

void CxSaveValues(host::WorkArea& wa, const double* beta, const double* infotri,
                  int32_t accset) {
  CoxBlock& b = CXBLK;
  const int32_t m = host::XSTSIZ(accset);
  b.svnvar = 0;
  int32_t vm = 0, collist = 0, record = 0;
  bool missing = false;
  // The column list serves every variant (the risk-set sums run over the model's columns).
  host::SPLGTB(wa, 9, collist, 4, m, 4);
  // Failures are collected and tested once after all the requests, so svnvar is complete and a
  // single message covers them.
  missing = collist == 0;
  for (int32_t k = 0; k < b.nsave; ++k) {
    // One matrix serves every DFBETA request, so it is taken at the first one only. The packed
    // triangle needs m (m + 1) / 2 doubles, 6 for m = 3.
    if (b.savetype[k] == kSaveDfbeta && vm == 0) {
      host::SPLGTB(wa, 9, vm, 8, m * (m + 1) / 2, 8);
      missing = missing || vm == 0;
    }
    b.svnvar += valuesOf(b.savetype[k]);
  }
  host::SPLGTB(wa, 9, record, 8, b.svnvar + 1, 8);
  if (missing || record == 0) {
    host::ERROR(kMsgSaveNoRoom, 2, 3);
    host::SPLFRE(wa, 9);
    return;
  }
  SaveSetup setup;
  setup.beta = beta;
  setup.m = m;
  setup.collist = &wa.i32(host::Idx4{collist});
  host::XST2VL(accset, &wa.i32(host::Idx4{collist}));
  if (vm != 0) {
    int32_t k = 0;
    // Picks the rows and columns of the accset columns out of the packed triangle over all ncovar
    // columns, so that vm lines up with the order of collist.
    host::LTRXTR(infotri, &wa.i32(host::Idx4{accset}), 1, b.ncovar, k, &wa.f64(host::Idx8{vm}));
    setup.vm = &wa.f64(host::Idx8{vm});
  }
  setup.record = &wa.f64(host::Idx8{record});
  setup.svnvar = b.svnvar;
  if (b.tvar != 0)
    CxSaveValuesTimeDependent(wa, setup);
  else
    CxSaveValuesFixed(wa, setup);
  host::SPLFRE(wa, 9);
}

}  // namespace cox
