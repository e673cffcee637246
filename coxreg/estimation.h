// The estimation side of COXREG as the analysis driver and the post-estimation output call it:
// the fit of all blocks of a split group, the baseline functions, the term labels, the
// covariate patterns and means table, the plots and the saved case statistics.
//
// Arrays are work-area arrays passed as pointers to their first element; sets are host
// integer-set handles; `trm` is the CxTermTable (5 cells per term), `stats` the
// CxTermStatistics (3 doubles per term), `methods` the CxMethodTable. A packed triangle holds
// element (i, j), j <= i, at i(i-1)/2 + j. A label line is an output line (velkreg).
#pragma once

#include <cstdint>
#include <span>

#include "coxreg/report/term_labels.h"

namespace host {
class WorkArea;
}

namespace cox {

// The term labels (CxTermLabel, CxCategoryTermLabel, CxAbbreviationTable) are declared in
// coxreg/report/term_labels.h, included above.

// ---- Fit and baseline of one split group ----

// Fits the empty model and every METHOD block in order, printing the fit reports. On return
// beta and infotri hold the final model, accset its design columns. The work area is passed
// twice, the second read as doubles.
void CxFitBlocks(int32_t* trm, double* stats, const int32_t* methods, double* beta,
                 double* infotri, int32_t modterms, int32_t accset, int32_t* collist,
                 double* score, double* momdiag, double* step, double* history, double* tmpvec,
                 double* tmptri, double* refmom, double* augtri, double* refstep,
                 int32_t scrset, int32_t refpiv, int32_t blkacc, int32_t stepacc,
                 host::WorkArea& wa, host::WorkArea& wad);
// Allocates (pool level 8) and fills the baseline arrays of the group: batlast, batime,
// basurv and basse of the data block.
void CxBaselineFunctions(host::WorkArea& wa, const double* beta, const double* infotri,
                         const double* xmean, int32_t accset, int32_t* collist, double* tmptri,
                         double* tmpvec, double* tmpvec2);

// ---- Post-estimation ----

// Evaluates the PATTERN list: npat patterns, the Idx8 of their x'b values and of their
// design vectors (pattern-major), and whether every x'b lies within -708..709 of x̄'B.
void CXPVAL(host::WorkArea& wa, const int32_t* cattab, const int32_t* trm,
            const int32_t* varsetCells, const double* beta, int32_t& npat, int32_t& xbIndex,
            int32_t& patternIndex, double meanXb, bool& allInRange);
// The covariate means table (with the patterns' design values).
void CxMeansTable(host::WorkArea& wa, const int32_t* trm, int32_t ncovar, int32_t npat,
                  const double* patterns, const double* xmean);
// The survival, hazard and log-minus-log plots the PLOT subcommand asks for.
void CXPLOT(host::WorkArea& wa, const int32_t* cattab, const int32_t* trm, int32_t npat,
            const double* xb, const int32_t* batlast, const double* batime,
            const double* basurv, double meanXb, bool allInRange, const double* strval);
// The saved case statistics of the group: sets svnvar and appends one record per stored case
// to the save scratch file.
void CxSaveValues(host::WorkArea& wa, const double* beta, const double* infotri,
                  int32_t accset);

}  // namespace cox
