// The model-term builder: turns the variables selected in a source list into model terms in
// a target list (an interaction, main effects, or all 2- to 5-way terms), removes terms, keeps
// the target grouped by order when the dialog has an order-count list, refuses duplicates and,
// in the hierarchical loglinear model sub-dialog, applies the hierarchy rules.
#pragma once

#include <cstdint>
#include <vector>

#include "dialogs/common/records.h"

namespace velkdlg {

// The dialog whose model sub-dialog applies the hierarchy rules instead of the duplicate test.
inline constexpr int32_t kHierarchicalDialog = 44;
inline constexpr int32_t kHierarchyTermList = 250;
// One build's combination table must stay below this many bytes (order x combinations x 2).
inline constexpr int64_t kCombinationTableLimit = 65535;

// C(n, k) in 64-bit arithmetic, saturated far above any table that could be allowed.
int64_t Binomial(int32_t n, int32_t k);
// Every k-subset of 0..n-1 in lexicographic order, each ascending, k entries per subset; empty
// after box 2165 (no subset) or 2129 (the table would be too large).
std::vector<int16_t> CombAll(int32_t k, int32_t n);

// The term payload of an item, null for an item that carries none.
TermInfo* TermOf(const host::dlg::VarList* data);
// The keys of a term item (a plain variable item counts as a term of its one key).
std::vector<int32_t> TermKeys(const host::dlg::Element& e);

// Transfer handler of a term list: event 2 builds terms from the source selection, event 3
// removes the target selection (nothing without a selection), any other event removes the
// target selection. Returns 1 when something was built.
int32_t TermListEvent(int32_t button, int32_t source, int32_t target, int32_t orderList, int32_t termType,
                      int32_t event, int32_t dialog, int32_t covariateList);
// Builds and inserts the terms of one order; 1 when a term was added or an existing one selected.
int32_t TermBuildFromSelection(int32_t source, int32_t target, int32_t order, int32_t orderList, int32_t dialog,
                               int32_t covariateList);

// Adds (add 1) or subtracts (add 0) delta to the count of one order, creating the order items up
// to it; the new count, -1 when the dialog lacks the list.
int32_t TermOrderCountAdd(int32_t orderList, int16_t order, int32_t delta, int32_t add, int32_t dialog);
// The number of terms of orders 1..order (where a new term of that order goes), -1 without list.
int32_t TermOrderPosition(int32_t orderList, int16_t order, int32_t dialog);
// Regroups the target's terms by order (sorted within an order), keeping the selection.
void TermRegroup(int32_t dialog, int32_t target);
// The largest number of variables of the list's terms, 0 for an empty list.
int32_t TermMaxOrder(const host::dlg::StringList& list);
// Removes every term that holds one of the removed variables (those whose key is in the
// variable list), lowering the order counts when an order-count list is given.
void vTermRemoveWithVariables(int32_t termList, int32_t variableList, int32_t orderList,
                              const host::dlg::StringList& removed, int32_t dialog);
// Position of the first item whose text equals `text`, -1 when absent or empty.
int32_t ListFindText(int32_t list, const std::string& text, int32_t dialog);
bool ListHasKey(const host::dlg::StringList& list, int32_t key);
// Every key of a (non-empty) occurs in b; proper: a also has fewer keys.
bool KeysSubset(const std::vector<int32_t>& a, const std::vector<int32_t>& b);
bool KeysProperSubset(const std::vector<int32_t>& a, const std::vector<int32_t>& b);
void vTermClearMarks(host::dlg::StringList& list);
// A new term item (VarList with a TERMINFO node) holding these keys, null after the memory box.
host::dlg::VarList* NewTermItem(const std::vector<int32_t>& keys, int32_t mark = 0);

}  // namespace velkdlg
