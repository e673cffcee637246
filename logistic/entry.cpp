// The LOGISTIC REGRESSION procedure's entry and version record.
#include "host/errors.h"
#include "host/plugin.h"
#include "host/workarea.h"
#include "logistic/command/lr_command.h"

VELK_VERSION_RECORD(LGR_VERSION);

VELK_EXPORT void LRCTL(host::WorkArea& wa) {
  try {
    lgr::LrRunCommand(wa);
  } catch (const host::Interrupt&) {
    // The host releases what the command still holds.
  }
}
