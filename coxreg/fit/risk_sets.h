// Partial-likelihood sums over the risk sets of one split group, one variant per case store.
// Breslow's method for ties; strata; whole-number case weights. The memory store's evaluation
// makes two sweeps over the cases on the worker threads, the scratch file's one serial pass;
// the time-dependent one rebuilds each risk set, as its covariates change with the event time.
#pragma once

#include <cstdint>
#include <span>

namespace host {
class WorkArea;
}

namespace cox {

// What a full evaluation yields: log likelihood, score(1..m), information (packed, order m),
// the second-moment diagonal(1..m) and whether every event has the largest linear predictor
// of its risk set.
struct RiskSetOutputs {
  double* loglik;
  double* score;
  double* infotri;
  double* momdiag;
  bool* monoflag;
};

// The model: m columns listed in collist (1-based design columns) with coefficients beta(1..m).
struct ModelColumns {
  int32_t mcols;
  const int32_t* collist;
  const double* beta;
};

// One model a pass evaluates: its columns and coefficients, where the log likelihood goes,
// and the full sums' outputs (null for the log likelihood alone).
struct PassModel {
  ModelColumns model;
  const RiskSetOutputs* out;
  double* loglik;
};

// Memory store: cdata holds ncovar+1 doubles per case (design values, then time), case after
// case; cstat 0/1/2; strata end at strlast. out == nullptr evaluates the log likelihood alone.
// The pass runs on the worker threads over chunks of cases (risk_set_chunks.cpp).
void CxRiskSetSumsMemory(host::WorkArea& wa, int32_t ncovar, const int32_t* cstat,
                         const double* cwgt, const double* cdata, int32_t nstrat,
                         const int32_t* strlast, const ModelColumns& model,
                         const RiskSetOutputs* out, double& loglik);
// The least number of cases in a chunk of that pass.
inline constexpr int32_t kRiskSetChunkCases = 8192;
// The same pass with chunks of at least chunkCases cases (one chunk per stratum when that
// exceeds its cases, which is the serial order of summation).
void CxRiskSetSumsChunked(host::WorkArea& wa, int32_t ncovar, const int32_t* cstat,
                          const double* cwgt, const double* cdata, int32_t nstrat,
                          const int32_t* strlast, const ModelColumns& model,
                          const RiskSetOutputs* out, double& loglik, int32_t chunkCases);
// Several models in one pass of chunks of chunkCases cases (CxRiskSetChunkLength for the
// memory store's own): every chunk is read once for all of them, and each model's result is
// the one its own pass gives.
void CxRiskSetSumsChunkedMany(host::WorkArea& wa, int32_t ncovar, const int32_t* cstat,
                              const double* cwgt, const double* cdata, int32_t nstrat,
                              const int32_t* strlast, std::span<const PassModel> models,
                              int32_t chunkCases);
// The chunk length of the memory store's pass, which follows the store alone.
int32_t CxRiskSetChunkLength(int32_t ncovar);
// Scratch-file store: record k of the direct-access unit holds the design values, then time,
// stratum, status, sequence number and weight (recl doubles read into recbuf). sumv1, sumtr
// and sumv2 are no longer used: the pass keeps its sums itself.
void CXCMS2(int32_t unit, int32_t ncovar, int32_t recl, int32_t nstrat, const int32_t* strlast,
            const ModelColumns& model, const RiskSetOutputs* out, double& loglik, double* sumv1,
            double* sumtr, double* sumv2, double* recbuf);
// Time-dependent store: cdata cases-fastest, cstat the signed event-time numbers; the ntdc
// columns of tdclist take row tdrowix(k)+r-1 of tdvals at event time r (written into cdata).
// tdsum1 holds ncases doubles of working space, tdsum3 ncovar.
void CxRiskSetSumsTimeDependent(host::WorkArea& wa, int32_t ntdc, const int32_t* tdclist,
                                const int32_t* tdrowix, const double* tdvals, int32_t ncases,
                                int32_t ncovar, const int32_t* cstat, const double* cwgt,
                                double* cdata, int32_t nstrat, const int32_t* strlast,
                                const ModelColumns& model, const RiskSetOutputs* out,
                                double& loglik, double* tdsum1, double* tdsum3);

// The log likelihood alone, from the scratch-file and time-dependent stores.
void cxclr2(int32_t unit, int32_t ncovar, int32_t recl, int32_t nstrat, const int32_t* strlast,
            const ModelColumns& model, double& loglik, double* recbuf);
void CXCLR1(host::WorkArea& wa, int32_t ntdc, const int32_t* tdclist, const int32_t* tdrowix,
            const double* tdvals, int32_t ncases, int32_t ncovar, const int32_t* cstat,
            const double* cwgt, double* cdata, int32_t nstrat, const int32_t* strlast,
            const ModelColumns& model, double& loglik, double* tdsum1);

}  // namespace cox
