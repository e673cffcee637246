// CBLOGLINEAR: keeps the loglinear dialogs' controls consistent (the number of cells, the model
// terms and contrast items in step with the factors, the factor ranges), checks a custom model
// at OK and fills the hidden design lists and the contrast syntax.
#pragma once

#include <cstdint>
#include <string>

namespace velkdlg {

inline constexpr int32_t kGeneralLoglinearDialog = 43;
inline constexpr int32_t kHierarchicalLoglinearDialog = 44;
inline constexpr int32_t kLogitLoglinearDialog = 100;

// The range of a factor item "name(lo hi)"; false for "?", a missing number or hi below lo.
bool LoglinParseRange(const std::string& text, int64_t& lo, int64_t& hi);
// The product of the defined factor ranges of `factors` ("%g"), written into `field`.
void vLoglinShowCellCount(int32_t dialog, int32_t factors, int32_t field);

int32_t CBLOGLINEAR(int32_t control, int32_t arg2, int32_t arg3, int32_t arg4, int32_t arg5, int32_t dialog,
                    int32_t window);

}  // namespace velkdlg
