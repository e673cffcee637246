// The define-range and contrasts sub-dialogs of the main repeated-measures dialog, and the
// contrast factor list: every within- and between-subjects factor with its contrast.
#include "dialogs/categorical/catcov.h"
#include "dialogs/common/enabling.h"
#include "dialogs/common/listbox.h"
#include "dialogs/repeated/repeated.h"

namespace velkdlg::repeated {
using namespace host::dlg;

namespace {

// Needed while choice 360 is on; turning 360 off enables Continue whatever the text.
void continueFollowsText(int32_t dialog) {
  (hasText(dialog, 380) ? DlgEnableControl : DlgDisableControl)(dialog, kContrastContinue);
}

// The contrast types 0 and 1 take a reference category.
void referenceFollows(int32_t dialog, int32_t type) {
  // Callers pass 2 for any type that takes no reference category.
  if (type == 0 || type == 1)
    EnableControls(dialog, {kReferenceLast, kReferenceFirst, 340});
  else
    DisableControls(dialog, {kReferenceLast, kReferenceFirst, 340});
}

// Of the four choices, 391 opens field 399, 392 opens 410 and 393 opens 420, while 390 leaves all
// three off. Each case also closes the others' fields, so no earlier choice stays open.
void groupFollows(int32_t dialog) {
  if (DlgIsChecked(dialog, 390)) DisableControls(dialog, {399, 420, 410});
  if (DlgIsChecked(dialog, 392)) EnableControls(dialog, {410}), DisableControls(dialog, {399, 420});
  if (DlgIsChecked(dialog, 391)) EnableControls(dialog, {399}), DisableControls(dialog, {420, 410});
  if (DlgIsChecked(dialog, 393)) EnableControls(dialog, {420}), DisableControls(dialog, {399, 410});
}

// Compares the name before "(" exactly, case included. Without Define Factors' list no factor
// counts as within.
bool isWithinFactor(const std::string& name) {
  ControlRecord* factors = findControl(kFactorsDialog, kFactorList);
  if (!factors) return false;
  for (const Element& e : ItemsOf(*factors).elements)
    if (NamePart(e.text) == name) return true;
  return false;
}

// Whatever stood in the brackets is replaced: "time(3)" with contrast "X" gives "time(X)".
std::string RepmContrastText(const std::string& factorText, const std::string& contrast) {
  return NamePart(factorText) + "(" + contrast + ")";
}

// Within-subjects factors take only the contrast types other than 0, 1 and 4. The within
// factors' contrasts are written here: their keys are factor identifiers, not variables, so
// the covariate routine's test for string variables does not apply to them.
void RepmContrastChange(int32_t dialog, int32_t type, int32_t list) {
  ControlRecord* c = Control(dialog, list);
  std::string contrast;
  if (!c || !DlgGetItemText(dialog, kContrastType, contrast)) return;
  // The selection is split: within factors are set aside and handled here, the rest goes to the
  // covariate routine.
  std::vector<int32_t> within;
  for (int32_t i : Selection(dialog, list))
    if (isWithinFactor(NamePart(ItemsOf(*c).elements[static_cast<size_t>(i)].text))) within.push_back(i);
  bool refused = type == 0 || type == 1 || type == 4;
  if (refused && !within.empty()) MgrWarningBox(2748, 0);
  // Deselected for the time of the call, since vCoxChangeContrast works on the list's selection;
  // the loop below selects them again.
  for (int32_t i : within) SetSelected(*c, i, false);
  if (HasSelection(dialog, list)) vCoxChangeContrast(dialog, list, kContrastType, kReferenceLast, kReferenceFirst);
  for (int32_t i : within) {
    // A refused type leaves the within factors' texts as they were, while the between factors in
    // the same selection still change.
    if (!refused) ReplaceText(*c, i, RepmContrastText(ItemsOf(*c).elements[static_cast<size_t>(i)].text, contrast));
    SetSelected(*c, i, true);
  }
}

}  // namespace

void RepmRangeEvent(int32_t control, int32_t, int32_t dialog) {
  if (control == kRangeLow || control == kRangeHigh) EnableWhenAllFilled(dialog, kRangeContinue, {kRangeLow, kRangeHigh});
}

void RepmContrastEvent(int32_t control, int32_t event, int32_t dialog) {
  // Control numbers with a high word are not this dialog's own controls and are passed over.
  if ((control >> 16) != 0) return;
  int32_t t = ListButtonIndex(kContrastType, dialog);
  // The list button's choices reach the handler as the controls 321 to 326.
  if (control == kContrastType) control = 321 + t, event = kEventOn;
  // Reduced to the two cases referenceFollows tells apart: 0 with a reference category, 2 without.
  int32_t likeType = t != 0 && t != 1 ? 2 : 0;
  switch (control) {
    case kContrasts:
      if (event == kEventSelection) {
        EnableControls(dialog, {kContrastChange, kContrastType, 343, 344});
        referenceFollows(dialog, likeType);
      } else if (event == kEventSelectionLost) {
        DisableControls(dialog, {kContrastChange, kContrastType, 343, 344});
      }
      return;
    case 321: case 322: case 323: case 324: case 325: case 326:
      if (event == kEventOn) referenceFollows(dialog, control - 321);
      return;
    case kContrastChange: return RepmContrastChange(dialog, t, kContrasts);
    case 355:
    case 360:
      // Both choices open the factor list; 360 also opens the text field, the four group choices
      // and their fields, and closes 75.
      if (event == kEventOn) {
        EnableControls(dialog, {kContrastSyntax, kContrasts, 342, 370});
        if (control == 360) {
          EnableControls(dialog, {385, 380, 345});
          DisableControls(dialog, {75});
          EnableControls(dialog, {390, 392, 391, 393});
          // Follows the enabling of the four choices, so that just the field of the one that is on
          // opens.
          groupFollows(dialog);
        }
        referenceFollows(dialog, likeType);
        if (control == 360) continueFollowsText(dialog);
      } else if (event == kEventOff) {
        // The list closes only when neither choice is on. When one replaces the other, it stays
        // open if the new one is already on as this event arrives.
        if (!DlgIsChecked(dialog, 355) && !DlgIsChecked(dialog, 360)) {
          DisableControls(dialog, {kContrasts, kContrastSyntax, 342, 370});
          DlgClearSelection(dialog, kContrasts);
          DisableControls(dialog, {343, kContrastType, kContrastChange, 344});
        }
        if (control == 360) {
          DisableControls(dialog, {380, 345, 385, 390, 392, 391, 393, 399, 420, 410});
          // The text field no longer counts, so Continue comes on even when it is empty.
          EnableControls(dialog, {kContrastContinue, 75});
        }
        referenceFollows(dialog, 2);
      }
      return;
    case 380: return continueFollowsText(dialog);
    case 390: case 391: case 392: case 393:
      if (event == kEventOn) groupFollows(dialog);
      return;
    default: return;
  }
}

// Makes the list anew from the factors as they are now, carrying over the contrasts of those whose
// name is unchanged, and returns the number of entries. Callers run it after their change to the
// factor list, since it reads the names from there.
int32_t RepmBuildContrastFactors(int32_t dialog) {
  ControlRecord* contrasts = Control(dialog, kContrasts);
  if (!contrasts) return 0;
  // An empty list stands in for a missing one, so the search and the disposal need no special
  // case.
  StringList* old = contrasts->current().items ? contrasts->current().items : newStringList();
  StringList* fresh = newStringList();
  auto take = [&](int32_t ownerDialog, int32_t list, int32_t defaultString) {
    ControlRecord* factors = findControl(ownerDialog, list);
    if (!factors) return;
    for (const Element& f : ItemsOf(*factors).elements) {
      // The new list gets data of its own, as the factor's record stays with the list it came
      // from.
      VarList* data = copyData(f.data);
      int32_t found = -1;
      for (int32_t i = 0; i < old->count() && found < 0; ++i)
        if (NamePart(old->elements[static_cast<size_t>(i)].text) == NamePart(f.text)) found = i;
      if (found >= 0) {
        // The old text goes over whole, and with it the contrast chosen earlier.
        SlistAdd(*fresh, old->elements[static_cast<size_t>(found)].text, data);
        // Taken out once used, so that one old entry cannot serve two factors.
        DlgListDeleteAt(*old, found);
      } else {
        SlistAdd(*fresh, RepmContrastText(f.text, resourceString(defaultString)), data);
      }
    }
  };
  // Within factors come first; this sets the order of the list and who gets an old entry when
  // names are equal.
  take(kFactorsDialog, kFactorList, kWithinContrast);
  take(dialog, kBetween, kBetweenContrast);
  // What remains belongs to factors that are gone. The record is pointed at the new list directly
  // afterwards, before the box is drawn again.
  DlgDisposeList(old, true);
  contrasts->current().items = fresh;
  RefreshBox(*contrasts);
  return fresh->count();
}

}  // namespace velkdlg::repeated
