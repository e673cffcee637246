// Table-driven transfers between a source list and its target lists.
#include "dialogs/common/transfer.h"

#include "host/dialog.h"

namespace velkdlg {
using namespace host::dlg;

namespace {

// A control that is not found, or one without an item list, counts as 0, so callers can compare
// counts without testing for null first.
int32_t countOf(int32_t dialog, int32_t list) {
  const ControlRecord* c = findControl(dialog, list);
  return c && c->current().items ? c->current().items->count() : 0;
}

}  // namespace

// The result points into the caller's table, so it must not be used after that table is gone. When
// it is null, `in` keeps the value the caller gave it.
const TransferEntry* TransferOf(std::initializer_list<TransferEntry> table, int32_t control, int32_t event, bool& in) {
  for (const TransferEntry& t : table) {
    if (control == t.arrow && (event == kEventTransferIn || event == kEventTransferOut)) {
      in = event == kEventTransferIn;
      return &t;
    }
    if (control == t.target && event == kEventDoubleClick) {
      in = false;
      return &t;
    }
  }
  return nullptr;
}

bool DlgTransferByTable(int32_t dialog, std::initializer_list<TransferEntry> table, int32_t control, int32_t event) {
  bool in = false;
  const TransferEntry* t = TransferOf(table, control, event, in);
  bool changed = false;
  if (t) {
    // The count is taken before and after the move because the transfer call reports nothing used
    // here. With 3 items before and 3 after, nothing moved and the result is false.
    int32_t before = countOf(dialog, t->target);
    DlgHandleTransfer(dialog, t->arrow, in ? kEventTransferIn : kEventTransferOut);
    changed = countOf(dialog, t->target) != before;
    // The callback made the move; the host must not make it a second time.
    if (DialogRecord* d = DlgDialogTable(dialog)) d->stayOpen = 1;
  }
  // This runs for each event, also one that asks for no move, so the extra controls follow their
  // lists even when something else changed them.
  for (const TransferEntry& e : table)
    if (e.extra != 0) (countOf(dialog, e.target) > 0 ? DlgEnableControl : DlgDisableControl)(dialog, e.extra);
  return changed;
}

}  // namespace velkdlg
