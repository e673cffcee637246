// One LOGISTIC REGRESSION command from the pool's start to its release, and the translation of
// the run's final status into a message.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace lgr {

// The phases of the command in order, with the release steps every path ends with.
void LrRunCommand(host::WorkArea& wa);
// Reports the final status: 18700 (EXTERNAL) or 18701 for code 1 at severity -4; 18698 + code
// for codes 4 to 20 at severity 3; nothing for 0, 2, 3 and codes outside 1..20.
void LrReportFinalStatus(int32_t code);
// The message of a status (0 for none), as LrReportFinalStatus reports it.
int32_t LrStatusMessage(int32_t code);

}  // namespace lgr
