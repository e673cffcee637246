// The tables printed after each fit of a block or step: fit statistics, Variables in the
// Equation, Variables not in the Equation, the stepwise reports, the correlation matrix and
// the dependent-covariate equations.
//
// Arrays and sets as in coxreg/fit/fit.h. Log likelihoods are partial log likelihoods (not
// -2 LL); parameter counts are numbers of design columns.
#pragma once

#include <cstdint>

namespace host {
class WorkArea;
}

namespace cox {

// "-2 Log Likelihood", the overall score test and the changes from the block and step.
void CxFitStatistics(double llblock, double llprev, double llcur, int32_t pblock,
                     int32_t pprev, int32_t pcur, double score0, bool blockFlag,
                     bool stepFlag);
// Everything printed after a fit: the statistics, Variables in the Equation, and Variables
// not in the Equation when a visible term is outside the model.
void CxModelReport(host::WorkArea& wa, int32_t* trm, const double* stats, const double* score,
                   double score0, const double* beta, const double* infotri,
                   const double* momdiag, double llblock, double llprev, double llcur,
                   int32_t pblock, int32_t pprev, int32_t pcur, int32_t modterms,
                   int32_t accset, bool blockFlag, bool stepFlag, double* workvec,
                   double* worktri, int32_t colset, int32_t pivset);

// ---- Variables in the Equation ----

// sqrt(max(W - 2 df, 0) / (-2 LL)), 0 when that cannot be formed.
double CxRStatistic(double w, int32_t df, double ll);
void CxEquationTable(host::WorkArea& wa, const int32_t* trm, const double* stats,
                     const double* beta, const double* infotri, double ll0, int32_t modterms,
                     int32_t modcols);
void CxEquationTableCI(host::WorkArea& wa, const int32_t* trm, const double* stats,
                       const double* beta, const double* infotri, double ll0, int32_t modterms,
                       int32_t modcols);
void CxCoefficientTable(host::WorkArea& wa, const int32_t* trm, const double* stats,
                        const double* beta, const double* infotri, double ll0,
                        int32_t modterms, int32_t modcols);
void CxExpBIntervalTable(host::WorkArea& wa, const int32_t* trm, const double* beta,
                         const double* infotri, int32_t modterms, int32_t modcols);

// ---- Variables not in the Equation ----

void CxNotInEquationTable(host::WorkArea& wa, const int32_t* trm, const double* stats,
                          const double* score, const double* infotri, const double* momdiag,
                          double ll0, int32_t modterms, double* workvec, double* worktri,
                          int32_t colset, int32_t pivset);
// The score statistic of all admissible columns outside the model, and its df.
void CxResidualChiSquare(const int32_t* trm, int32_t modterms, const double* score,
                         const double* infotri, const double* momdiag, double* workvec,
                         double* worktri, int32_t colset, int32_t pivset, double& x,
                         int32_t& q);
// "Variable(s) Entered at Step Number n.." (direction > 0) or "Variable Removed ...".
void CxStepTermList(host::WorkArea& wa, const int32_t* trm, int32_t direction, int32_t termset,
                    int32_t stepNumber);

// ---- Stepwise reports ----

// "Model if Term Removed" for the terms of termset (criterion 2 LR, 3 conditional).
void CxModelIfTermRemoved(host::WorkArea& wa, const int32_t* trm, const double* stats,
                          int32_t termset, int32_t criterion);
// One line of the PRINT SUMMARY step table.
void CxStepSummaryLine(host::WorkArea& wa, int32_t change, int32_t stepNumber,
                       int32_t& headerPrinted, const int32_t* trm, double llblock,
                       double llprev, double llcur, int32_t pblock, int32_t pprev,
                       int32_t pcur, bool nestedBlock, bool nestedStep);

// ---- Correlations and dependencies ----

void cxpcor(host::WorkArea& wa, const int32_t* trm, const double* infotri, int32_t modcols,
            int32_t* worklist);
void CxDependentCovariates(host::WorkArea& wa, const double* infotri, const double* momdiag,
                           const double* xmean, int32_t modcols, const int32_t* trm);
bool CxIsTimeDependentColumn(int32_t k, host::WorkArea& wa);

}  // namespace cox
