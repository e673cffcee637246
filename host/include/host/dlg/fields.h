// What an edit field may hold, given that a command takes its text: a field holds one value,
// so one dialog composes exactly the commands its Paste shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/dlg/records.h"

namespace host::dlg {

// Why `text` cannot stand in a command as the value of `field`; empty when it can. No field
// holds a line end or another control character (a line end would start a new command line).
// A value, number or expression field also holds no quoted text left open and no period
// outside quotes that is followed by a blank or ends the text (it could end the command); a
// numbers-only field holds one number. A text field is quoted by the composer instead.
std::string fieldTextFault(const ControlRecord& field, std::string_view text);
// The first rule alone, for any text a command takes from a control: empty when it holds no
// line end or other control character.
std::string lineEndFault(std::string_view text);
// The text a command takes from an edit: a text field between apostrophes (each apostrophe
// doubled), an empty one as nothing; any other field as it stands.
std::string fieldCommandText(const ControlRecord& field);
// The user's text for an edit: taken and its event raised when it can stand in a command;
// otherwise message 4664 says why, the field keeps its text and the result is false.
bool DlgTypeText(int32_t dialog, int32_t edit, std::string_view text);

}  // namespace host::dlg
