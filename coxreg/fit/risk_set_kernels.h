// The per-case reading and update of the risk-set sums, shared by the serial pass of the
// scratch-file store and the chunked pass of the memory store so that both do the same
// arithmetic.
#pragma once

#include <cfloat>
#include <cstdint>
#include <iterator>
#include <vector>

#include "coxreg/fit/risk_sets.h"

namespace cox {

inline constexpr double kLowestPredictor = -DBL_MAX;
// The sums are held relative to exp(ref); ref moves up when a case exceeds it by more.
inline constexpr double kRescaleJump = 5.0;

// S1 += r x and S2 += r x x' (packed lower triangle by rows) for one case; the pointers
// never alias, which lets each row of the triangle be updated as one vector operation.
inline void addCase(int32_t m, double r, const double* __restrict x, double* __restrict s1,
                    double* __restrict s2) {
  for (int32_t j = 0; j < m; ++j) {
    const double rx = r * x[j];
    s1[j] += rx;
    double* __restrict row = s2 + static_cast<int64_t>(j) * (j + 1) / 2;
    for (int32_t l = 0; l <= j; ++l) row[l] += rx * x[l];
  }
}

// addCase with the order fixed at compile time: every loop bound is known, so the whole
// update unrolls into straight vector code for the small models that are the usual case.
template <int32_t M>
void addCaseOfOrder(int32_t, double r, const double* __restrict x, double* __restrict s1,
                    double* __restrict s2) {
  addCase(M, r, x, s1, s2);
}

using AddCaseFunction = void (*)(int32_t, double, const double* __restrict, double* __restrict,
                                 double* __restrict);

// The update for models of m columns (the same arithmetic in the same order for every m).
inline AddCaseFunction addCaseFor(int32_t m) {
  static constexpr AddCaseFunction kFixed[] = {
      addCaseOfOrder<0>,  addCaseOfOrder<1>,  addCaseOfOrder<2>,  addCaseOfOrder<3>,
      addCaseOfOrder<4>,  addCaseOfOrder<5>,  addCaseOfOrder<6>,  addCaseOfOrder<7>,
      addCaseOfOrder<8>,  addCaseOfOrder<9>,  addCaseOfOrder<10>, addCaseOfOrder<11>,
      addCaseOfOrder<12>, addCaseOfOrder<13>, addCaseOfOrder<14>, addCaseOfOrder<15>,
      addCaseOfOrder<16>};
  if (m >= 0 && m < int32_t(std::size(kFixed))) return kFixed[m];
  return addCase;
}

struct CaseView {
  const double* x;  // design values, column c at x[c-1]
  double weight;
  int32_t status;   // 0 not an event, 1 an event, 2 the event that closes its time
};

// The next cases of a stratum, read ahead in one go: each case's model columns, weight,
// status and linear predictor. Forming the predictors of many cases together lets their
// sums overlap instead of each waiting for the one before.
class CaseBlock {
 public:
  static constexpr int32_t kCases = 128;
  explicit CaseBlock(int32_t m) : m_(m), xg_(static_cast<size_t>(m) * kCases) {}
  // Reads cases first..last (at most kCases of them).
  template <class Cases>
  void read(const Cases& cases, const ModelColumns& model, int32_t first, int32_t last) {
    first_ = first;
    last_ = last;
    for (int32_t k = first; k <= last; ++k) {
      const int32_t i = k - first;
      const CaseView c = cases.at(k);
      double* xg = xg_.data() + static_cast<size_t>(i) * m_;
      double eta = 0.0;
      for (int32_t j = 0; j < m_; ++j) {
        xg[j] = c.x[model.collist[j] - 1];
        eta += xg[j] * model.beta[j];
      }
      eta_[i] = eta;
      weight_[i] = c.weight;
      status_[i] = c.status;
    }
  }
  bool holds(int32_t k) const { return k >= first_ && k <= last_; }
  const double* x(int32_t k) const { return xg_.data() + static_cast<size_t>(k - first_) * m_; }
  double eta(int32_t k) const { return eta_[k - first_]; }
  double weight(int32_t k) const { return weight_[k - first_]; }
  int32_t status(int32_t k) const { return status_[k - first_]; }

 private:
  int32_t m_;
  int32_t first_ = 1, last_ = 0;
  std::vector<double> xg_;
  double eta_[kCases];
  double weight_[kCases];
  int32_t status_[kCases];
};

}  // namespace cox
