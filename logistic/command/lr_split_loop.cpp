// The split loop: the second case pass, and per split group its preparation, estimation and
// release.
#include "host/blocks.h"
#include "host/cases.h"
#include "host/errors.h"
#include "host/files.h"
#include "logistic/cases/split_prepare.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_command.h"
#include "logistic/command/lr_data_pass.h"
#include "logistic/estimation/lr_models.h"

namespace lgr {

void LrSplitLoop(host::WorkArea& wa, int32_t& status) {
  status = 0;
  LRSPL.onscratch = LROPT.external;
  host::CMNGLB.passflag = true;
  host::OBPINI(wa);
  if (host::CMNGLB.errflag) {
    status = kLrPassFailed;
    return;
  }
  if (LRSPL.onscratch) {
    host::WOPEN2(host::CMNGLB.seqfcb);
    if (host::CMNGLB.errflag) {
      status = kLrScratchFailed;
      return;
    }
  }
  for (int32_t g = 1; g <= LRSPL.nsplits; ++g) {
    LRSPL.split = g;
    LRSPL.splitcases = wa.i32(host::Idx4{LRSPL.splitcounts + g - 1});
    LrPrepareSplit(g, wa, status);
    if (status < 0) status = 0;
    if (status == 0) LrEstimateSplit(wa, status);
    LrReleaseSplit(wa);
    if (host::CMNGLB.errflag) break;
    // A group that fails is reported at once, so that a later group's success cannot hide it;
    // the last group's status is reported again as the run's final status.
    if (g < LRSPL.nsplits) {
      const int32_t message = LrStatusMessage(status);
      if (message != 0) host::ERROR(message, 1, 2);
    }
  }
  if (!host::CMNGLB.errflag) host::OBPEND(wa);
  if (LRSPL.onscratch && !host::CMNGLB.errflag) host::WCLOS2(host::CMNGLB.seqfcb);
}

}  // namespace lgr
