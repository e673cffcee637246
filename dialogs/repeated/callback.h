// VREPEATEDMEASURESANOVA: the callback of the repeated-measures dialogs, Define Factors (30) and
// the main dialog (181) with its sub-dialogs.
#pragma once

#include <cstdint>

namespace velkdlg {

int32_t VREPEATEDMEASURESANOVA(int32_t dialog, int32_t control, int32_t event);

}  // namespace velkdlg
