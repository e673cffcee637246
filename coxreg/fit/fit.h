// Fitting the Cox model of one split group: the Newton-Raphson engine over the case store of
// the data block, the tolerance screen, term statistics, block methods and stepwise selection.
//
// Arrays are work-area arrays passed as pointers, 1-based in the comments; sets are host
// integer-set handles; trm is the CxTermTable and stats the CxTermStatistics (term_table.h).
// A packed triangle holds element (i, j), j <= i, at i(i-1)/2 + j.
#pragma once

#include <cstdint>
#include <span>

namespace host {
class WorkArea;
}

namespace cox {

// Fit status of CxNewtonRaphson.
inline constexpr int32_t kFitBadColumnCount = 1, kFitEmptyModel = 2, kFitCoefConverged = 3,
                         kFitLoglikConverged = 4, kFitIterationLimit = 5,
                         kFitTendingToInfinity = 6, kFitSingular = 7, kFitOverflow = 8;
// The stepwise stop code when a block has no room for its model list.
inline constexpr int32_t kStopNoRoom = 18852;
// The warning after a failed fit.
inline constexpr int32_t kMsgFitFailed = 18934;
// The error when the risk-set sums overflow.
inline constexpr int32_t kMsgSumsOverflow = 18943;

// ---- The engine ----

// Log likelihood, score, information, second-moment diagonal and the monotone flag of the
// model's mcols columns (collist) at beta(1..mcols), from the group's case store.
void CxRiskSetSums(int32_t mcols, const int32_t* collist, const double* beta, double& loglik,
                   double* score, double* infotri, double* momdiag, bool& monoflag,
                   host::WorkArea& wa);
// The log likelihood alone, from the same pass.
void CxLogLikelihood(int32_t mcols, const int32_t* collist, const double* beta, double& loglik,
                     host::WorkArea& wa);
// One evaluation a fit asks for: the full sums (score set) or the log likelihood alone.
struct SumsRequest {
  int32_t mcols;
  const int32_t* collist;
  const double* beta;
  double* loglik;
  double* score;  // with infotri, momdiag and monoflag; null for the log likelihood alone
  double* infotri;
  double* momdiag;
  bool* monoflag;
};
// Answers the request from the sums at zero coefficients when they serve; true when it did.
bool CxSumsAtZero(const SumsRequest& request, host::WorkArea& wa);
// Makes the requests' evaluations; those of the memory store in one pass over the cases.
void CxRiskSetSumsOfModels(std::span<const SumsRequest> requests, host::WorkArea& wa);
// Whether the group's store evaluates several models in one pass (the memory store). The
// others evaluate them one after another, so fits run side by side would only hold memory.
bool CxStoreSharesPasses();
// At zero coefficients both read the sums over every column, formed once for the group's
// store; a new store must forget them.
void CxForgetZeroSums();
// Maximises the partial likelihood of the model's columns; on return beta, score, infotri
// (swept on accset) and momdiag cover every design column and collist is 1..ncovar.
// history holds 10 rows of ncovar+1 doubles. With likelihoodOnly (a refit that wants the log
// likelihood alone) a fit that ends well skips the sums over every column: score, infotri and
// momdiag then hold the model's columns only; and an overflow of its sums leaves CXBLK.ovfcol
// to the fit it runs beside.
void CxNewtonRaphson(int32_t mcols, int32_t* collist, int32_t ncovar, double* beta,
                     int32_t& fitstat, int32_t& niter, double& loglik, double* infotri,
                     int32_t accset, double* score, double* momdiag, double* step,
                     double* history, double& score0, int32_t xcolin, host::WorkArea& wa,
                     bool likelihoodOnly = false);
// The term that owns design column col and the column's 0-based position in it.
void CxFindColumnTerm(int32_t col, const int32_t* trm, int32_t& term, int32_t& offset);
// The tolerance of column k against the pivots swept in tri (order = capacity of xcolin).
double CXTOL(const double* tri, const double* s, int32_t xcolin, int32_t k);

// ---- Term statistics ----

// Score statistic of every term outside modterms; writes its df.
void CxScoreStatistics(int32_t* trm, double* stats, int32_t modterms, const double* infotri,
                       const double* score, const double* momdiag, double* workvec,
                       double* worktri, int32_t workset);
// Wald statistic of every term in modterms; writes its df.
void CxWaldStatistics(int32_t* trm, double* stats, const double* beta, int32_t modterms,
                      int32_t accset, const double* infotri, double* workvec, double* worktri,
                      int32_t workset);

// ---- Models and blocks ----

// The increasing column list of the terms in modterms.
void CxModelColumns(int32_t ntrm, const int32_t* trm, int32_t modterms, int32_t& mcols,
                    int32_t* collist);
// Fits the model of modterms, prints how the fit ended and computes the term statistics.
void CxFitModel(int32_t* trm, double* stats, int32_t modterms, int32_t accset, double* beta,
                double* score, double* infotri, double& loglik, double* momdiag,
                double& score0, int32_t* collist, double* step, double* history,
                double* tmpvec, double* tmptri, int32_t xcolin, host::WorkArea& wa);
// The iteration history of a failed fit.
void CxPrintIterationHistory(host::WorkArea& wa, int32_t ntrm, const int32_t* trm,
                             int32_t ncovar, const double* history, int32_t niter,
                             int32_t modterms, int32_t mcols);

// After risk-set sums that overflowed: error 18943 and a line naming the design column's
// values or the case weights (column 0: only the log likelihood overflowed).
void CxReportOverflow(host::WorkArea& wa, const int32_t* trm, int32_t column);

// The arrays one group's fits share (the driver takes them per group).
struct FitArrays {
  int32_t* trm;
  double* stats;
  double* beta;
  double* score;
  double* infotri;
  int32_t modterms;
  int32_t accset;
  int32_t* collist;
  double* momdiag;
  double* step;
  double* history;
  double* tmpvec;
  double* tmptri;
  double* refmom;
  double* augtri;
  double* refstep;
  int32_t scrset;
  int32_t refpiv;
  int32_t blkacc;
  int32_t stepacc;
};

// Adds every term of the block at once and fits.
void CxEnterBlock(const FitArrays& f, int32_t blockterms, double& ll, int32_t& npar,
                  int32_t& stopcode, double& score0, host::WorkArea& wa);
// Enters or removes the block's terms one at a time (method 2 forward, 3 backward; criterion
// 1 Wald, 2 likelihood ratio, 3 conditional).
void CxStepwiseBlock(const FitArrays& f, int32_t method, int32_t blockterms, int32_t criterion,
                     double& ll, int32_t& npar, int32_t& stopcode, double& score0,
                     host::WorkArea& wa);
// The block's model term with the largest removal significance (0 none).
void CxRemovalCandidate(const FitArrays& f, int32_t blockterms, int32_t criterion,
                        int32_t& chosen, double& significance, double llcur, host::WorkArea& wa);
// The block's term outside the model with the smallest score significance (0 none).
void CxEntryCandidate(const int32_t* trm, const double* stats, int32_t blockterms,
                      int32_t modterms, int32_t& chosen, double& significance);
// The item of the model list whose term set equals modterms, 0 when none.
int32_t CxModelVisited(host::WorkArea& wa, int32_t modterms, int32_t modellist);

// ---- Removal statistics ----

// Loss chi-square at the conditional coefficients of the columns that stay.
void CxConditionalRemovalStatistic(const int32_t* trm, int32_t term, double& chisq, double& sig,
                                   int32_t ncovar, const double* beta, int32_t accset,
                                   double llcur, const double* infotri, int32_t* collist,
                                   double* tmptri, double* augtri, int32_t scrset,
                                   host::WorkArea& wa);
// Loss chi-square of a full refit without the term's columns.
void CxRefitRemovalStatistic(const int32_t* trm, int32_t term, double& chisq, double& sig,
                             double llcur, int32_t accset, double* step, int32_t* collist,
                             double* tmpvec, double* refmom, double* refstep, double* history,
                             double* tmptri, int32_t scrset, int32_t refpiv, host::WorkArea& wa);

// The same for each of terms, the refits run together so that each round of their
// evaluations is one pass over the cases; each refit's sets are taken at pool level
// setLevel. False, with nothing computed, when there is no room for them or the store does
// not share its passes (the caller then refits one term at a time).
bool CxRefitRemovalStatistics(const int32_t* trm, std::span<const int32_t> terms,
                              std::span<double> chisq, std::span<double> sig, double llcur,
                              int32_t accset, int32_t setLevel, host::WorkArea& wa);

// The int32 cells of a host set, for the kernels that read them directly.
int32_t* setCells(int32_t set);

}  // namespace cox
