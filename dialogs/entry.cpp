// The dialog library's version stamp; its callbacks arrive with the dialogs.
#include "dialogs/cox/cbcox.h"
#include "dialogs/km_logistic/callbacks.h"
#include "dialogs/loglinear/cbloglinear.h"
#include "host/plugin.h"

VELK_VERSION_RECORD(DLG_VERSION);

VELK_EXPORT int32_t CBCOX(int32_t control, int32_t arg2, int32_t arg3, int32_t arg4, int32_t arg5, int32_t dialog,
                          int32_t window) {
  return velkdlg::CBCOX(control, arg2, arg3, arg4, arg5, dialog, window);
}

VELK_EXPORT int32_t CBKMEI(int32_t control, int32_t arg2, int32_t arg3, int32_t arg4, int32_t arg5, int32_t dialog,
                           int32_t window) {
  return velkdlg::CBKMEI(control, arg2, arg3, arg4, arg5, dialog, window);
}

VELK_EXPORT int32_t CBLREG(int32_t control, int32_t arg2, int32_t arg3, int32_t arg4, int32_t arg5, int32_t dialog,
                           int32_t window) {
  return velkdlg::CBLREG(control, arg2, arg3, arg4, arg5, dialog, window);
}

VELK_EXPORT int32_t CBLOGLINEAR(int32_t control, int32_t arg2, int32_t arg3, int32_t arg4, int32_t arg5, int32_t dialog,
                                int32_t window) {
  return velkdlg::CBLOGLINEAR(control, arg2, arg3, arg4, arg5, dialog, window);
}
