// Baseline functions of one split group: the Kalbfleisch-Prentice cumulative hazard at the
// covariate means per stratum and event time, and its variance.
//
// The arrays of the CoxBlock: batime (event times), basurv (H, the cumulative hazard at the
// means), basse (its variance), ntime doubles each, and batlast (per stratum the position of
// its last time point). A stratum's run is ascending in time once CxBaselineFunctions
// returns. From the first time at which survival reaches 0, basurv holds CMNMCH.mchbig.
#pragma once

#include <cstdint>

namespace host {
class WorkArea;
}

namespace cox {

inline constexpr int32_t kMsgBaselineNoRoom = 18853;
// Warning: a tied event time needed the bisection fallback of the tie solver.
inline constexpr int32_t kMsgTieSolverFallback = 18870;

// CxBaselineFunctions, which takes and fills these arrays for a group, is declared with the
// other estimation entry points in coxreg/estimation.h.

// The cumulative hazard of the current store (runs descending for the memory and scratch-file
// stores, ascending for the time-dependent store). scratch: 2 x ntime2 doubles.
void CxBaselineHazard(host::WorkArea& wa, const double* beta, int32_t m, const int32_t* collist,
                      int32_t* batlast, double* basurv, double* batime, double* scratch);
// The variants behind CxBaselineHazard, one per store.
void CXBLS2(host::WorkArea& wa, const double* beta, int32_t m, const int32_t* collist,
            double tolerance, int32_t* batlast, double* basurv, double* batime, double* theta,
            double* wtheta);
void CxBaselineHazardMem(host::WorkArea& wa, const double* beta, int32_t m,
                         const int32_t* collist, double tolerance, int32_t* batlast,
                         double* basurv, double* batime, double* theta, double* wtheta);
void CXBLS1(host::WorkArea& wa, const double* beta, int32_t m, const int32_t* collist,
            double tolerance, int32_t* batlast, double* basurv, double* batime, double* theta,
            double* wtheta);

// u = ln(alpha), the log conditional survival of an event time with n tied events of summed
// weight D in a risk set of summed w theta S: the root of
// sum_j wtheta_j / (1 - exp(u theta_j)) = S. Newton's method from -D/S, bounded; when it does
// not settle, bisection finds the root and newtonSettled is false. No root in (-708, 0)
// (survival 0 at this time) gives -mchbig.
void CxSolveLogAlpha(int32_t n, double D, double S, const double* theta, const double* wtheta,
                     double tolerance, double& u, bool& newtonSettled);

// Reverses every stratum's run of batime, basurv and basse in place.
void CxReverseStrataRuns(int32_t nstrat, const int32_t* batlast, double* batime, double* basurv,
                         double* basse);

// The variance of H at every time point (runs still in the store's order) into basse.
void CxBaselineVariance(host::WorkArea& wa, const double* beta, const double* covtri,
                        int32_t modelset, const int32_t* collist, const int32_t* batlast,
                        const double* batime, double* basse, double* vtri, double* avec,
                        double* qvec);

// The time-dependent core: the risk sets rebuilt at every event time, runs ascending.
void CXBLV3(host::WorkArea& wa, const double* beta, int32_t m, const int32_t* collist,
            const int32_t* batlast, double* basse, const double* vtri, double* avec,
            double* qvec);

}  // namespace cox
