// Logistic models as numbered records in the work area: the model table, the 51-word model
// record, the statistics array the fit fills, and the routines of the estimation side that the
// command and case sides call (the per-split driver, the fit, the final-model list).
//
// A model number m indexes the LrModelTable (a pool level 2 block of 32-bit words in
// LrModelState::models): word 2m-1 is the Idx4 of the model's record, word 2m its size; a
// handle of 0 marks a free number. A number is "in use" when the table exists, 1 <= m <=
// nmodels and its handle is positive (LrModelInUse).
//
// Every array a record names was taken with GETMEM: blocks of 32-bit words with unit 4 (Idx4),
// blocks of doubles with unit 8 (Idx8); the size field after each handle holds the number of
// elements obtained. LrFreeModelRecord (command side) gives all of them back.
#pragma once

#include <cstdint>

namespace host {
class WorkArea;
}

namespace lgr {

// ---- The model record ----

// Field order and meaning are fixed: other sides read records by these names.
struct LrModelRecord {
  int32_t nmodelterms;    // 1: number of model terms
  int32_t modelterms;     // 2: Idx4 of the model's term numbers, in the split's term order
  int32_t modeltermsize;  // 3
  int32_t firstcols;      // 4: Idx4: first design column of each design term (model, then candidates)
  int32_t firstcolsize;   // 5
  int32_t ncands;         // 6: number of candidate terms (block terms not in the model)
  int32_t cands;          // 7: Idx4 of the candidate term numbers
  int32_t candsize;       // 8
  int32_t state;          // 9: 1 built, 2 fitted, 3 fit under way, failed or not converged
  int32_t built;          // 10: 1 once built (never read)
  int32_t reportdue;      // 11: 1 waiting for its step report, 2 reported with the plot
  int32_t nsubs;          // 12: number of sub-models (likelihood-ratio refits)
  int32_t subs;           // 13: Idx4 of the sub-model numbers
  int32_t subsize;        // 14
  int32_t covar;          // 15: Idx8: P x P covariance of the estimates
  int32_t covarsize;      // 16
  int32_t correl;         // 17: Idx8: P x P correlations (PRINT CORR only)
  int32_t correlsize;     // 18
  int32_t stats;          // 19: Idx8: the 16 statistics (see kSt* below)
  int32_t statsize;       // 20
  int32_t termwald;       // 21: Idx8: per model term Wald, Sig, R; leading dimension max(1, nt)
  int32_t termwaldsize;   // 22
  int32_t nparms;         // 23: P, model parameters, the constant included
  int32_t parmstats;      // 24: Idx8: per parameter B, S.E., Wald, Sig, R; leading dimension P
  int32_t parmstatsize;   // 25
  int32_t unused26;       // 26
  int32_t candterms;      // 27: Idx8: per candidate term Score, Sig, R; leading dimension nc
  int32_t candtermsize;   // 28
  int32_t ncandparms;     // 29: Q, parameters of the candidate terms
  int32_t candparms;      // 30: Idx8: per candidate parameter Score, Sig, R; leading dimension Q
  int32_t candparmsize;   // 31
  int32_t reason;         // 32: termination reason of the fit (kReason*)
  int32_t iterations;     // 33: Newton-Raphson iterations done
  int32_t histrows;       // 34: rows of the iteration history
  int32_t history;        // 35: Idx8: histrows x (P + 2) history (PRINT ITER only)
  int32_t historysize;    // 36
  int32_t ndesign;        // 37: number of design terms: model terms then candidates
  int32_t design;         // 38: Idx4 of the design term numbers
  int32_t designsize;     // 39
  int32_t dfs;            // 40: Idx4: design columns of each design term
  int32_t dfsize;         // 41
  int32_t classsel;       // 42: Idx8: 2 x 2 classification of the selected cases
  int32_t classselsize;   // 43
  int32_t classunsel;     // 44: Idx8: 2 x 2 classification of the unselected cases
  int32_t classunselsize; // 45
  int32_t parentparms;    // 46: estimable parameters of the model this one came from
  int32_t stepterm;       // 47: term entered or removed to derive this model, 0 none
  int32_t nredund;        // 48: redundant model parameters
  int32_t ncandredund;    // 49: redundant candidate parameters
  int32_t redund;         // 50: Idx4: P + Q flags, 1 = redundant (aliased)
  int32_t redundsize;     // 51
};
static_assert(sizeof(LrModelRecord) == 51 * 4);
inline constexpr int32_t kModelRecordWords = 51;

// Model states.
inline constexpr int32_t kStateBuilt = 1, kStateFitted = 2, kStateFitFailed = 3;

// Termination reasons of the fit.
inline constexpr int32_t kReasonSingular = 1, kReasonIterations = 2, kReasonBcon = 3,
                         kReasonLcon = 4, kReasonNoParameters = 5, kReasonPerfectFit = 6;

// Elements (1-based) of the 16-double statistics array. LL is ln L, not -2 ln L.
inline constexpr int32_t kStatsSize = 16;
inline constexpr int32_t kStParentLL = 1,   // LL of the model this one was derived from
    kStLL = 2,                              // LL at the final estimates
    kStLLSig = 3, kStLLDf = 4,              // significance of -2LL on W - k df
    kStModelChi = 5, kStModelSig = 6, kStModelDf = 7,  // against the reference model
    kStImprovChi = 8, kStImprovSig = 9, kStImprovDf = 10,  // against the parent model
    kStGoodness = 11, kStGoodnessSig = 12, kStGoodnessDf = 13,  // Pearson sum
    kStResidChi = 14, kStResidSig = 15, kStResidDf = 16;  // joint score of the candidates

// Statuses 30 to 33 stop the estimation of a split group (the others are in lr_blocks.h).
inline constexpr int32_t kLrTooFewCases = 30, kLrSingularFit = 31, kLrNotConverged = 32,
                         kLrPerfectFit = 33;

// Messages of the driver.
inline constexpr int32_t kMsgSingularFit = 18581, kMsgPerfectFit = 18582;

// The record of model m, or nullptr when m is not in use.
LrModelRecord* LrModelInUse(host::WorkArea& wa, int32_t m);

// ---- Support routines of the command side ----
// Declared here beside the record they read; defined with the command side's support routines.

// The logistic probability of eta with its overflow guards; loglik only when wantlog.
void LrProbability(double eta, double y, bool wantlog, double& p, double& q, double& loglik);
// selector 2: the model's own terms; 1: its design terms (model terms then candidates);
// firstcols is the Idx4 of the first-design-column list. All 0 for a number not in use.
void LrModelTermList(int32_t model, int32_t selector, int32_t& count, int32_t& list,
                     int32_t& firstcols, host::WorkArea& wa);
// LrFreeSubModels, then LrFreeModelRecord.
void LrFreeModel(int32_t model, host::WorkArea& wa);
// LrFreeModelRecord of every sub-model; the sub-model count is cleared with them.
void LrFreeSubModels(int32_t model, host::WorkArea& wa);
// Gives back the record's blocks and the record, and frees its number.
void LrFreeModelRecord(int32_t model, host::WorkArea& wa);
// LrFreeModel of every model still in the table.
void LrFreeAllModels(host::WorkArea& wa);

// ---- Model table, records and history ----

// A new zeroed record with its statistics array; 0 on failure (status 1 or 15).
int32_t LrNewModel(host::WorkArea& wa, int32_t& status);
// The start model of the current split group (constant or nothing; never fitted).
int32_t LrInitialModel(host::WorkArea& wa, int32_t& status);
// A copy of prev's terms with the block's other terms (set(1..n)) as candidates.
int32_t LrBlockStartModel(host::WorkArea& wa, int32_t prev, const int32_t* set, int32_t n,
                          int32_t& status);
// The terms of the split that are in set(1..n) and not among terms(1..nterms).
void LrBlockCandidates(host::WorkArea& wa, int32_t nterms, const int32_t* terms,
                       const int32_t* set, int32_t n, int32_t& ncands, int32_t& cands,
                       int32_t& candsize, int32_t& status);
// A new model like `model` but with term t among the candidates.
int32_t LrModelWithoutTerm(host::WorkArea& wa, int32_t model, int32_t t, int32_t& status);
// For parameter j (design column) of the model: its term, its place within the term (0 for a
// covariate and the constant) and the term's parameter count (0 for a covariate).
void LrParameterTerm(host::WorkArea& wa, int32_t model, int32_t j, int32_t& term,
                     int32_t& position, int32_t& count);
void LrRedundancyAfterEntry(host::WorkArea& wa, int32_t a, int32_t b, int32_t t,
                            bool entering, int32_t& status);
void LrRedundancyAfterRemoval(host::WorkArea& wa, int32_t a, int32_t b, int32_t t,
                              int32_t& status);
void LrCheckModelRedundancy(host::WorkArea& wa, int32_t model, int32_t t, bool print,
                            bool& heading, int32_t& status);
void LrCheckCandidateRedundancy(host::WorkArea& wa, int32_t model, bool print,
                                int32_t& status);
// Entry `split` of the final-model list := model.
void LrRecordFinalModel(host::WorkArea& wa, int32_t model);
// refloglik and refnparm := those of the model.
void LrSetReferenceModel(host::WorkArea& wa, int32_t model, int32_t& status);
// Adds the model's term set to the block's history, or sets duplicate when it is there.
void LrCheckModelHistory(host::WorkArea& wa, int32_t model, bool& duplicate, int32_t& status);
void LrClearModelHistory(host::WorkArea& wa);

// ---- Step model construction ----

int32_t LrModelWithTerm(host::WorkArea& wa, int32_t model, int32_t t, int32_t& status);
int32_t LrCopyModel(host::WorkArea& wa, int32_t model, int32_t& status);
// Every candidate of the model entered in turn, each checked for redundancy; a wholly
// redundant candidate leaves the model and set(1..n) again (n is lowered).
int32_t LrEnterCandidates(host::WorkArea& wa, int32_t model, int32_t* set, int32_t& n,
                          int32_t& status);

// ---- Fit ----

// Fits a model in state 1 by maximum likelihood and fills its results; state 2 on success.
void LrFitModel(host::WorkArea& wa, int32_t model, int32_t& status);

// ---- Driver and reports ----

// Estimates the current split group's models (called once per prepared group).
void LrEstimateSplit(host::WorkArea& wa, int32_t& status);
// Prints the step report of a fitted model; statuses 32 and 33 for failed terminations.
void LrStepReport(host::WorkArea& wa, int32_t model, bool full, int32_t& status);

}  // namespace lgr
