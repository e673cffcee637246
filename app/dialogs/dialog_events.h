// The user's actions on a dialog's controls, as the toolkit would report them to the dialog
// manager: shared by the headless driver and the web front end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/dlg/records.h"

namespace velk {

const char* controlKindName(host::dlg::ControlKind kind);

// Registers the dialog library's callback that a dialog's template names (before the dialog
// opens: a form B callback is called as it opens).
void registerLibraryCallback(const host::dlg::DialogRecord& dialog);

// Each returns "" when the action was done, else why it was refused; a refused action
// changes nothing. `what` names the action in the reason.
std::string findUsableControl(int32_t dialog, int32_t id, host::dlg::ControlRecord*& control, const std::string& what);
// Selects exactly these items of a list (none: clears its selection).
std::string selectListItems(int32_t dialog, int32_t list, const std::vector<std::string>& items);
// Presses a control: check boxes toggle, options select, arrows transfer, buttons act.
std::string pressControl(int32_t dialog, int32_t id);
std::string typeControlText(int32_t dialog, int32_t id, const std::string& text);
std::string chooseListItem(int32_t dialog, int32_t listButton, const std::string& item);

}  // namespace velk
