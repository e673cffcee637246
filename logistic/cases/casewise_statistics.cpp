// The nine casewise statistics and the one-step DfBeta of a case.
#include "logistic/cases/casewise_statistics.h"

#include <cmath>

#include "host/blocks.h"
#include "host/kernels.h"
#include "host/workarea.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/lr_models.h"

namespace lgr {

void LrCaseStatisticsCore(int32_t k, const double* x, double y, bool ymissing, const double* b,
                          const double* cov, int32_t code, bool perfectFit, double* stats) {
  const double sysmis = host::CMNGLB.sysmis;
  const host::Vec1<double> s(stats, kCaseStatCount);  // s(1..9)
  // With no estimable parameter the probability is fixed at 0.5, so p*q is 0.25 and its root 0.5.
  // For y = 1 this gives RESID 0.5, LRESID 2 and ZRESID 1; the other positions keep what the
  // caller put there.
  if (k <= 0) {
    s(kStatPred) = 0.5;
    s(kStatPgroup) = 1.0;
    if (ymissing) return;
    s(kStatResid) = y - 0.5;
    s(kStatLresid) = s(kStatResid) / 0.25;
    s(kStatZresid) = s(kStatResid) / 0.5;
    return;
  }
  const double eta = host::DDOT(k, x, 1, b, 1);
  double p = 0, q = 0, ll = 0;
  LrProbability(eta, y, !ymissing, p, q, ll);
  double v = p * q;
  // The probability is snapped to 0 or 1 and the variance set to zero, so the v != 0 tests below
  // leave LRESID, ZRESID and Cook at sysmis.
  if (perfectFit) {
    if (p >= 0.5) p = 1.0;
    q = 1.0 - p;
    v = 0.0;
  }
  for (int32_t i = 1; i <= kCaseStatCount; ++i) s(i) = sysmis;
  s(kStatPred) = p;
  s(kStatPgroup) = p < 0.5 ? 0.0 : 1.0;
  double h = 0.0, r = 0.0;
  if (!perfectFit) {
    double quad = 0.0;
    host::LMATBA(k, x, k, 1, k, cov, 1, &quad);
    h = v * quad;
    // A case outside the fit: the leverage it would have if it were added to the fit.
    if (code == -1 || ymissing) h = h / (h + 1.0);
    s(kStatLever) = h;
    r = 1.0 - h;
    // A leverage this close to 1 would make the divisions by r blow up; with r at zero, Cook and
    // SRESID stay sysmis.
    if (r <= 1e-8) {
      r = 0.0;
      h = 1.0;
    }
  }
  if (ymissing) return;
  const double resid = y - p;
  s(kStatResid) = resid;
  if (v != 0.0) s(kStatLresid) = resid / v;
  if (perfectFit) {
    s(kStatDev) = 0.0;
  } else {
    double d = -2.0 * ll;
    if (d <= 0.0) d = 0.0;
    // The deviance residual takes the sign of the raw residual.
    s(kStatDev) = resid < 0.0 ? -std::sqrt(d) : std::sqrt(d);
  }
  if (v != 0.0) {
    const double z = resid / std::sqrt(v);
    s(kStatZresid) = z;
    if (r != 0.0) s(kStatCook) = z * z * h / r;
  }
  if (r > 0.0 && code != -1) s(kStatSresid) = s(kStatDev) / std::sqrt(r);
}

void LrDfbetaValues(int32_t k, const double* cov, const double* x, const double* stats,
                    bool perfectFit, double* out) {
  if (k < 1) return;
  const double sysmis = host::CMNGLB.sysmis;
  const double resid = stats[kStatResid - 1];
  const double lever = stats[kStatLever - 1];
  // The factor below divides by 1 - LEVER, so a leverage equal to 1 within a tolerance that grows
  // with k cubed (270 for k = 3) yields sysmis.
  if (perfectFit || resid == sysmis || lever == sysmis ||
      host::QZRDIF(lever, 1.0, 10.0 * double(k) * k * k)) {
    for (int32_t i = 0; i < k; ++i) out[i] = sysmis;
    return;
  }
  // A residual of 0.4 at leverage 0.2 gives a factor of 0.5.
  const double f = resid / (1.0 - lever);
  host::YMMUL(cov, k, k, k, x, k, 1, out, k);
  for (int32_t i = 0; i < k; ++i) out[i] *= f;
}

}  // namespace lgr
