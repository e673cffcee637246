// The callbacks of the Kaplan-Meier dialog and the logistic regression dialog.
#pragma once

#include <cstdint>

namespace velkdlg {

int32_t CBKMEI(int32_t control, int32_t arg2, int32_t arg3, int32_t arg4, int32_t arg5, int32_t dialog, int32_t window);
int32_t CBLREG(int32_t control, int32_t arg2, int32_t arg3, int32_t arg4, int32_t arg5, int32_t dialog, int32_t window);

}  // namespace velkdlg
