// What the web page draws, read from the dialog manager: the variables, the menu of dialogs
// and every control of the windows on screen with its current value.
#pragma once

#include <cstdint>

#include "host/dlg/json.h"

namespace velk {

// The active file's variables as the dialogs list them.
host::dlg::Json variablesJson();
// The dialogs the templates define: number, title and whether velk runs their procedure.
host::dlg::Json dialogMenuJson();
// An open dialog: its windows (the front one last) and their controls.
host::dlg::Json openDialogJson(int32_t dialog);

}  // namespace velk
