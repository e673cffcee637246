// The baseline survival table of PRINT BASELINE: per stratum, at every event time, the
// baseline cumulative hazard and, at the covariate means, the survival, its standard error
// and the cumulative hazard.
#pragma once

#include <cstdint>

namespace host {
class WorkArea;
union Cell8;
}

namespace cox {

// The values of one row, derived from H (the cumulative hazard at the means) and its
// variance; values that cannot be shown are the undefined marker.
struct BaselineRow {
  double baselineHazard;  // at all design values 0: H exp(-x̄'B)
  double survival;
  double se;
  double meanHazard;
};
BaselineRow baselineRowValues(double H, double variance, double meanXb);

// Prints the table for the group's strata (arrays as the baseline functions leave them).
void CxBaselineTable(host::WorkArea& wa, int32_t ncovar, const double* beta, const double* xmean,
                     int32_t timevar, int32_t stratvar, int32_t nstrat,
                     const host::Cell8* strval, const int32_t* batlast, const double* batime,
                     const double* basurv, const double* basse);

}  // namespace cox
