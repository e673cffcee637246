// Categorical covariates: the pre-pass that collects each covariate's categories and the
// usable cases of every split group (and, with T_, the event times and time-dependent row
// counts), the contrast coding of the categories, and the "Parameter Coding" tables.
#pragma once

#include <cstdint>
#include <span>

#include "host/workarea.h"

namespace cox {

// Runs the pre-pass (two passes with T_) and then the contrast coding.
void CxCategoricalSetup(host::WorkArea& wa);
// The first pass: category tables of the covariates that do not depend on T_, usable cases
// per group (ngroup, grpcases) and, with T_, each group's event-time matrix (grptm).
// `largestStrata` returns the most strata with events in any group (at least 1).
void CxCollectCategories(host::WorkArea& wa, int32_t& largestStrata);
// With T_: takes the arrays of the time-dependent counts (largestStrata cells for the stratum
// ends, one count per group) and runs the second pass; no room stops the command.
void CxTimeDependentCounts(host::WorkArea& wa, int32_t largestStrata);
// The second pass with T_: rows of each group's time-dependent store (grptdrows), categories
// of the covariates computed from T_, and the cases that can be in no risk set taken off
// grpcases. `tdmaxIndex` is the Idx4 of the array for each stratum's last event-time row.
void CxCountTimeDependentRows(host::WorkArea& wa, int32_t grptdrowsIndex, int32_t tdmaxIndex);
// The counts of one group in the second pass (its first case is current). `firstAfterT` is
// the first categorical entry whose variable follows T_; `refs` the group's sorted
// event-time rows, `stratumEnds` the last row of each of nstrat strata. Returns a message
// code (0 none).
int32_t CxTimeDependentGroupCounts(host::WorkArea& wa, int32_t firstAfterT, const int32_t* refs,
                                   const int32_t* stratumEnds, int32_t& rowCount,
                                   int32_t& withoutStratum, int32_t& beforeFirstEvent);
// Frees every covariate's category or coding table.
void CxFreeCategoryTables(host::WorkArea& wa, int32_t cattab);
// Frees each group's event-time matrix (handles at the Idx4 `handles`).
void CxFreeGroupMatrices(host::WorkArea& wa, int32_t ngroup, int32_t handles);

// Replaces every covariate's category table by its coding table and prints its Parameter
// Coding table.
void CxCodeCategories(host::WorkArea& wa, int32_t cattab);
// Builds the k x (k-1) coding matrix c (column-major) of one covariate's sorted categories and
// the coding table (0 on failure). Returns a message code (0 none).
int32_t CxContrastMatrix(host::WorkArea& wa, int32_t entry, int32_t k, double* c,
                         int32_t& newTable);
// Prints the Parameter Coding table of one covariate (table = its coding or category table).
// `labels` has room for k records of 24 characters.
void CxParameterCoding(host::WorkArea& wa, int32_t variable, int32_t contrast, int32_t table,
                       int32_t k, std::span<char> labels);
// Prints the table from the category rows in order (refs(1..k) point at each row's value).
void CxPrintParameterCoding(host::WorkArea& wa, int32_t variable, int32_t k, int32_t contrast,
                            const int32_t* refs, int32_t widest, std::span<const char> labels);
// Fills each category's label record (byte 1 the length, bytes 2..24 the text) with its value
// label, or leaves the length 0 when the value has none; the current variable's labels.
void CxCategoryLabels(host::WorkArea& wa, int32_t k, const int32_t* refs,
                      std::span<char> labels);

// The name of a contrast code as printed ("Deviation", ...); unknown codes read as 0.
const char* contrastName(int32_t code);

}  // namespace cox
