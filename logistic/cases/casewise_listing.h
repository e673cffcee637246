// The casewise listing: its columns within the page width, the warning when they do not all
// fit, the two heading lines of a split group, one row per listed case (with the strip of
// marks that forms the casewise plot), the legend and the table naming the DfBeta columns.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace lgr {

// The listing never has more columns than its width and decimals tables hold.
inline constexpr int32_t kMaxListedColumns = 20;

// nstat listed statistics and ndfbeta DfBeta columns, total of both, ndfbreq DfBeta columns
// requested; all 0 without CASEWISE or on a page narrower than one column.
void LrCasewiseColumns(int32_t& nstat, int32_t& ndfbeta, int32_t& total, int32_t& ndfbreq,
                       host::WorkArea& wa);
// The warning when fewer columns are listed than requested.
void LrWarnNarrowPage(int32_t total, int32_t ndfbreq);
// The two heading lines of a group's listing.
void LrPrintCasewiseHeader(bool withId, int32_t nstat, int32_t ndfbeta);

// What a listed row shows of its case.
struct LrListedCase {
  char id[8];              // the identifier, right-justified or as edited
  int32_t code = 1;        // +1 selected, -1 unselected
  double y = 0.0;          // 0, 1 or sysmis
  const double* statistics = nullptr;  // the nine statistics
  const double* dfbeta = nullptr;      // per model parameter, nullptr when none
  char symbols[2] = {'0', '1'};        // the group symbols
};
void LrListCase(const LrListedCase& c, int32_t model, int32_t nstat, int32_t total,
                host::WorkArea& wa);

void LrPrintCasewiseLegend(double outlier);
// Whether parameter `position` of entry (0 = the constant) is missing from the current
// group's final model.
bool LrParameterInGroup(int32_t entry, int32_t position, host::WorkArea& wa);
void LrPrintDfbetaTable(int32_t ndfbeta, host::WorkArea& wa);

}  // namespace lgr
