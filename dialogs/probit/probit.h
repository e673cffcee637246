// PROBITANALYSIS: the probit analysis dialog. The host moves the variables between its lists;
// the callback keeps OK, Paste, Define Range and the options consistent with the lists, and
// opens the options sub-dialog with the engine link suspended.
#pragma once

#include <cstdint>

namespace velkdlg::probit {

inline constexpr int32_t kSource = 100;
// Arrows and the lists they fill: response frequency, total observed, factor, covariates.
inline constexpr int32_t kResponseArrow = 110, kTotalArrow = 120, kFactorArrow = 130, kCovariateArrow = 140;
inline constexpr int32_t kTotal = 150, kResponse = 160, kFactor = 170, kDefineRange = 180, kCovariates = 190;
inline constexpr int32_t kTransform = 200, kModelProbit = 210, kOptionsButton = 220;
// The options sub-dialog: four statistics, the natural response rate and the criteria fields.
inline constexpr int32_t kFrequencies = 230, kFiducial = 240, kPotency = 250, kParallelism = 260;
inline constexpr int32_t kRateNone = 270, kRateFromData = 271, kRateValue = 272, kRateField = 280;
inline constexpr int32_t kIterations = 290, kHeterogeneity = 295, kLevel = 320, kLevelLabel = 321;
inline constexpr int32_t kNoStatistics = 90;  // on when no statistic is asked for
// The range sub-dialog: its two edits, its Continue and the flag Continue enables.
inline constexpr int32_t kRangeLow = 330, kRangeHigh = 331, kRangeContinue = 20, kRangeAccepted = 70;
inline constexpr int32_t kOptionsContinue = 21;
inline constexpr int32_t kRangeWindow = 5430, kOptionsWindow = 5440;

// A factor whose range is defined, and every required list filled.
bool ProbitComplete(int32_t dialog);

}  // namespace velkdlg::probit

namespace velkdlg {
// Form B: dialog, control, event (-1 initialise).
int32_t PROBITANALYSIS(int32_t dialog, int32_t control, int32_t event);
}  // namespace velkdlg
