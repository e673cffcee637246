// The sub-dialogs of the analysis-of-variance dialogs: range, contrasts, model and factor
// names, and the enabling of OK and the Continue buttons.
#include <algorithm>

#include "dialogs/anova/anova.h"
#include "dialogs/categorical/catcov.h"
#include "dialogs/common/enabling.h"
#include "dialogs/common/listbox.h"
#include "dialogs/common/records.h"
#include "dialogs/loglinear/loglinear.h"
#include "dialogs/terms/terms.h"
#include "host/dialog.h"

namespace velkdlg::anova {
using namespace host::dlg;
using loglinear::cutAtParenthesis;
using loglinear::itemCount;
using loglinear::stayOpen;

namespace {

// Turns events of the range, contrast, model and factor-name sub-dialogs into the enabling of
// other controls, and runs the moves behind their arrows. In the model and name sub-dialogs, a
// selection in one list clears the other's, so the arrow has one direction at a time, and a double
// click re-enters the same handler as an arrow event. Continue and OK are worked out afresh from
// fields, lists and check boxes. State is kept in the dialog's controls, not in variables here, so
// the handlers can be called again at any time, as initialisation does.
bool hasSelection(int32_t dialog, int32_t list) {
  const ControlRecord* c = findControl(dialog, list);
  return c && c->onScreen && WinListCountSel(c->box) > 0;
}

// The boxes of the model sub-dialog whose keywords the multivariate command prints.
constexpr int32_t kSignificanceBoxes[] = {530, 540, 550, 560, 580, 590, 600, 610, kSignificanceBox};

// The reference category (last or first) serves the two contrasts that take one, the first
// two items of the contrast list button.
void referenceFollowsType(int32_t dialog, int32_t item) {
  // Any other item disables all three controls; a caller can pass such an item on purpose to
  // switch them off.
  if (item == 0 || item == 1)
    EnableControls(dialog, {kLastReference, kFirstReference, kReferenceLabel});
  else
    DisableControls(dialog, {kLastReference, kFirstReference, kReferenceLabel});
}

}  // namespace

bool isMultivariate(int32_t dialog) { return dialog == kMultivariateDialog; }

void vAnovaOkUpdate(int32_t dialog) {
  if (dialog != kFactorialDialog && dialog != kMultivariateDialog) return;
  if (DlgControlWindow(dialog, kDependents) == 0 || DlgControlWindow(dialog, kFactors) == 0) return;
  // The multivariate dialog needs two dependents, the factorial one. Having no factors is
  // accepted, but once there are some, each needs a defined range: two dependents and one factor
  // without a range keep OK disabled.
  bool ready = itemCount(dialog, kDependents) >= (isMultivariate(dialog) ? 2 : 1) &&
               (itemCount(dialog, kFactors) == 0 || FactorRangesDefined(kFactors, dialog) == 1);
  // Controls 1 and 6 are OK and Paste, which lead to the same accept routine and so share one
  // condition.
  for (int32_t id : {1, 6}) (ready ? DlgEnableControl : DlgDisableControl)(dialog, id);
}

void vRangeContinueUpdate(int32_t dialog) { EnableWhenAllFilled(dialog, kRangeContinue, {kRangeLow, kRangeHigh}); }

// Handles the contrast sub-dialog. The use-contrasts box governs the rest: switched on, it makes
// Continue depend on the value field; switched off, it disables the contrast controls and frees
// Continue.
void vContrastEvent(int32_t control, int32_t event, int32_t dialog) {
  int32_t t = ListButtonIndex(kContrastType, dialog);
  switch (control) {
    case kContrastFactors:
      if (event == kEventSelection) {
        EnableControls(dialog, {kChange, kContrastType});
        referenceFollowsType(dialog, t);
      } else if (event == kEventSelectionLost) {
        DisableControls(dialog, {kChange, kContrastType});
      }
      break;
    case kContrastType:
      if (event == kEventSelection) referenceFollowsType(dialog, t);
      break;
    case kChange: vCoxChangeContrast(dialog, kContrastFactors, kContrastType, kLastReference, kFirstReference); break;
    case kUseContrasts:
      if (event == kEventOn) {
        EnableControls(dialog, {kContrastValue, kContrastSyntax, kContrastFactors, 308, 315, 317, 810, 370});
        // This control is the opposite of the contrast syntax: it is disabled when contrasts are
        // switched on and enabled when they are switched off.
        DlgDisableControl(dialog, kNoContrasts);
        // The reference controls depend on the contrast type already chosen, so they are not
        // simply enabled with the others.
        referenceFollowsType(dialog, t);
        EnableWhenAllFilled(dialog, kContrastContinue, {kContrastValue});
      } else if (event == kEventOff) {
        if (ControlRecord* f = findControl(dialog, kContrastFactors)) {
          DlgClearSelection(dialog, kContrastFactors);
          f->live.text.clear();
        }
        DisableControls(dialog,
                        {kContrastFactors, 308, 315, kContrastValue, kContrastSyntax, kContrastType, kChange, 317, 810, 370});
        // With contrasts off the value field no longer matters, so Continue is enabled even if
        // that field is empty.
        EnableControls(dialog, {kContrastContinue, kNoContrasts});
        // Item 2 lies past the two types that take a reference category, so this disables the
        // reference controls whatever type is chosen.
        referenceFollowsType(dialog, 2);
      }
      break;
    case kContrastValue: EnableWhenAllFilled(dialog, kContrastContinue, {kContrastValue}); break;
    default: break;
  }
}

// Continue needs a model (full factorial or a term) and, in the multivariate dialog, a checked
// significance box. The count is taken from the boxes themselves each time: counting events
// from a start of 0 missed the two boxes checked at initialisation, and went below zero (a
// count that then read as non-zero) when one of them was unchecked.
void vModelContinueUpdate(int32_t dialog) {
  const ControlRecord* full = findControl(dialog, kFullFactorial);
  // Without the full factorial model at least one term must be listed; a custom model with an
  // empty term list keeps Continue disabled.
  bool model = (full && full->current().state != 0) || itemCount(dialog, kTerms) > 0;
  if (isMultivariate(dialog)) {
    int32_t checked = 0;
    for (int32_t id : kSignificanceBoxes) checked += DlgIsChecked(dialog, id) ? 1 : 0;
    if (ControlRecord* counter = findControl(dialog, kSignificanceCount)) counter->current().counter = checked;
    // If 530 and 540 are unchecked and no other box is on, the count is 0 and Continue is disabled
    // even for a full factorial model.
    model = model && checked > 0;
  }
  (model ? DlgEnableControl : DlgDisableControl)(dialog, kModelContinue);
}

// Handles the model sub-dialog. The full factorial and custom buttons set the same group of
// controls in opposite ways, and each acts only on its On event, so the Off event of the other
// needs no handling.
void vModelEvent(int32_t control, int32_t event, int32_t dialog) {
  switch (control) {
    case kFullFactorial:
      if (event != kEventOn) break;
      vModelContinueUpdate(dialog);
      DisableControls(dialog, {kTermArrow, kTermType, 485, kModelVariables, kTerms});
      DlgClearSelection(dialog, kModelVariables);
      DlgClearSelection(dialog, kTerms);
      // The hidden design controls follow the model choice here, but accepting the dialog sets
      // them again from the stored state, because a cancelled sub-dialog would leave this change
      // behind.
      DisableControls(dialog, {800, 440, kMainCovariates, kDesignTerms});
      break;
    case kCustom:
      if (event != kEventOn) break;
      (hasSelection(dialog, kModelVariables) || hasSelection(dialog, kTerms) ? DlgEnableControl : DlgDisableControl)(
          dialog, kTermArrow);
      // The term list is usable again, but Continue is not enabled here; the update below decides
      // that from the terms present.
      EnableControls(dialog, {kTermType, 485, kModelVariables, kTerms, 800, 440, kMainCovariates, kDesignTerms});
      vModelContinueUpdate(dialog);
      break;
    case kModelVariables:
      if (event == kEventSelection) {
        // The other list is cleared before the arrow is set: should clearing raise a
        // selection-lost event, its branch would disable the arrow, and the next line puts that
        // right.
        DlgClearSelection(dialog, kTerms);
        DlgArrowForward(dialog, kTermArrow);
      } else if (event == kEventSelectionLost) {
        DlgDisableControl(dialog, kTermArrow);
      } else if (event == kEventDoubleClick) {
        vModelEvent(kTermArrow, kEventTransferIn, dialog);
      }
      break;
    case kTermArrow:
      TermListEvent(kTermArrow, kModelVariables, kTerms, 0, kTermType, event, dialog, kCovariates);
      // Terms moved out are gone from the list, so the arrow has nothing left to act on until a
      // new selection is made.
      if (event == kEventTransferOut) DlgDisableControl(dialog, kTermArrow);
      stayOpen(dialog);  // the builder made the move
      break;
    case kTerms:
      if (event == kEventSelection) {
        DlgClearSelection(dialog, kModelVariables);
        DlgArrowBack(dialog, kTermArrow);
        // A selection proves that the list holds a term, so Continue may now be allowed.
        vModelContinueUpdate(dialog);
      } else if (event == kEventSelectionLost) {
        DlgDisableControl(dialog, kTermArrow);
      } else if (event == kEventDoubleClick) {
        vModelEvent(kTermArrow, kEventTransferOut, dialog);
      } else if (event == kEventEmpty) {
        DisableControls(dialog, {kTermArrow, kModelContinue});
      }
      break;
    default:
      // It does not matter which box changed, since the update counts them all again. Box 905 lies
      // outside the id range of this handler and is sent here by a case of its own.
      if (std::find(std::begin(kSignificanceBoxes), std::end(kSignificanceBoxes), control) != std::end(kSignificanceBoxes))
        vModelContinueUpdate(dialog);
      break;
  }
}

// Handles the factor-name sub-dialog. The two name lists share one arrow, while Continue depends
// only on the level check box and its field.
void vFactorSelectEvent(int32_t control, int32_t event, int32_t dialog) {
  switch (control) {
    case kNames:
      if (event == kEventSelection) {
        DlgClearSelection(dialog, kChosenNames);
        DlgArrowForward(dialog, kNameArrow);
      } else if (event == kEventSelectionLost) {
        DlgDisableControl(dialog, kNameArrow);
      } else if (event == kEventDoubleClick) {
        vFactorSelectEvent(kNameArrow, kEventTransferIn, dialog);
      }
      break;
    case kNameArrow:
      if (event == kEventTransferIn) vNameListAdd(kNames, kChosenNames, dialog);
      if (event == kEventTransferOut) vNameListRemove(kChosenNames, dialog);
      // Runs after the move, so that the extent is set for the names now in the list.
      vListBoxSetExtent(kChosenNames, dialog);
      stayOpen(dialog);  // the names moved here, not by the host
      break;
    case kChosenNames:
      if (event == kEventSelection || event == 7) {
        DlgClearSelection(dialog, kNames);
        DlgArrowBack(dialog, kNameArrow);
      } else if (event == kEventSelectionLost || event == kEventEmpty) {
        DlgDisableControl(dialog, kNameArrow);
      } else if (event == kEventDoubleClick) {
        vFactorSelectEvent(kNameArrow, kEventTransferOut, dialog);
      }
      break;
    case kLevelCheck:
      if (event == kEventOn) {
        DlgEnableControl(dialog, kLevelField);
        // While the box is checked the field must be filled before Continue is enabled; unchecking
        // the box lifts that condition.
        EnableWhenAllFilled(dialog, kNamesContinue, {kLevelField});
        DlgSetFocus(dialog, kLevelField);
      } else if (event == kEventOff) {
        DlgDisableControl(dialog, kLevelField);
        DlgEnableControl(dialog, kNamesContinue);
      }
      break;
    case kLevelField: EnableWhenAllFilled(dialog, kNamesContinue, {kLevelField}); break;
    default: break;
  }
}

void vSubDialogOpened(int32_t dialog) {
  // The dialog in front decides what is refreshed; for any other number nothing is done.
  int32_t front = DlgDialogHandle(dialog);
  if (front == SubDialogNumber(dialog, 3)) {
    vListBoxSetExtent(kTerms, dialog);
    // Terms can disappear while this sub-dialog is closed, when their factors or covariates leave
    // the main lists, so Continue is worked out again at each opening.
    vModelContinueUpdate(dialog);
  } else if (front == SubDialogNumber(dialog, 2)) {
    vListBoxSetExtent(kNames, dialog);
    vListBoxSetExtent(kChosenNames, dialog);
  }
}

// Rebuilds the model's source list from the factors and then the covariates, each name followed by
// the mark of its kind. The marks are added to bare names, without any range text from the factor
// list.
void vModelSourceFill(int32_t modelVariables, int32_t factors, int32_t covariates, int32_t dialog) {
  if (ControlIndex(dialog, modelVariables) < 0) return;
  DlgClearList(dialog, modelVariables);
  const DictMirror& mirror = DlgDictionary();
  for (auto [list, mark] : {std::pair{factors, 2149}, std::pair{covariates, 2148}}) {
    if (ControlIndex(dialog, list) < 0) return;
    const std::string suffix = resourceString(mark);
    for (const Element& e : ListOf(dialog, list)->elements) {
      // The key is checked before it is used as an index. With 5 dictionary entries, key 4 gives a
      // dictionary name, while key 5 or missing data falls back to the item's text cut at the
      // parenthesis.
      bool known = e.data && e.data->key >= 0 && e.data->key < mirror.count();
      std::string name = known ? mirror.entries[static_cast<size_t>(e.data->key)].name : cutAtParenthesis(e.text);
      // Each new item gets its own copy of the data, so clearing this list does not touch the main
      // lists. If the item cannot be added, the copy is released here and the filling stops,
      // leaving the items added so far.
      VarList* data = copyData(e.data);
      if (!addListItem(dialog, modelVariables, name + suffix, data)) {
        releaseData(data);
        return;
      }
    }
  }
}

}  // namespace velkdlg::anova
