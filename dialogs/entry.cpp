// The dialog library's version stamp; its callbacks arrive with the dialogs.
#include "dialogs/cox/cbcox.h"
#include "host/plugin.h"

VELK_VERSION_RECORD(DLG_VERSION);

VELK_EXPORT int32_t CBCOX(int32_t control, int32_t arg2, int32_t arg3, int32_t arg4, int32_t arg5, int32_t dialog,
                          int32_t window) {
  return velkdlg::CBCOX(control, arg2, arg3, arg4, arg5, dialog, window);
}
