// The categorical-covariates sub-dialog shared by the Cox and logistic regression dialogs: its
// two lists follow the model's covariates through use counts, its right list carries each
// categorical variable's contrast, and a hidden control receives the contrast fragments.
#pragma once

#include <cstdint>
#include <string>

#include "host/dialog.h"

namespace velkdlg {

// The controls of the sub-dialog and of its main dialog, which differ between the callers.
struct CatCovControls {
  int32_t covariates, blockControl, left, arrow, right, contrastButton, group, option, firstOption, hidden;
  int32_t followA, followB;  // enabled while some block holds a covariate (0: none)
};
inline constexpr CatCovControls kCoxCatCov{165, 160, 320, 330, 340, 350, 361, 365, 366, 75, 500, 510};
inline constexpr CatCovControls kLogisticCatCov{135, 130, 210, 220, 230, 240, 235, 255, 256, 72, 0, 0};

// Item data of a counted item (sub-dialog and plot lists): the variable and one count node.
host::dlg::VarList* NewCountedItem(int32_t variable, const char* nodeTag);
// The use count of a counted item, null for other data.
int16_t* UseCountOf(host::dlg::VarList* data);
void vFreeCount1(void* payload);
void* CopyCount1(const void* payload);

// An interaction item's chain: one node per variable, in sorted order.
struct ArroFind {
  int32_t variable = 0;
  ArroFind* next = nullptr;
};
void vFreeArrofindNodes(void* first);
void* CopyArrofindNodes(const void* first);
// The chain of an interaction item, null for a plain variable.
const ArroFind* ChainOf(const host::dlg::VarList* data);
// A covariate's text: a variable's name, marked categorical when it stands in the right list
// (or is a string); an interaction's variables so written, joined with "*".
std::string CovariateText(int32_t dialog, const host::dlg::VarList* data, int32_t right);
std::string VariableText(int32_t dialog, int32_t variable, int32_t right);

// Small text and list helpers the covariate routines share.
std::string TrimAtBlank(const std::string& text);
bool IsStringVariable(int32_t variable);
std::string VariableName(int32_t variable);
host::dlg::StringList* ListOf(int32_t dialog, int32_t control);  // current value record's items
int32_t FindByVariable(const host::dlg::StringList& list, int32_t variable);  // position, -1 none
void ReplaceItemText(int32_t dialog, int32_t control, int32_t position, const std::string& text);
// Cuts the padding that a mark at position 9 follows (items written in a fixed-width column).
std::string CutMarkPadding(std::string text);

void vCoxCatCovAdd(int32_t dialog, int32_t source, int32_t left, int32_t right, int32_t position);
int16_t CatCovCountDown(int32_t dialog, int32_t control, int32_t variable);
int16_t CountSelectedOfType(int32_t dialog, int32_t control, const host::dlg::StringList& list, int32_t mask);
// The categorical mark of covariate items: "(" + the text of 4522 + ")".
std::string CategoricalMark();
void vCoxRelabelCovariates(int32_t dialog, int32_t covariates, int32_t right, int32_t recordIndex, int32_t blockControl);
void vCoxBlocksEmptyCheck(int32_t dialog, int32_t covariates, int32_t blockControl, int32_t followA, int32_t followB);
void vCoxFilterLeft(int32_t dialog, int32_t left, int32_t right, int32_t arrow);
void vCoxReferenceEnable(int32_t dialog, int32_t contrastButton, int32_t group, int32_t option, int32_t firstOption);
void vCoxChangeContrast(int32_t dialog, int32_t right, int32_t contrastButton, int32_t option, int32_t firstOption);
void vMarkSelectedItems(int32_t dialog, int32_t list, int32_t resource, bool stringMark);
// One fragment per item of `right`: prefix + "(" + name + ")=" + contrast [+ "(1)" for the first
// category as reference].
void vBuildContrastFragments(int32_t dialog, int32_t right, int32_t hidden, const std::string& prefix = {});

}  // namespace velkdlg
