// The covariate terms of the Cox and logistic regression dialogs: variables and interactions
// moved into the current block's covariates list and back, with every variable's use count and
// the categorical and plot lists kept in step.
#pragma once

#include <cstdint>

namespace velkdlg {

// The lists a covariate term is counted into; values and separate are 0 where there are no plots.
struct CovariateLists {
  int32_t source, covariates, left, right, values, separate;
};
inline constexpr CovariateLists kCoxCovariates{100, 165, 320, 340, 399, 459};
inline constexpr CovariateLists kLogisticCovariates{100, 135, 210, 230, 0, 0};

inline constexpr int32_t kMaxInteractionVariables = 100;

void vCoxAddCovariates(int32_t dialog, const CovariateLists& lists);
void vCoxRemoveCovariates(int32_t dialog, const CovariateLists& lists);
void vCoxAddInteraction(int32_t dialog, const CovariateLists& lists);

}  // namespace velkdlg
