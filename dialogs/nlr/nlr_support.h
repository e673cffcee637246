// Small pieces the nonlinear regression routines share: control lookup with the 1068 report,
// the first selected item of a list and the stay-open veto.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include "dialogs/common/records.h"
#include "host/dialog.h"

namespace velkdlg::nlr {

// True when every control (0s skipped) is found; a missing one is reported with 1068.
inline bool Have(int32_t dialog, std::initializer_list<int32_t> ids) {
  for (int32_t id : ids)
    if (id != 0 && ControlIndex(dialog, id) < 0) return false;
  return true;
}

inline host::dlg::ControlRecord& Control(int32_t dialog, int32_t id) { return *host::dlg::findControl(dialog, id); }
inline host::dlg::ValueRecord& Current(int32_t dialog, int32_t id) { return Control(dialog, id).current(); }

// Position of the first selected item of an on-screen list, none when it has no selection.
inline std::optional<int32_t> FirstSelected(int32_t dialog, int32_t list) {
  const host::dlg::ControlRecord* c = host::dlg::findControl(dialog, list);
  if (!c || !c->onScreen) return std::nullopt;
  for (size_t i = 0; i < c->box.selected.size(); ++i)
    if (c->box.selected[i]) return static_cast<int32_t>(i);
  return std::nullopt;
}

inline std::optional<std::string> FirstSelectedText(int32_t dialog, int32_t list) {
  std::optional<int32_t> at = FirstSelected(dialog, list);
  if (!at) return std::nullopt;
  return host::dlg::findControl(dialog, list)->box.texts[static_cast<size_t>(*at)];
}

inline void StayOpen(int32_t dialog) {
  if (host::dlg::DialogRecord* d = host::dlg::DlgDialogTable(dialog)) d->stayOpen = 1;
}
inline bool StaysOpen(int32_t dialog) {
  const host::dlg::DialogRecord* d = host::dlg::DlgDialogTable(dialog);
  return d && d->stayOpen != 0;
}

}  // namespace velkdlg::nlr
