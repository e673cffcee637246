// The split loop, until the per-group preparation is linked in: the run stops with an
// internal message rather than reporting a success it did not have.
#include "host/errors.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_data_pass.h"

namespace lgr {

void LrSplitLoop(host::WorkArea& wa, int32_t& status) {
  (void)wa;
  host::ERROR(951, 1, 3);
  status = kLrPassFailed;
}

}  // namespace lgr
