// CBCOX: keeps the Cox dialogs' controls consistent and their hidden syntax controls filled.
#include "dialogs/cox/cbcox.h"

#include <algorithm>
#include <cctype>

#include "dialogs/categorical/catcov.h"
#include "dialogs/common/listbox.h"
#include "dialogs/common/records.h"
#include "dialogs/cox/covariates.h"
#include "dialogs/cox/plots.h"

namespace velkdlg {
using namespace host::dlg;

namespace {

constexpr int32_t kCoxDialog = 76;
constexpr int32_t kTimeCoxDialog = 22;

// A dialog without a record is passed over silently.
void stayOpen(int32_t dialog) {
  if (DialogRecord* d = DlgDialogTable(dialog)) d->stayOpen = 1;
}

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// casts are needed because toupper is undefined for negative char values.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The variable of the status list's first item, -1 when the list is empty.
int32_t firstStatusVariable(int32_t dialog, int32_t list) {
  StringList* items = ListOf(dialog, list);
  // A first item that carries no data also gives -1, so callers treat it like an empty list.
  return items && items->count() > 0 && items->elements.front().data ? items->elements.front().data->key : -1;
}

CovariateLists covariateLists(int32_t dialog) {
  // The shared constant is copied and only the copy changed. In dialog 22 the lists 399 and 459
  // become 0, which the covariate routines take as "no plot lists" and skip.
  CovariateLists l = kCoxCovariates;
  if (dialog != kCoxDialog) l.values = l.separate = 0;  // only dialog 76 plots covariate values
  return l;
}

// The arrow's own transfer, done here so that what follows it sees the moved items.
void transferThen(int32_t dialog, int32_t arrow, int32_t event) {
  DlgHandleTransfer(dialog, arrow, event);
  stayOpen(dialog);
}

}  // namespace

// The button is enabled only for a first item with a numeric variable. On kEventEmpty the list is
// not read at all and the button is disabled, as it is for a string variable.
void vStatusVarCheck(int32_t dialog, int32_t list, int32_t button, int32_t event) {
  if (ControlIndex(dialog, list) < 0 || ControlIndex(dialog, button) < 0) return;
  int32_t variable = event == kEventEmpty ? -1 : firstStatusVariable(dialog, list);
  if (variable >= 0 && !IsStringVariable(variable))
    DlgEnableControl(dialog, button);
  else
    DlgDisableControl(dialog, button);
}

// All three controls are checked up front, because the loop at the end uses the result of
// findControl without a null test.
void vSetEventInputMode(int32_t dialog, int32_t list, int32_t first, int32_t second) {
  if (ControlIndex(dialog, list) < 0 || ControlIndex(dialog, first) < 0 || ControlIndex(dialog, second) < 0) return;
  int32_t variable = firstStatusVariable(dialog, list);
  if (variable < 0) return;  // no status variable yet: the fields keep their mode
  int16_t mode = IsStringVariable(variable) ? 0 : kInputNumbers;
  // The record typing is checked against: the live one while Define Event is on screen.
  for (int32_t id : {first, second}) findControl(dialog, id)->current().inputMode = mode;
}

void vCoxCheckTimeNames(int32_t dialog, int32_t name1, int32_t name2) {
  const std::string a = resourceString(name1), b = resourceString(name2);
  const DictMirror& m = DlgDictionary();
  for (int32_t i = m.count() - 1; i >= 0; --i) {
    const DictEntry& e = m.entries[static_cast<size_t>(i)];
    // Entries with a negative listPos and those of the two time types cannot cause a clash, so a
    // name used by such an entry does not stop the dialog.
    if (e.listPos < 0 || e.type == kTypeTimeVariable || e.type == kTypeTimeProgram) continue;
    // The first clash ends the search, so the user sees one box even if both names are taken.
    if (sameIgnoringCase(e.name, a) || sameIgnoringCase(e.name, b)) {
      MgrErrorBox(4535);
      stayOpen(dialog);
      return;
    }
  }
}

// Asks before closing when the time covariate stands in the source list but has not been used. A
// name that is not in the list, or one with a nonzero use count, passes without a question. An
// item without data has no count to read and is treated as unused.
void CoxTimeCovUsedCheck(int32_t dialog, int32_t source, int32_t nameControl) {
  StringList* items = ListOf(dialog, source);
  ControlRecord* name = findControl(dialog, nameControl);
  if (!items || !name) return MgrErrorBox(1068, !items ? source : nameControl);
  int32_t at = DlgListFind(*items, name->current().text);
  if (at < 0) return;
  const VarList* data = items->elements[static_cast<size_t>(at)].data;
  if (data && data->useCount != 0) return;
  // Only answer 1 keeps the dialog open. With any other answer stayOpen is left alone, and CBCOX
  // goes on to build the contrast fragments.
  if (MgrWarningBox(4531, 1) == 1) stayOpen(dialog);
}

// The text has three lines, each closed by string 3041. The middle one puts the expression
// directly after strings 3388, 4533 and 3021, so nothing is inserted or quoted around what the
// user typed.
std::string CoxTimeProgram(const std::string& expression) {
  const std::string end = resourceString(3041);
  // Composed afresh around a copy of the expression, never rebuilt over it.
  return resourceString(4547) + end + '\n' + resourceString(3388) + resourceString(4533) + resourceString(3021) +
         expression + end + '\n' + resourceString(4548) + end;
}

// The steps run from the cheapest test to the submission, and each one that fails keeps the dialog
// open and ends the routine. Nothing reaches the engine before the engine is ready, the name
// question is settled and the dialog is confirmed.
void vCoxSubmitTimeCovariate(int32_t dialog, int32_t arg4, int32_t expressionControl) {
  ControlRecord* field = findControl(dialog, expressionControl);
  if (!field) return MgrErrorBox(1068, expressionControl);
  if (IpcEngineReady() == 0) {
    MgrWarningBox(3405, 0);
    return stayOpen(dialog);
  }
  const std::string expression = field->current().text;
  // The question comes up only when the expression does not use the name in string 4532. A nonzero
  // answer returns the user to the dialog, while zero submits the expression as it is.
  if (DlgTextUsesName(expression, resourceString(4532)) == 0 && MgrYesNoBox(4534, 1) != 0) return stayOpen(dialog);
  if (DlgConfirmDialog(dialog, arg4, expressionControl) == 0) return stayOpen(dialog);
  if (IpcSubmitCommand(0, CoxTimeProgram(expression), DlgSubmitCallback) != 0) {
    // Only this path calls DlgAbortSubmit, since the earlier exits leave before anything was
    // submitted.
    MgrErrorBox(3387);
    DlgAbortSubmit();
    stayOpen(dialog);
  }
}

// Dispatches on the control that raised the event. The result is 0 in every case, so a veto
// travels through stayOpen in the dialog record and not through the return value. The meaning of
// arg2 depends on the control: mostly it is the event, but for 100 and 790 it is the id of another
// control.
int32_t CBCOX(int32_t control, int32_t arg2, int32_t arg3, int32_t arg4, int32_t, int32_t dialog, int32_t) {
  const CovariateLists lists = covariateLists(dialog);
  switch (control) {
    case 1:
    case 6:
      if (dialog == kTimeCoxDialog) {
        CoxTimeCovUsedCheck(dialog, 100, 72);
        // CoxTimeCovUsedCheck may just have set stayOpen. The fragments are built only if it did
        // not, because the dialog is then really closing.
        if (DlgDialogTable(dialog)->stayOpen == 0) vBuildContrastFragments(dialog, 340, 75);
      } else if (dialog == kCoxDialog) {
        vCoxBuildPatterns(dialog, 399, 76);
        vBuildContrastFragments(dialog, 340, 75);
      }
      break;
    case 74: vListMoveToTop(dialog, 703, 4532); break;
    case 75:
      vCoxCheckTimeNames(dialog, 4532, 4533);
      vListMoveToTop(dialog, 703, 4532);
      break;
    case 77: vListMoveToTop(dialog, 100, 4533); break;
    case 78: vCoxInsertCatInCovvalLB(dialog, 399, 340, 4549); break;
    case 100:
      if (ControlRecord* c = findControl(dialog, 100)) {
        // The control named by arg2 needs at least two selected source variables: with one
        // selected it is disabled, with two it is enabled.
        if (WinListCountSel(c->box) > 1)
          DlgEnableControl(dialog, arg2);
        else
          DlgDisableControl(dialog, arg2);
      }
      break;
    case 140: vStatusVarCheck(dialog, 140, 241, arg2); break;
    case 150: vSetEventInputMode(dialog, 140, 250, 254); break;
    case 161:
    case 162: vListBoxSetExtent(165, dialog); break;
    case 163:
      // The covariate routines move the terms themselves: the plain transfer is not wanted.
      if (arg2 == kEventTransferIn) vCoxAddCovariates(dialog, lists);
      if (arg2 == kEventTransferIn || arg2 == kEventTransferOut) stayOpen(dialog);
      // The removal works on the selection of list 165, so the host must not have moved those
      // items already.
      if (arg2 == kEventTransferOut) vCoxRemoveCovariates(dialog, lists);
      break;
    case 164: vCoxAddInteraction(dialog, lists); break;
    case 165:
      if (arg2 == kEventSelectionLost) vListBoxSetExtent(165, dialog);
      if (arg2 == kEventEmpty) {
        vCoxBlocksEmptyCheck(dialog, 165, 160, 500, 510);
        // When arg3 is nonzero it names a control that copies the enabled state of 510. That state
        // is read after the empty check, which is given 510 as an argument.
        if (arg3 != 0)
          if (ControlRecord* c = findControl(dialog, 510)) (c->current().enabled ? DlgEnableControl : DlgDisableControl)(dialog, arg3);
      }
      break;
    case 190: vCoxRelabelCovariates(dialog, 165, 340, DlgFindControl(dialog, 190), 160); break;
    case 23:  // Continue of the categorical sub-dialog: the covariates show their new marks
      vCoxRelabelCovariates(dialog, 165, 340, DlgFindControl(dialog, 190), 160);
      break;
    case 330:
      if (arg2 == kEventTransferIn) {
        transferThen(dialog, 330, arg2);
        vMarkSelectedItems(dialog, 340, 4523, true);
      }
      // Only dialog 76 has separate lines to give up. The routine may veto the event, in which
      // case the categorical covariates stay where they are.
      if (arg2 == kEventTransferOut && dialog == kCoxDialog) vCoxCatLeavesSepLines(dialog, 340, 459, 399);
      break;
    case 340:
      vCoxReferenceEnable(dialog, 350, 361, 365, 366);
      vCoxFilterLeft(dialog, 320, 340, 330);
      break;
    case 360: vCoxChangeContrast(dialog, 340, 350, 365, 366); break;
    case 370:
    case 380:
    case 390: {
      bool any = false;
      // A control that is missing counts as switched off. One of the three being on is enough to
      // leave the plot controls as they are.
      for (int32_t id : {370, 380, 390})
        if (ControlRecord* c = findControl(dialog, id)) any = any || c->current().state != 0;
      if (!any) {
        // The selections in both lists are cleared before the controls that act on them are
        // disabled, so no selection is left in a disabled list.
        DlgClearSelection(dialog, 399);
        DlgClearSelection(dialog, 459);
        for (int32_t id : {395, 399, 445, 459, 435, 440}) DlgDisableControl(dialog, id);
      }
      break;
    }
    case 399:
      vCoxValueInputMode(dialog, 399, 430);
      vCoxSepLinesCheck(dialog, 399, 450, 4549);
      break;
    case 440: vCoxChangeCovValue(dialog, 399, 410, 430); break;
    case 450:
      if (arg2 == kEventTransferIn) {
        transferThen(dialog, 450, arg2);
        vMarkSelectedItems(dialog, 459, 4522, false);
      }
      if (arg2 == kEventTransferOut) {
        // The move out must be complete before the next calls, which work on list 399, where the
        // items have arrived.
        transferThen(dialog, 450, arg2);
        vMarkSelectedItems(dialog, 399, 4522, false);
        vMarkSelectedItems(dialog, 399, 4525, true);
        DlgEnableControl(dialog, 450);
      }
      break;
    // Here arg2 is passed on as the id of the control that holds the expression.
    case 790: vCoxSubmitTimeCovariate(dialog, arg4, arg2); break;
    default: break;
  }
  return 0;
}

}  // namespace velkdlg
