// Risk-set sums of the memory store on every worker thread, by the chunked pass of
// risk_set_chunks.h: the chunks are the same whatever the thread count, and so is the result.
#include "coxreg/fit/risk_set_chunks.h"

#include <algorithm>
#include <cstdint>

#include "host/errors.h"
#include "host/parallel.h"

namespace cox {
namespace {

// Cases of the memory store, read in place.
struct MemoryCases {
  const double* cdata;
  int32_t stride;
  const int32_t* cstat;
  const double* cwgt;
  CaseView at(int32_t k) const {
    return {cdata + static_cast<int64_t>(k - 1) * stride, cwgt[k - 1], cstat[k - 1]};
  }
};

struct ThreadRunner {
  host::WorkArea* wa;
  template <class Work>
  void run(int64_t n, const Work& work) const {
    host::parallelChunks(n, work);
  }
  void checkpoint() const { host::ATNJMP(*wa); }
};

}  // namespace

void CxRiskSetSumsChunked(host::WorkArea& wa, int32_t ncovar, const int32_t* cstat,
                          const double* cwgt, const double* cdata, int32_t nstrat,
                          const int32_t* strlast, const ModelColumns& model,
                          const RiskSetOutputs* out, double& loglik, int32_t chunkCases) {
  const PassModel one{model, out, &loglik};
  CxRiskSetSumsChunkedMany(wa, ncovar, cstat, cwgt, cdata, nstrat, strlast, {&one, 1},
                           chunkCases);
}

void CxRiskSetSumsChunkedMany(host::WorkArea& wa, int32_t ncovar, const int32_t* cstat,
                              const double* cwgt, const double* cdata, int32_t nstrat,
                              const int32_t* strlast, std::span<const PassModel> models,
                              int32_t chunkCases) {
  const MemoryCases cases{cdata, ncovar + 1, cstat, cwgt};
  const ThreadRunner runner{&wa};
  chunked::chunkedPasses(runner, cases, cstat, nstrat, strlast, models, chunkCases);
}

int32_t CxRiskSetChunkLength(int32_t ncovar) {
  // Many columns get longer chunks, so the per-chunk sums stay small beside the cases. The
  // length follows the store, not the model, so that every model's log likelihood is summed
  // in the same order and a model and its columns padded with zero coefficients agree.
  const int64_t tri = int64_t(ncovar) * (ncovar + 1) / 2;
  const int64_t size = std::max<int64_t>(kRiskSetChunkCases, 8 * tri);
  return int32_t(std::min<int64_t>(size, INT32_MAX));
}

void CxRiskSetSumsMemory(host::WorkArea& wa, int32_t ncovar, const int32_t* cstat,
                         const double* cwgt, const double* cdata, int32_t nstrat,
                         const int32_t* strlast, const ModelColumns& model,
                         const RiskSetOutputs* out, double& loglik) {
  CxRiskSetSumsChunked(wa, ncovar, cstat, cwgt, cdata, nstrat, strlast, model, out, loglik,
                       CxRiskSetChunkLength(ncovar));
}

}  // namespace cox
