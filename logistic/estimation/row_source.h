// Where the estimation reads the design rows of the current split group: the design-row
// reader of the case side, or a source a test installs to feed rows directly.
#pragma once

#include <cstdint>
#include <vector>

#include "logistic/cases/design_rows.h"

#include "host/workarea.h"

namespace lgr {

// One delivered case besides its row.
struct LrRowCase {
  double y = 0;        // dependent coded 0/1 (system-missing when unusable)
  double weight = 0;   // case weight
  bool selected = false;      // code +1
  int32_t sign = 1;           // +1 selected, -1 unselected by SELECT
  bool valuemissing = false;  // a value of an analysis variable is missing
  bool depmissing = false;    // the dependent value is missing
};

class LrRowSource {
 public:
  virtual ~LrRowSource() = default;
  // Starts a pass: mode 1 model and candidate terms, 2 model terms only; cases 1 every case,
  // 2 the selected usable ones (code +1).
  virtual void rewind(host::WorkArea& wa, int32_t mode, int32_t model, int32_t cases) = 0;
  // The next case into row(1..ncol); false at the end of the pass or on failure (status 3).
  virtual bool next(host::WorkArea& wa, double* row, int32_t ncol, LrRowCase& c,
                    int32_t& status) = 0;
  // A whole pass over every case of `model` at once, the row places `columns` of each case
  // without a missing mark, where the source can deliver them faster than row by row; false
  // (nothing read) where it cannot.
  virtual bool gather(host::WorkArea& wa, int32_t model, int32_t ncol,
                      const std::vector<int32_t>& columns, LrDenseRows& out) {
    (void)wa, (void)model, (void)ncol, (void)columns, (void)out;
    return false;
  }
};

// The installed source, else the case side's design-row reader.
LrRowSource& LrRows();
// Installs a source (nullptr restores the design-row reader).
void LrInstallRowSource(LrRowSource* source);

}  // namespace lgr
