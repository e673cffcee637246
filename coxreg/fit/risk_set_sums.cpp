// Risk-set sums of the scratch-file store: one pass per stratum from the latest time to the
// earliest, each case joining the running sums before the events of its time are scored, so
// one evaluation costs one pass over the cases (one record read per case).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "coxreg/fit/risk_set_kernels.h"
#include "coxreg/fit/risk_sets.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/kernels.h"
#include "host/workarea.h"

namespace cox {
namespace {

constexpr double kLowest = kLowestPredictor;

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
};

// The descending pass of the scratch-file store. With out == nullptr only the log likelihood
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

void CXCMS2(int32_t unit, int32_t ncovar, int32_t recl, int32_t nstrat, const int32_t* strlast,
            const ModelColumns& model, const RiskSetOutputs* out, double& loglik, double* sumv1,
            double* sumtr, double* sumv2, double* recbuf) {
  const FileCases cases{unit, ncovar, recl, recbuf, "CXCMS2"};
  descendingPass(cases, nstrat, strlast, model, out, loglik, sumv1, sumtr, sumv2);
}

void cxclr2(int32_t unit, int32_t ncovar, int32_t recl, int32_t nstrat, const int32_t* strlast,
            const ModelColumns& model, double& loglik, double* recbuf) {
  const FileCases cases{unit, ncovar, recl, recbuf, "cxclr2"};
  descendingPass(cases, nstrat, strlast, model, nullptr, loglik, nullptr, nullptr, nullptr);
}

}  // namespace cox
