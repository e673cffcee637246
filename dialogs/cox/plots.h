// The Cox plots sub-dialog: the covariate values list (each variable at its mean or at a typed
// value), the separate-lines list and the hidden covariate patterns.
#pragma once

#include <cstdint>

namespace velkdlg {

void vCoxCovValueAdd(int32_t dialog, int32_t source, int32_t values, int32_t separate, int32_t position);
// Counts a variable out of the values list or else the separate-lines list: 1 when it was found.
int16_t CoxCovValueCountDown(int32_t dialog, int32_t values, int32_t separate, int32_t variable);
void vCoxInsertCatInCovvalLB(int32_t dialog, int32_t values, int32_t right, int32_t markResource);
void vCoxSepLinesCheck(int32_t dialog, int32_t values, int32_t arrow, int32_t markResource);
void vCoxValueInputMode(int32_t dialog, int32_t values, int32_t field);
void vCoxChangeCovValue(int32_t dialog, int32_t values, int32_t meanOption, int32_t field);
void vCoxCatLeavesSepLines(int32_t dialog, int32_t right, int32_t separate, int32_t values);
void vCoxBuildPatterns(int32_t dialog, int32_t values, int32_t hidden);

}  // namespace velkdlg
