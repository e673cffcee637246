// The LOGLINEAR procedure's entry and version record.
#include "host/charts.h"
#include "host/errors.h"
#include "host/plugin.h"
#include "host/workarea.h"
#include "loglinear/command/ll_command.h"

// Hands the host's work area to LlRun; a host::Interrupt thrown there leads to XYENDF and then
// LlCleanUp.
VELK_VERSION_RECORD(LOG_VERSION);

VELK_EXPORT void LOGLIN(host::WorkArea& wa) {
  try {
    loglinear::LlRun(wa);
  } catch (const host::Interrupt&) {
    host::XYENDF(wa);
    loglinear::LlCleanUp(wa);
  }
}
