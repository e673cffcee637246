// The estimation side's own routines behind LrEstimateSplit and LrStepReport: the method
// blocks, the stepwise choices, and the tables of a fitted model. Routines that print read the
// current split group's tables (LRSPL.split) and the options; those that can fail set a status
// (0 when they start).
#pragma once

#include <cstdint>
#include <span>

#include "host/workarea.h"

namespace lgr {

// ---- Method blocks ----

// The terms of block list(1..n) that the current group still has, in the group's term order,
// into the set block (handle, size reused when big enough); status 1 when it falls short.
void LrBlockTermSet(host::WorkArea& wa, int32_t n, const int32_t* list, int32_t& handle,
                    int32_t& size, int32_t& count, int32_t& status);
void LrBlockHeader(int32_t block, int32_t method, int32_t statistic);
void LrDependentHeading(host::WorkArea& wa);
void LrBlockEndLines(int32_t block);
// Every candidate of `model` entered and fitted; on success model names the new model.
void LrEnterBlock(host::WorkArea& wa, int32_t& model, int32_t* set, int32_t& n,
                  int32_t& status);
// Forward (method 2) or backward (3) selection by the statistic (1 WALD, 2 LR, 3 COND).
void LrStepwiseBlock(host::WorkArea& wa, int32_t& model, int32_t* set, int32_t& n,
                     int32_t statistic, int32_t method, int32_t& status);
// The model refitted without each of its terms in set(1..n), into its sub-model list.
void LrRefitWithoutTerms(host::WorkArea& wa, int32_t model, const int32_t* set, int32_t n,
                         bool check, int32_t& status);

// ---- Removal and entry ----

// The block term to remove by its Wald significance, or 0.
int32_t LrWaldRemoval(host::WorkArea& wa, int32_t model, const int32_t* set, int32_t n,
                      int32_t& status);
// The block term to remove by the conditional likelihood-ratio statistic, or 0; prints the
// "Model if Term Removed" table unless PRINT SUMMARY.
int32_t LrConditionalRemoval(host::WorkArea& wa, int32_t model, const int32_t* set, int32_t n,
                             int32_t& status);
// The "Model if Term Removed" table of the model's likelihood-ratio refits.
void LrPrintRemovedModels(host::WorkArea& wa, int32_t model, int32_t& status);
// The refit to continue with (taken out of the model's sub-model list), or 0; term := the
// term it lacks.
int32_t LrLikelihoodRatioRemoval(host::WorkArea& wa, int32_t model, int32_t& term,
                                 int32_t& status);
// The candidate of set(1..n) to enter by its score significance, or 0.
int32_t LrEntryCandidate(host::WorkArea& wa, int32_t model, const int32_t* set, int32_t n,
                         int32_t& status);
void LrPrintNotInEquation(host::WorkArea& wa, int32_t model, int32_t& status);

// ---- Summary table and model tests ----

void LrSummaryRow(host::WorkArea& wa, int32_t model, int32_t step, bool& heading);
bool LrEstimationPossible();
bool LrModelHasNoVariables(host::WorkArea& wa, int32_t model);

// ---- Step report pieces ----

void LrPrintTermination(int32_t reason, int32_t iterations, int32_t& status);
void LrPrintIterationHistory(host::WorkArea& wa, int32_t model, int32_t& status);
void LrPrintFitStatistics(const double* stats);
// Labels of parameters k0..k0+n-1 into `labels`, one every 4 * stride characters, at most w
// characters each; widest := the widest written. The matrix form names every parameter, the
// table form only those of categorical and interaction terms.
void LrMatrixLabels(host::WorkArea& wa, int32_t model, int32_t k0, int32_t n,
                    std::span<char> labels, int32_t w, int32_t stride, int32_t& widest);
void LrTableLabels(host::WorkArea& wa, int32_t model, int32_t k0, int32_t n,
                   std::span<char> labels, int32_t w, int32_t stride, int32_t& widest);

// The 2 x 2 table of counts (observed by predicted, column-major); which 1 selected cases,
// 2 unselected cases.
void LrClassificationTable(host::WorkArea& wa, const double* counts, int32_t which);
void LrVariablesInEquation(host::WorkArea& wa, int32_t model, int32_t& status);
void LrPrintCorrelations(host::WorkArea& wa, int32_t model, int32_t& status);
// "Variable(s) Entered/Removed on Step Number" and the terms of list(1..count).
void LrPrintStepTerms(host::WorkArea& wa, int32_t step, const int32_t* list, int32_t count,
                      bool removed);
// The histogram of predicted probabilities by observed group, `height` lines high.
void LrClassificationPlot(host::WorkArea& wa, int32_t model, int32_t height, int32_t& status);

}  // namespace lgr
