// The dialog library's version stamp; its callbacks arrive with the dialogs.
#include "dialogs/anova/anova.h"
#include "dialogs/cox/cbcox.h"
#include "dialogs/km_logistic/callbacks.h"
#include "dialogs/loglinear/cbloglinear.h"
#include "dialogs/nlr/nlr.h"
#include "dialogs/probit/probit.h"
#include "dialogs/repeated/callback.h"
#include "host/plugin.h"

// Exposes the dialog callbacks as exported global functions, each handing its arguments unchanged
// and in order to the velkdlg function of the same name and returning its result. Two signatures
// occur: seven integers with the control first and the dialog sixth, or three with the dialog
// first. No state is kept here.
VELK_VERSION_RECORD(DLG_VERSION);

VELK_EXPORT int32_t CBCOX(int32_t control, int32_t arg2, int32_t arg3, int32_t arg4, int32_t arg5, int32_t dialog,
                          int32_t window) {
  // The velkdlg qualifier is essential: a bare CBCOX here would find this very function and
  // recurse without end.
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
  // Unlike CBKMEI, CBLREG and CBNLRE, this callback reads window to choose its handler, so it must
  // arrive intact.
  return velkdlg::CBLOGLINEAR(control, arg2, arg3, arg4, arg5, dialog, window);
}

// Dialog precedes control here; as both are int32_t, a swapped pair would compile without
// complaint.
VELK_EXPORT int32_t PROBITANALYSIS(int32_t dialog, int32_t control, int32_t event) {
  return velkdlg::PROBITANALYSIS(dialog, control, event);
}

VELK_EXPORT int32_t GENFACTANOVA(int32_t dialog, int32_t control, int32_t event) {
  return velkdlg::GENFACTANOVA(dialog, control, event);
}

VELK_EXPORT int32_t MULTIVARANOVA(int32_t dialog, int32_t control, int32_t event) {
  return velkdlg::MULTIVARANOVA(dialog, control, event);
}

VELK_EXPORT int32_t CBNLRE(int32_t control, int32_t arg2, int32_t arg3, int32_t arg4, int32_t arg5, int32_t dialog,
                           int32_t window) {
  return velkdlg::CBNLRE(control, arg2, arg3, arg4, arg5, dialog, window);
}

VELK_EXPORT int32_t VREPEATEDMEASURESANOVA(int32_t dialog, int32_t control, int32_t event) {
  return velkdlg::VREPEATEDMEASURESANOVA(dialog, control, event);
}
