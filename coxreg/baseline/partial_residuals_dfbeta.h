// The two saved statistics that need risk-set sums: partial (Schoenfeld) residuals and the
// one-step DFBETA. The writers visit a stratum's cases in their own order and these routines
// carry the risk-set sums from case to case.
#pragma once

#include <cstdint>
#include <vector>

#include "coxreg/baseline/case_access.h"

namespace cox {

// Memory and scratch-file stores. The writer walks a stratum from its last position (the
// earliest event time) to its first; `begin` sums the whole stratum, `visit` moves on to the
// next case and leaves the case's statistics in presid and dfbeta (m values each, the model
// columns in list order). Relative risks are scaled by the stratum's largest x'b, which every
// statistic here is invariant to and which keeps them finite for any x'b.
class FixedRiskSets {
 public:
  FixedRiskSets(const double* beta, int32_t m, const int32_t* collist, const double* vm);
  void begin(FixedCaseReader& cases, int32_t first, int32_t last);
  // `lookahead` reads the tied events below a closing event (its own record buffer).
  // Returns false for DFBETA when h is 0 (the block stays missing).
  bool visit(const StoredCase& c, FixedCaseReader& lookahead, int32_t first, bool wantDfbeta);
  const std::vector<double>& presid() const { return presid_; }
  const std::vector<double>& dfbeta() const { return dfbeta_; }

 private:
  double relativeRisk(const StoredCase& c) const;
  const double* beta_;
  int32_t m_;
  const int32_t* collist_;
  const double* vm_;
  double ref_ = 0.0;      // the stratum's largest x'b
  double S0_ = 0.0, H_ = 0.0, Q_ = 0.0, pendingW_ = 0.0;
  std::vector<double> S1_, C_, pendingX_, xbar_, E_, u_, presid_, dfbeta_;
};

// The summed weight of a closing event at `position` and the tied events just below it.
double tiedEventWeight(FixedCaseReader& cases, const StoredCase& closing, int32_t first);

// The one-step DFBETA -(M/h) Vm E with h = hPartial - E' Vm E; false (out untouched) when h
// is 0.
bool oneStepDfbeta(double M, double hPartial, const double* E, int32_t m, const double* vm,
                   std::vector<double>& u, std::vector<double>& out);

// Time-dependent store: the sums DFBETA needs for every case of one stratum (positions
// first..last, ascending), over all its risk sets: q(j) = -sum d p, r(j) = sum d (p - p^2),
// p(j, .) = sum d p (x - xbar) (case-major, m per case). s: n doubles of work space.
void cxdfbt(host::WorkArea& wa, const TimeDependentCases& cases, int32_t first, int32_t last,
            const double* beta, int32_t m, const int32_t* collist, double* q, double* r,
            double* p, double* s);

}  // namespace cox
