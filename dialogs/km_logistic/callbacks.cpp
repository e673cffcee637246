// Kaplan-Meier reuses the Cox dialog's status-variable routines; logistic regression reuses the
// covariate blocks, interactions and categorical covariates, without plot lists.
#include "dialogs/km_logistic/callbacks.h"

#include "dialogs/categorical/catcov.h"
#include "dialogs/common/listbox.h"
#include "dialogs/common/records.h"
#include "dialogs/cox/cbcox.h"
#include "dialogs/cox/covariates.h"

namespace velkdlg {
using namespace host::dlg;

namespace {

void setEnabled(int32_t dialog, int32_t id, bool on) { (on ? DlgEnableControl : DlgDisableControl)(dialog, id); }

// Some output is asked for: a test (only while the comparison button is available), a table,
// a plot or a saved variable.
bool kmAnyOutput(int32_t dialog) {
  const ControlRecord* compare = findControl(dialog, 220);
  if (compare && compare->current().enabled)
    for (int32_t id : {340, 350, 360})
      if (DlgIsChecked(dialog, id)) return true;
  for (int32_t id : {390, 400, 410, 420, 430, 440, 450, 460, 470, 480})
    if (DlgIsChecked(dialog, id)) return true;
  return false;
}

}  // namespace

int32_t CBKMEI(int32_t control, int32_t arg2, int32_t arg3, int32_t, int32_t, int32_t dialog, int32_t) {
  switch (control) {
    case 1:
      if (arg3 != 0 && ControlIndex(dialog, arg3) >= 0) setEnabled(dialog, arg3, kmAnyOutput(dialog));
      break;
    case 140: vStatusVarCheck(dialog, 140, 251, arg2); break;
    case 150: vSetEventInputMode(dialog, 140, 260, 264); break;
    default: break;
  }
  return 0;
}

int32_t CBLREG(int32_t control, int32_t arg2, int32_t arg3, int32_t, int32_t, int32_t dialog, int32_t) {
  const CovariateLists& lists = kLogisticCovariates;
  switch (control) {
    case 1:
    case 6: vBuildContrastFragments(dialog, 230, 72); break;
    case 100:
      if (ControlIndex(dialog, 100) >= 0 && ControlIndex(dialog, arg2) >= 0)
        setEnabled(dialog, arg2, static_cast<int16_t>(WinListCountSel(findControl(dialog, 100)->box)) > static_cast<int16_t>(arg3));
      break;
    case 131:
    case 132:
    case 135: vListBoxSetExtent(135, dialog); break;
    case 133:
      // The covariate routines move the terms themselves: the plain transfer is not wanted.
      if (arg2 == kEventTransferIn) vCoxAddCovariates(dialog, lists);
      if (arg2 == kEventTransferOut) vCoxRemoveCovariates(dialog, lists);
      if (arg2 == kEventTransferIn || arg2 == kEventTransferOut) DlgDialogTable(dialog)->stayOpen = 1;
      break;
    case 134: vCoxAddInteraction(dialog, lists); break;
    case 150:
    case 21:  // Continue of the categorical sub-dialog: the covariates show their new marks
      vCoxRelabelCovariates(dialog, 135, 230, DlgFindControl(dialog, 150), 130);
      break;
    case 220:
      if (arg2 == kEventTransferIn) {
        // The arrow's own transfer first, so that the moved items are the ones marked.
        DlgHandleTransfer(dialog, 220, arg2);
        DlgDialogTable(dialog)->stayOpen = 1;
        vMarkSelectedItems(dialog, 230, 4523, true);
      }
      break;
    case 230:
      vCoxReferenceEnable(dialog, 240, 235, 255, 256);
      vCoxFilterLeft(dialog, 210, 230, 220);
      break;
    case 250: vCoxChangeContrast(dialog, 230, 240, 255, 256); break;
    default: break;
  }
  return 0;
}

}  // namespace velkdlg
