// The command composer: a dialog's command from its template and its controls' current
// values (the template language is described in docs/dialogs/templates.md).
#pragma once

#include <string>
#include <string_view>

#include "host/dlg/records.h"

namespace host::dlg {

// false with the reason when the template refers to a control the dialog lacks or is
// unbalanced.
bool composeCommand(const DialogRecord& dialog, std::string& command, std::string& problem);
// One line of the template language over the dialog's controls, without the terminator.
bool composeText(const DialogRecord& dialog, std::string_view pattern, std::string& text, std::string& problem);

}  // namespace host::dlg
