// The options sub-dialog of the main repeated-measures dialog: between-subjects factor names
// chosen into a second list, and a switch with its edit.
#include "dialogs/common/listbox.h"
#include "dialogs/repeated/repeated.h"

namespace velkdlg::repeated {
using namespace host::dlg;

namespace {

// Moves names in or out with events held, then updates the extent of the chosen list. Both the
// arrow and a double click in either list come through here.
void arrow(int32_t event, int32_t dialog) {
  DlgHoldEvents(1);
  if (event == kEventTransferIn) vNameListAdd(kOptionNames, kOptionChosen, dialog);
  if (event == kEventTransferOut) vNameListRemove(kOptionChosen, dialog);
  vListBoxSetExtent(kOptionChosen, dialog);
  DlgHoldEvents(0);
  StayOpen(dialog);  // the names moved here; the host moves nothing more
}

}  // namespace

// Keeps the two name lists mutually exclusive: a selection in one clears the other and turns the
// arrow to match.
void vRepmOptionsEvent(int32_t control, int32_t event, int32_t dialog) {
  if ((control >> 16) != 0) return;
  switch (control) {
    case kOptionNames:
      if (event == kEventSelection) {
        DlgClearSelection(dialog, kOptionChosen);
        DlgArrowForward(dialog, kOptionArrow);
      } else if (event == kEventSelectionLost || event == kEventEmpty) {
        DlgDisableControl(dialog, kOptionArrow);
      } else if (event == kEventDoubleClick) {
        arrow(kEventTransferIn, dialog);
      }
      return;
    case kOptionArrow: return arrow(event, dialog);
    case kOptionChosen:
      if (event == kEventSelection || event == 7) {
        DlgClearSelection(dialog, kOptionNames);
        // Event 7 shares this branch and may come without a selection, so the arrow is turned back
        // only when something is selected.
        if (HasSelection(dialog, kOptionChosen)) DlgArrowBack(dialog, kOptionArrow);
      } else if (event == kEventSelectionLost || event == kEventEmpty) {
        DlgDisableControl(dialog, kOptionArrow);
      } else if (event == kEventDoubleClick) {
        arrow(kEventTransferOut, dialog);
      }
      return;
    // While the switch is on, Continue depends on edit 780 holding a text. Switching it off
    // disables the edit and frees Continue, whatever the edit still contains.
    case 770:
      if (event == kEventOn) {
        DlgEnableControl(dialog, 780);
        (hasText(dialog, 780) ? DlgEnableControl : DlgDisableControl)(dialog, kOptionsContinue);
        DlgSetFocus(dialog, 780);
      } else if (event == kEventOff) {
        DlgDisableControl(dialog, 780);
        DlgEnableControl(dialog, kOptionsContinue);
      }
      return;
    // Any event of the edit repeats the test, so Continue follows the text as it is emptied or
    // filled.
    case 780: (hasText(dialog, 780) ? DlgEnableControl : DlgDisableControl)(dialog, kOptionsContinue); return;
    default: return;
  }
}

}  // namespace velkdlg::repeated
