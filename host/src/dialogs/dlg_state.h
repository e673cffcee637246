// The dialog manager's state, shared by its source files (not a public header).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/dlg/manager.h"

namespace host::dlg::detail {

struct ManagerState {
  std::map<int32_t, DialogRecord> prototypes;  // as made from the templates
  std::map<int32_t, DialogRecord> dialogs;     // the records in use
  std::map<std::string, FormACallback> formA;
  std::map<std::string, FormBCallback> formB;
  std::map<int32_t, std::vector<int32_t>> windows;  // on screen per dialog, front last
  std::vector<int32_t> shown;                       // dialogs on screen, the front one last
  std::map<std::pair<int32_t, int32_t>, int32_t> attached;  // DlgAttachList codes by (dialog, control)
  std::map<int32_t, DialogOutcome> outcomes;
  ModalRunner modal;
  int32_t holds = 0;
  int32_t depth = 0;
  std::vector<CallRecord> trace;
  std::map<int32_t, std::vector<ValueRecord>> kept;  // DlgDialogStateA copies, per dialog
};
ManagerState& state();

DialogRecord* dialog(int32_t number);
// Calls the dialog's callback for (control, event); nothing when it has none.
void invoke(DialogRecord& d, int32_t control, int32_t event);
// A toolkit notice: delivered like an explicit send unless events are held.
void notice(DialogRecord& d, int32_t control, int32_t event);
// Keeps a list's count word equal to its number of items.
void syncCount(ControlRecord& c);
// Releases every item list a control holds.
void releaseValues(ControlRecord& c);
// Releases the kept copy of a dialog's values, if any.
void releaseKept(int32_t dialog);
// Closes every window of the dialog, accepting or cancelling.
void closeDialog(DialogRecord& d, bool accept);
// After an edit changed: the composed texts that take it are made again and sent (event 12).
void recomposeFrom(DialogRecord& d, int32_t edit);
// The Add and Change buttons that take a text control are enabled while it holds a text
// (Change also needs a selection in its list), else disabled.
void offerAddChange(DialogRecord& d, int32_t textControl);
// OK and Paste of a dialog that names what its command requires: enabled exactly while the
// command is complete.
void followCompletion(DialogRecord& d);
// An accepted window marks the items of the lists it names (marksOnAccept).
void markOnAccept(DialogRecord& d, int32_t window);
// The standard action of a control after an event nobody vetoed.
void standardAction(DialogRecord& d, ControlRecord& c, int32_t event);

}  // namespace host::dlg::detail
