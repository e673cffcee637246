// The design rows of the estimation: by default from the case side's design-row reader.
#include "logistic/estimation/row_source.h"


namespace lgr {

namespace {

// Adapts the case side's functions to the row source interface. It has no fields, so the position
// within a pass is kept behind those functions.
class DesignRowReader final : public LrRowSource {
 public:
  void rewind(host::WorkArea& wa, int32_t mode, int32_t model, int32_t cases) override {
    LrRewindDesignRows(mode, model, cases, wa);
  }
  bool next(host::WorkArea& wa, double* row, int32_t ncol, LrRowCase& c,
            int32_t& status) override {
    bool eof = false;
    LrNextDesignRow(c.y, row, ncol, c.weight, c.selected, c.sign, c.valuemissing, c.depmissing,
                    eof, wa, status);
    // A positive status ends the pass just as the end of the rows does; the caller tells them
    // apart by status.
    return !eof && status <= 0;
  }
  bool gather(host::WorkArea& wa, int32_t model, int32_t ncol, const std::vector<int32_t>& columns,
              LrDenseRows& out) override {
    return LrGatherNumericRows(model, ncol, columns, out, wa);
  }
};

DesignRowReader reader;
// Not owned: an installed source must outlive its use, or be replaced first.
LrRowSource* installed = nullptr;

}  // namespace

LrRowSource& LrRows() { return installed ? *installed : reader; }
void LrInstallRowSource(LrRowSource* source) { installed = source; }

}  // namespace lgr
