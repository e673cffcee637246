// List-box and range-dialog routines several dialogs share.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace velkdlg {

// Horizontal extent of a list box: the first longest item of 8 or more characters, at a
// fixed character width; 0 when every item is shorter.
inline constexpr int32_t kCharacterWidth = 8;
void vListBoxSetExtent(int32_t list, int32_t dialog);
// Enables `target` while every listed control (0s skipped) holds a text, else disables it.
void EnableWhenAllFilled(int32_t dialog, int32_t target, std::initializer_list<int32_t> controls);
// Runs range sub-dialog `subDialog` for the selected items of a factor list: the range edits
// are filled, the accept flag is disabled, the sub-dialog runs modally and, when its Continue
// enabled the flag again, the range is applied. Returns the number of items changed, else 0.
int32_t DefineRangeRun(int32_t factorList, int32_t firstRange, int32_t acceptFlag, int32_t subDialog, int32_t dialog);
// The range sub-dialog's Continue: two whole numbers in the range edits `firstRange` and
// `firstRange` + 1, the high one not below the low one, enable the accept flag (true); else
// box 5109 (not whole numbers) or 5110 (inverted) is shown and the flag stays disabled.
bool RangeContinueCheck(int32_t dialog, int32_t firstRange, int32_t acceptFlag);
// Moves the item named by string resource `stringNumber` to the head of the list: "PRED_"
// goes second when another item is ahead of it. Box and list move alike.
void vListMoveToTop(int32_t dialog, int32_t list, int32_t stringNumber);

}  // namespace velkdlg
