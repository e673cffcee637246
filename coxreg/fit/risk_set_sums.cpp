// Risk-set sums of the scratch-file store: one pass per stratum from the latest time to the
// earliest, each case joining the running sums before the events of its time are scored, so
// one evaluation costs one pass over the cases (one record read per case). It is the chunked
// pass with each stratum one chunk.
#include <cstdint>

#include "coxreg/fit/risk_set_chunks.h"
#include "host/errors.h"
#include "host/files.h"

namespace cox {
namespace {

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

// The cases are read in store order on the caller's thread, each stratum one chunk.
struct SerialRunner {
  template <class Work>
  void run(int64_t n, const Work& work) const {
    for (int64_t c = 0; c < n; ++c) work(c);
  }
  void checkpoint() const {}
};

}  // namespace

void CXCMS2(int32_t unit, int32_t ncovar, int32_t recl, int32_t nstrat, const int32_t* strlast,
            const ModelColumns& model, const RiskSetOutputs* out, double& loglik, double* /*sumv1*/,
            double* /*sumtr*/, double* /*sumv2*/, double* recbuf) {
  const FileCases cases{unit, ncovar, recl, recbuf, "CXCMS2"};
  const PassModel one{model, out, &loglik};
  chunked::chunkedPasses(SerialRunner{}, cases, nullptr, nstrat, strlast, {&one, 1}, INT32_MAX);
}

void cxclr2(int32_t unit, int32_t ncovar, int32_t recl, int32_t nstrat, const int32_t* strlast,
            const ModelColumns& model, double& loglik, double* recbuf) {
  const FileCases cases{unit, ncovar, recl, recbuf, "cxclr2"};
  const PassModel one{model, nullptr, &loglik};
  chunked::chunkedPasses(SerialRunner{}, cases, nullptr, nstrat, strlast, {&one, 1}, INT32_MAX);
}

}  // namespace cox
