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
// numbers-only field holds one number; a value or number field holds, outside quotes, no '/'
// (a subcommand) and only parentheses it closes itself (never one that closes what the
// command opened). An expression's '/' and parentheses are its own: the dialog checks it as an
// expression before it composes. A text field is quoted by the composer instead, and a field
// in input mode kInputQuoted by the callback that reads it.
std::string fieldTextFault(const ControlRecord& field, std::string_view text);
// The first edit field of the dialog, in any of its windows, whose text cannot stand in a
// command, named with the reason; empty when none. OK and Paste refuse such a dialog.
std::string dialogFieldsFault(const DialogRecord& dialog);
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
