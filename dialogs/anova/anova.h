// The general factorial (28) and multivariate (29) analysis-of-variance dialogs: their controls,
// the routines their callback is made of, and the routines the repeated-measures dialogs share.
#pragma once

#include <cstdint>

namespace velkdlg {

inline constexpr int32_t kFactorialDialog = 28, kMultivariateDialog = 29;

// Sub-dialog k of a dialog (k: 0 range, 1 contrasts, 2 factor names or options, 3 model); 0 for
// any other dialog or slot.
int32_t SubDialogNumber(int32_t dialog, int32_t k);
// 1 when no item of the factor list still holds the undefined-range mark, else 0 (0 also when
// the list is not on screen).
int32_t FactorRangesDefined(int32_t list, int32_t dialog);
// The item a list button shows.
int32_t ListButtonIndex(int32_t listButton, int32_t dialog);
// The name list of a sub-dialog becomes the factors' names (no item data).
void vFactorNamesFill(int32_t nameList, int32_t factorList, int32_t dialog);
// The factors selected in the factor list (about to leave it) leave both name lists.
void vFactorsRemovedFromLists(int32_t nameList, int32_t chosenList, int32_t factorList, int32_t dialog);
// The selected names of `from` that `to` lacks are appended to it; all of them end selected.
void vNameListAdd(int32_t from, int32_t to, int32_t dialog);
// The selected names of the list are deleted.
void vNameListRemove(int32_t list, int32_t dialog);

// Form B: dialog, control, event (-1 initialise).
int32_t GENFACTANOVA(int32_t dialog, int32_t control, int32_t event);
int32_t MULTIVARANOVA(int32_t dialog, int32_t control, int32_t event);

namespace anova {

// Main window: source, arrows, dependents, factors (Define Range follows), covariates, the
// buttons of the four sub-dialogs and the hidden syntax controls.
inline constexpr int32_t kSource = 100, kDependentArrow = 110, kFactorArrow = 120, kCovariateArrow = 130;
inline constexpr int32_t kDependents = 140, kFactors = 150, kDefineRange = 160, kCovariates = 170;
inline constexpr int32_t kContrastsButton = 180, kModelButton = 190, kNamesButton = 200;
inline constexpr int32_t kRangeAccepted = 71, kContrastSyntax = 72, kDesignTerms = 74, kMainCovariates = 75;
inline constexpr int32_t kSignificance = 76, kUncheckedDefaults = 77, kSignificanceCount = 78, kNoContrasts = 79;
// Range sub-dialog.
inline constexpr int32_t kRangeLow = 300, kRangeHigh = 301, kRangeContinue = 20;
// Contrast sub-dialog.
inline constexpr int32_t kContrastFactors = 310, kContrastType = 320, kChange = 330, kReferenceLabel = 340;
inline constexpr int32_t kLastReference = 350, kFirstReference = 351, kUseContrasts = 360, kContrastValue = 380;
inline constexpr int32_t kContrastContinue = 21;
// Model sub-dialog.
inline constexpr int32_t kFullFactorial = 430, kCustom = 431, kModelVariables = 445, kTermArrow = 460;
inline constexpr int32_t kTermType = 470, kTerms = 490, kModelContinue = 22;
inline constexpr int32_t kSignificanceBox = 905;
// Factor-names (options) sub-dialog.
inline constexpr int32_t kNames = 620, kNameArrow = 630, kChosenNames = 640, kLevelCheck = 770, kLevelField = 780;
inline constexpr int32_t kNamesContinue = 23;

bool isMultivariate(int32_t dialog);
void vAnovaOkUpdate(int32_t dialog);
void vRangeContinueUpdate(int32_t dialog);
void vContrastEvent(int32_t control, int32_t event, int32_t dialog);
void vModelEvent(int32_t control, int32_t event, int32_t dialog);
void vModelContinueUpdate(int32_t dialog);
void vFactorSelectEvent(int32_t control, int32_t event, int32_t dialog);
void vSubDialogOpened(int32_t dialog);
void vModelSourceFill(int32_t modelVariables, int32_t factors, int32_t covariates, int32_t dialog);
// OK and Paste: the option check, the custom-model check and the hidden syntax controls.
void AnovaAccept(int32_t dialog);
// The design terms and the covariates that enter only as main effects; 1 when there are such
// covariates.
int32_t DesignTermsBuild(int32_t covariates, int32_t terms, int32_t design, int32_t mainCovariates, int32_t dialog);
enum class SignifMode { Checked, Unchecked };
void vSignifKeywords(int32_t entries, int32_t target, SignifMode mode, int32_t dialog);

}  // namespace anova
}  // namespace velkdlg
