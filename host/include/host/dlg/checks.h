// Text helpers and field checks of the dialog manager: names in texts, quoting, and the
// checks that veto an event through the dialog's stay-open flag after their own message.
#pragma once

#include <cstdint>
#include <string_view>

namespace host::dlg {

// Non-zero when `text` uses `name` as a whole name (any case); quoted texts and numbers are
// not names, and a name ends before a final period.
int32_t DlgTextUsesName(std::string_view text, std::string_view name);
// The text between apostrophes with each apostrophe doubled. Returns the length the quoted
// text needs with its terminating zero; writes it into `out` when `out` is not null.
int32_t DlgQuoteString(std::string_view text, char* out);
// A whole number written in a text (blanks around it, an optional sign), held to the 32-bit
// range; 0 when the text is no whole number.
int32_t DlgTextToLong(std::string_view text);
// A name of 1 to 8 characters: a letter (or @ # $) first, then letters, digits, _ . @ # $;
// not a reserved word and not ending in a period. Invalid: message 4660, stay-open 1.
void DlgCheckNameField(int32_t dialog, int32_t edit);
// A whole number from 1 to 99. Invalid: message 4661, stay-open 1.
void DlgCheckNumberField(int32_t dialog, int32_t edit);
// Before a dialog submits an expression: the expression control must hold a complete
// expression (balanced parentheses, closed quotes, no dangling operator) and `required`,
// when it names an edit or list, must hold something; the expression is refused as typing
// refuses it (a line end, a period that would end the command). 0 after message 4662, 4663
// or 4664.
int32_t DlgConfirmDialog(int32_t dialog, int32_t required, int32_t expressionControl);

}  // namespace host::dlg
