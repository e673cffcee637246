// The callback of the two Cox regression dialogs (76, and 22 with a time-dependent covariate).
#pragma once

#include <cstdint>
#include <string>

namespace velkdlg {

int32_t CBCOX(int32_t control, int32_t arg2, int32_t arg3, int32_t arg4, int32_t arg5, int32_t dialog, int32_t window);

void vStatusVarCheck(int32_t dialog, int32_t list, int32_t button, int32_t event);
void vSetEventInputMode(int32_t dialog, int32_t list, int32_t first, int32_t second);
void vCoxCheckTimeNames(int32_t dialog, int32_t name1, int32_t name2);
void CoxTimeCovUsedCheck(int32_t dialog, int32_t source, int32_t nameControl);
// The program that computes the time-dependent covariate, as submitted.
std::string CoxTimeProgram(const std::string& expression);
void vCoxSubmitTimeCovariate(int32_t dialog, int32_t arg4, int32_t expressionControl);

}  // namespace velkdlg
