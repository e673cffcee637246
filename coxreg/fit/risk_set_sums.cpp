// Risk-set sums of the memory and scratch-file stores: one pass per stratum from the latest
// time to the earliest, each case joining the running sums before the events of its time are
// scored, so one evaluation costs one pass over the cases.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "coxreg/fit/risk_sets.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/kernels.h"
#include "host/workarea.h"

namespace cox {
namespace {

constexpr double kLowest = -DBL_MAX;
// The sums are held relative to exp(ref); ref moves up when a case exceeds it by more.
constexpr double kRescaleJump = 5.0;

struct CaseView {
  const double* x;  // design values, column c at x[c-1]
  double weight;
  int32_t status;   // 0 not an event, 1 an event, 2 the event that closes its time
};

// Cases of the memory store, read in place.
struct MemoryCases {
  host::WorkArea* wa;
  const double* cdata;
  int32_t stride;
  const int32_t* cstat;
  const double* cwgt;
  CaseView at(int32_t k) const {
    return {cdata + static_cast<int64_t>(k - 1) * stride, cwgt[k - 1], cstat[k - 1]};
  }
  void afterCase() const { host::ATNJMP(*wa); }
};

// Cases of the scratch-file store, one record read per case.
struct FileCases {
  int32_t unit;
  int32_t ncovar;
  int32_t recl;
  double* recbuf;
  const char* routine;
  CaseView at(int32_t k) const {
    bool qerr = false;
    host::FDREAD(unit, recbuf, recl, 8, k, qerr);
    if (qerr) host::ASSERT(".not. qerr", routine);
    return {recbuf, recbuf[ncovar + 4], static_cast<int32_t>(recbuf[ncovar + 2])};
  }
  void afterCase() const {}
};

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
AddCaseFunction addCaseFor(int32_t m) {
  static constexpr AddCaseFunction kFixed[] = {
      addCaseOfOrder<0>,  addCaseOfOrder<1>,  addCaseOfOrder<2>,  addCaseOfOrder<3>,
      addCaseOfOrder<4>,  addCaseOfOrder<5>,  addCaseOfOrder<6>,  addCaseOfOrder<7>,
      addCaseOfOrder<8>,  addCaseOfOrder<9>,  addCaseOfOrder<10>, addCaseOfOrder<11>,
      addCaseOfOrder<12>, addCaseOfOrder<13>, addCaseOfOrder<14>, addCaseOfOrder<15>,
      addCaseOfOrder<16>};
  if (m >= 0 && m < int32_t(std::size(kFixed))) return kFixed[m];
  return addCase;
}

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

// The descending pass shared by both stores. With out == nullptr only the log likelihood
// (S0, d and D) is kept.
template <class Cases>
void descendingPass(const Cases& cases, int32_t nstrat, const int32_t* strlast,
                    const ModelColumns& model, const RiskSetOutputs* out, double& loglik,
                    double* s1, double* s2, double* e) {
  const int32_t m = model.mcols;
  const int64_t tri = static_cast<int64_t>(m) * (m + 1) / 2;
  loglik = 0.0;
  bool mono = true;
  if (out) {
    std::fill_n(out->score, m, 0.0);
    std::fill_n(out->infotri, tri, 0.0);
    std::fill_n(out->momdiag, m, 0.0);
  }
  CaseBlock block(m);
  const AddCaseFunction addOne = addCaseFor(m);
  int32_t k = 1;
  for (int32_t s = 1; s <= nstrat; ++s) {
    const int32_t last = strlast[s - 1];
    double s0 = 0.0;
    if (out) {
      std::fill_n(s1, m, 0.0);
      std::fill_n(s2, tri, 0.0);
    }
    double ref = kLowest, m1 = kLowest, m2 = kLowest;
    while (k <= last) {
      double d = 0.0, dsum = 0.0;
      if (out) std::fill_n(e, m, 0.0);
      for (;;) {
        if (!block.holds(k)) block.read(cases, model, k, std::min(last, k + CaseBlock::kCases - 1));
        const double* xg = block.x(k);
        const double eta = block.eta(k);
        const double weight = block.weight(k);
        const int32_t status = block.status(k);
        if (eta > ref + kRescaleJump) {
          if (ref != kLowest) {
            const double f = std::exp(ref - eta);
            s0 *= f;
            if (out) {
              host::DSCAL(m, f, s1, 1);
              host::DSCAL(static_cast<int32_t>(tri), f, s2, 1);
            }
          }
          ref = eta;
        }
        const double r = weight * std::exp(eta - ref);
        s0 += r;
        if (out) addOne(m, r, xg, s1, s2);
        if (status == 0) {
          m1 = std::max(m1, eta);
        } else {
          if (eta < m1) mono = false;
          m2 = std::max(m2, eta);
          if (status == 2) m1 = std::max(m1, m2);
          d += weight;
          dsum += weight * eta;
          if (out)
            for (int32_t j = 0; j < m; ++j) e[j] += weight * xg[j];
        }
        ++k;
        cases.afterCase();
        // A malformed store whose stratum does not end in a closing event still ends here.
        if (status == 2 || k > last) break;
      }
      // A group without event weight adds nothing (and must not take ln of an empty sum).
      if (d <= 0.0 || s0 <= 0.0) continue;
      loglik += dsum - d * (std::log(s0) + ref);
      if (out) {
        const double* p = s2;
        double* info = out->infotri;
        for (int32_t j = 0; j < m; ++j) {
          const double aj = s1[j] / s0;
          out->score[j] += e[j] - d * aj;
          for (int32_t l = 0; l < j; ++l) *info++ += d * (*p++ / s0 - aj * (s1[l] / s0));
          const double sjj = *p++;
          *info++ += d * (sjj / s0 - aj * aj);
          out->momdiag[j] += d * sjj / s0;
        }
      }
    }
  }
  if (out) {
    *out->loglik = loglik;
    *out->monoflag = mono;
  }
}

}  // namespace

void CxRiskSetSumsMemory(host::WorkArea& wa, int32_t ncovar, const int32_t* cstat,
                         const double* cwgt, const double* cdata, int32_t nstrat,
                         const int32_t* strlast, const ModelColumns& model,
                         const RiskSetOutputs* out, double& loglik, double* sumv1,
                         double* sumtr, double* sumv2) {
  const MemoryCases cases{&wa, cdata, ncovar + 1, cstat, cwgt};
  descendingPass(cases, nstrat, strlast, model, out, loglik, sumv1, sumtr, sumv2);
}

void CXCMS2(int32_t unit, int32_t ncovar, int32_t recl, int32_t nstrat, const int32_t* strlast,
            const ModelColumns& model, const RiskSetOutputs* out, double& loglik, double* sumv1,
            double* sumtr, double* sumv2, double* recbuf) {
  const FileCases cases{unit, ncovar, recl, recbuf, "CXCMS2"};
  descendingPass(cases, nstrat, strlast, model, out, loglik, sumv1, sumtr, sumv2);
}

void CxLogLikelihoodMemory(host::WorkArea& wa, int32_t ncovar, const int32_t* cstat,
                           const double* cwgt, const double* cdata, int32_t nstrat,
                           const int32_t* strlast, const ModelColumns& model, double& loglik) {
  const MemoryCases cases{&wa, cdata, ncovar + 1, cstat, cwgt};
  descendingPass(cases, nstrat, strlast, model, nullptr, loglik, nullptr, nullptr, nullptr);
}

void cxclr2(int32_t unit, int32_t ncovar, int32_t recl, int32_t nstrat, const int32_t* strlast,
            const ModelColumns& model, double& loglik, double* recbuf) {
  const FileCases cases{unit, ncovar, recl, recbuf, "cxclr2"};
  descendingPass(cases, nstrat, strlast, model, nullptr, loglik, nullptr, nullptr, nullptr);
}

}  // namespace cox
