// The risk-set sums of the current group's case store: the time-dependent store when the file
// has T_, else the scratch file with EXTERNAL, else the memory store.
#include <algorithm>
#include <vector>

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

// The sums at zero coefficients over every column of the group's store. At zero coefficients
// a model's sums are those of its own columns among them, to the last bit: the chunks follow
// the store rather than the model, every sum of a column or pair of columns is formed on its
// own, and every predictor is 0 whichever columns make it. So the first evaluation of each
// fit of a block (every stepwise step and likelihood-ratio refit starts from zero) is read
// from them instead of being made. The time-dependent store builds its sums otherwise.
struct ZeroSums {
  bool kept = false;
  int32_t ncases = 0, ncovar = 0, nstrat = 0, cdata = 0;  // the store they were formed over
  double loglik = 0.0;
  bool mono = true;
  std::vector<double> score, infotri, momdiag;
};
ZeroSums& zeroSums() {
  static ZeroSums z;
  return z;
}

bool allZero(int32_t m, const double* beta) {
  for (int32_t j = 0; j < m; ++j)
    if (beta[j] != 0.0) return false;
  return true;
}

// The kept sums, formed over every column first when they are not kept yet.
const ZeroSums* keptZeroSums(host::WorkArea& wa) {
  const CoxBlock& b = CXBLK;
  ZeroSums& z = zeroSums();
  if (b.tvar != 0 || b.ncovar < 1) return nullptr;
  if (z.kept && (z.ncases != b.ncases || z.ncovar != b.ncovar || z.nstrat != b.nstrat ||
                 z.cdata != b.cdata))
    z = ZeroSums{};
  if (!z.kept) {
    const int32_t n = b.ncovar;
    std::vector<int32_t> all(static_cast<size_t>(n));
    std::vector<double> zero(static_cast<size_t>(n), 0.0);
    for (int32_t j = 0; j < n; ++j) all[size_t(j)] = j + 1;
    z.score.assign(size_t(n), 0.0);
    z.infotri.assign(size_t(n) * (n + 1) / 2, 0.0);
    z.momdiag.assign(size_t(n), 0.0);
    const RiskSetOutputs out{&z.loglik, z.score.data(), z.infotri.data(), z.momdiag.data(),
                             &z.mono};
    double ll = 0.0;
    evaluate({n, all.data(), zero.data()}, &out, ll, wa);
    z.kept = true;
    z.ncases = b.ncases;
    z.ncovar = b.ncovar;
    z.nstrat = b.nstrat;
    z.cdata = b.cdata;
  }
  return &z;
}

}  // namespace

void CxForgetZeroSums() { zeroSums() = ZeroSums{}; }

bool CxSumsAtZero(const SumsRequest& r, host::WorkArea& wa) {
  const bool full = r.score != nullptr;
  if ((full && r.mcols <= 0) || !allZero(r.mcols, r.beta)) return false;
  const ZeroSums* z = keptZeroSums(wa);
  if (!z) return false;
  *r.loglik = z->loglik;
  if (!full) return true;
  *r.monoflag = z->mono;
  for (int32_t j = 0; j < r.mcols; ++j) {
    const int64_t cj = r.collist[j] - 1;
    r.score[j] = z->score[size_t(cj)];
    r.momdiag[j] = z->momdiag[size_t(cj)];
    for (int32_t l = 0; l <= j; ++l) {
      const int64_t cl = r.collist[l] - 1;
      const int64_t hi = std::max(cj, cl), lo = std::min(cj, cl);
      r.infotri[int64_t(j) * (j + 1) / 2 + l] = z->infotri[size_t(hi * (hi + 1) / 2 + lo)];
    }
  }
  return true;
}

bool CxStoreSharesPasses() {
  const CoxBlock& b = CXBLK;
  return b.tvar == 0 && !b.external;
}

void CxRiskSetSumsOfModels(std::span<const SumsRequest> requests, host::WorkArea& wa) {
  const CoxBlock& b = CXBLK;
  std::vector<RiskSetOutputs> outs(requests.size());
  std::vector<double> ll(requests.size(), 0.0);
  std::vector<PassModel> models;
  for (size_t i = 0; i < requests.size(); ++i) {
    const SumsRequest& r = requests[i];
    outs[i] = {r.loglik, r.score, r.infotri, r.momdiag, r.monoflag};
    models.push_back({{r.mcols, r.collist, r.beta}, r.score ? &outs[i] : nullptr,
                      r.score ? &ll[i] : r.loglik});
  }
  if (CxStoreSharesPasses()) {
    // Each model's pass keeps its sums per chunk until the chunks are added up; the models
    // of one pass keep at most kPassBytes of them together (one model at least).
    constexpr int64_t kPassBytes = int64_t(256) << 20;
    const int32_t length = CxRiskSetChunkLength(b.ncovar);
    const int64_t chunks = int64_t(b.ncases) / length + b.nstrat + 1;
    size_t first = 0;
    while (first < models.size()) {
      int64_t bytes = 0;
      size_t end = first;
      while (end < models.size()) {
        const int64_t m = models[end].model.mcols;
        const int64_t add = chunks * 8 * (models[end].out ? 4 * m + m * (m + 1) : 1);
        if (end > first && bytes + add > kPassBytes) break;
        bytes += add;
        ++end;
      }
      CxRiskSetSumsChunkedMany(wa, b.ncovar, ints(wa, b.cstat), doubles(wa, b.cwgt),
                               doubles(wa, b.cdata), b.nstrat, ints(wa, b.strlast),
                               std::span<const PassModel>(models).subspan(first, end - first),
                               length);
      first = end;
    }
    return;
  }
  for (const PassModel& p : models) evaluate(p.model, p.out, *p.loglik, wa);
}

void CxRiskSetSums(int32_t mcols, const int32_t* collist, const double* beta, double& loglik,
                   double* score, double* infotri, double* momdiag, bool& monoflag,
                   host::WorkArea& wa) {
  const SumsRequest r{mcols, collist, beta, &loglik, score, infotri, momdiag, &monoflag};
  if (!CxSumsAtZero(r, wa)) CxRiskSetSumsOfModels({&r, 1}, wa);
}

void CxLogLikelihood(int32_t mcols, const int32_t* collist, const double* beta, double& loglik,
                     host::WorkArea& wa) {
  const SumsRequest r{mcols, collist, beta, &loglik, nullptr, nullptr, nullptr, nullptr};
  if (!CxSumsAtZero(r, wa)) CxRiskSetSumsOfModels({&r, 1}, wa);
}

int32_t* setCells(int32_t set) { return &host::theWorkArea().i32(Idx4{set}); }

}  // namespace cox
