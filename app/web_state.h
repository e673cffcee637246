// What the web page draws, read from the dialog manager: the variables, the menu of dialogs
// and every control of the windows on screen with its current value.
#pragma once

#include <cstdint>

#include "json_text.h"

namespace velk {

// The active file's variables as the dialogs list them.
void writeVariables(JsonOut& out);
// The dialogs the templates define: number, title and procedure ("" outside the system).
void writeDialogMenu(JsonOut& out);
// An open dialog: its windows (the front one last) and their controls.
void writeOpenDialog(JsonOut& out, int32_t dialog);

}  // namespace velk
