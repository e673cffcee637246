// The loglinear dialogs' controls and the routines their callback is made of: the number of
// cells, the model terms and contrast items kept in step with the factors, the custom-model
// check and the hidden design and contrast controls.
#pragma once

#include <cstdint>
#include <string>

#include "host/dialog.h"

namespace velkdlg::loglinear {

// Controls the three dialogs share.
inline constexpr int32_t kSource = 100, kFactorArrow = 110, kCovariateArrow = 120, kDependentArrow = 130;
inline constexpr int32_t kDependent = 135, kFactors = 140, kDefineRange = 150, kCells = 155, kCovariates = 160;
inline constexpr int32_t kSaturated = 204, kCustom = 206, kModelVariables = 210, kTermArrow = 230, kTerms = 250;
inline constexpr int32_t kIncludeDependent = 255, kDependentName = 256;
// The contrast sub-dialog (dialogs 43 and 100) and its hidden syntax control.
inline constexpr int32_t kContrasts = 310, kContrastType = 320, kChange = 330, kLastReference = 335;
inline constexpr int32_t kFirstReference = 336, kAskContrasts = 340, kContrastSyntax = 78;
// The hierarchical options sub-dialog: a check box and the two fields it enables.
inline constexpr int32_t kOptionsCheck = 205, kOptionsFirst = 320, kOptionsSecond = 330;
// The range sub-dialog: the two range edits, its Continue and the flag Continue enables.
inline constexpr int32_t kRangeLow = 300, kRangeContinue = 20, kRangeAccepted = 71;

inline constexpr int32_t kModelOpened = 0;  // the notice a sub-dialog window sends as it opens

// The windows and the per-dialog controls of one loglinear dialog.
struct DialogLayout {
  int32_t main, model, second, range;  // second: contrasts (43, 100) or options (44)
  int32_t termType, orders, design, modelButton;
};
// The layout of dialog 43, 100 or 44; null for any other dialog.
const DialogLayout* LayoutOf(int32_t dialog);

void stayOpen(int32_t dialog);
bool isCustom(int32_t dialog);
int32_t itemCount(int32_t dialog, int32_t list);
std::string cutAtParenthesis(const std::string& text);

// The selected items of a variable list leave the model: every term holding one goes (orders:
// the order-count list, 0 for none).
void vLoglinRemoveTerms(int32_t dialog, int32_t variables, int32_t modelVariables, int32_t terms, int32_t orders);

// Contrast items "name(contrast)" follow the factors (and the logit dialog's dependent).
void vLoglinAddContrasts(int32_t dialog, int32_t variables, int32_t contrasts);
void vLoglinRemoveContrasts(int32_t dialog, int32_t variables, int32_t contrasts);
void vLoglinRemoveContrastOf(int32_t dialog, const std::string& name, int32_t contrasts);
void vLoglinDependentArrived(int32_t dialog);
void vLoglinDependentChanged(int32_t dialog);
void vLoglinBuildContrastSyntax(int32_t dialog, int32_t contrasts, int32_t hidden);
// The reference options serve only the contrasts that take a reference category.
void vLoglinReferenceFollows(int32_t dialog);

// OK and Paste.
int32_t LoglinModelCheck(int32_t dialog, int32_t terms, const host::dlg::StringList& candidates);
void LoglinAccept(int32_t dialog);
void LoglinHierarchicalAccept(int32_t dialog);

}  // namespace velkdlg::loglinear
