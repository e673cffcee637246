// Transfers between a dialog's source list and its target lists, driven by a table of the
// arrows: the moves the host makes for its standard transfer handling, done by a callback that
// needs to act before and after them.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace velkdlg {

// An arrow, the list it fills and a control that follows that list (0 for none): enabled
// while the list holds items.
struct TransferEntry {
  int32_t arrow, target, extra;
};

// The move a control event asks for: an arrow moves its source's selection in (event 2) or its
// target's selection out (event 3); a double click (9) on a target list moves its selection
// out. Null for any other event; `in` tells the direction.
const TransferEntry* TransferOf(std::initializer_list<TransferEntry> table, int32_t control, int32_t event, bool& in);
// Makes the move, sets every extra control by its list and vetoes the host's own transfer of
// the event. Returns true when the target's item count changed.
bool DlgTransferByTable(int32_t dialog, std::initializer_list<TransferEntry> table, int32_t control, int32_t event);

}  // namespace velkdlg
