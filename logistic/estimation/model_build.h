// Term-list algebra and redundancy flags of model records, shared by the model table, the step
// models and the redundancy check. Every list is a GETMEM block of 32-bit term numbers, kept in
// the current split group's term order wherever two lists are mixed.
#pragma once

#include <cstdint>
#include <vector>

#include "host/workarea.h"
#include "logistic/estimation/lr_models.h"

namespace lgr {

// A new record from LrNewModel, built: state 1, reportdue 1, reason 0. nullptr on failure.
LrModelRecord* LrBuildRecord(host::WorkArea& wa, int32_t& model, int32_t& status);

// left without t; join with t inserted in the split's term order.
void LrMoveTerm(host::WorkArea& wa, int32_t t, int32_t nleft, const int32_t* left,
                int32_t njoin, const int32_t* join, int32_t& nleftOut, int32_t& leftOut,
                int32_t& leftSize, int32_t& njoinOut, int32_t& joinOut, int32_t& joinSize,
                int32_t& status);
// First columns and column counts of the model terms then the candidates; P and Q.
void LrLayoutColumns(host::WorkArea& wa, int32_t nterms, const int32_t* terms, int32_t ncands,
                     const int32_t* cands, int32_t& firstcols, int32_t& firstsize,
                     int32_t& dfs, int32_t& dfsize, int32_t& nparms, int32_t& ncandparms,
                     int32_t& status);
// list 1 followed by list 2.
void LrJoinTermLists(host::WorkArea& wa, int32_t n1, const int32_t* l1, int32_t n2,
                     const int32_t* l2, int32_t& n, int32_t& handle, int32_t& size,
                     int32_t& status);
// Both lists merged in the split's term order.
void LrMergeTermLists(host::WorkArea& wa, int32_t n1, const int32_t* l1, int32_t n2,
                      const int32_t* l2, int32_t& n, int32_t& handle, int32_t& size,
                      int32_t& status);
// Term lists, design list and column layout of a record from its term and candidate lists.
void LrLayoutRecord(host::WorkArea& wa, LrModelRecord& rec, int32_t& status);
// The flags of model b from those of a when term t (0 none) moves between a's model terms and
// its candidates. entering: t leaves a's candidates for b's model terms and its flags start
// at 0; otherwise t leaves a's model terms for b's candidates with its flags.
void LrCarryRedundancyFlags(host::WorkArea& wa, int32_t t, const LrModelRecord& a,
                            bool entering, LrModelRecord& b, int32_t& status);

// Marks the model's dependent design columns in its flags (term under test t, 0 none),
// printing each dependency when asked.
void LrCheckRedundancy(host::WorkArea& wa, int32_t model, bool print, bool& heading,
                       int32_t t, int32_t& status);

// Prints the dependency of parameter r (the q-th listed column) on the listed columns before
// it, whose parameter numbers are parms, from column q of the swept matrix; then, for a
// categorical variable or an interaction, the reduction of its degrees of freedom.
void LrPrintDependency(host::WorkArea& wa, int32_t model, int32_t r, int32_t q,
                       const std::vector<int32_t>& parms, const double* swept);

}  // namespace lgr
