// What the web page draws, read from the dialog manager: the variables, the menu of dialogs
// and every control of the windows on screen with its current value.
#pragma once

#include <cstdint>

#include "host/dlg/json.h"

namespace velk {

// The active file's variables as the dialogs list them.
host::dlg::Json variablesJson();
// The dialogs the templates define: number, title, whether velk runs their procedure and, for a
// dialog reached only through another, the one it is reached through ("through").
host::dlg::Json dialogMenuJson();
// The dialog another hands over to, which is reached only through that one: its number, 0
// for a dialog that opens by itself.
int32_t reachedThrough(int32_t dialog);
// An open dialog: its windows (the front one last) and their controls.
host::dlg::Json openDialogJson(int32_t dialog);
// The dialogs on screen behind the front one, the lowest first, each as openDialogJson gives it.
host::dlg::Json dialogsBehindJson();

}  // namespace velk
