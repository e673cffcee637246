// Enabling a control or a set of controls in one call (no event is generated).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "host/dialog.h"

namespace velkdlg {

inline void EnableControls(int32_t dialog, std::initializer_list<int32_t> ids) {
  for (int32_t id : ids) host::dlg::DlgEnableControl(dialog, id);
}
inline void DisableControls(int32_t dialog, std::initializer_list<int32_t> ids) {
  for (int32_t id : ids) host::dlg::DlgDisableControl(dialog, id);
}
// Enabled when `on`, else disabled.
inline void SetControlEnabled(int32_t dialog, int32_t id, bool on) {
  (on ? host::dlg::DlgEnableControl : host::dlg::DlgDisableControl)(dialog, id);
}

}  // namespace velkdlg
