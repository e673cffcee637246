// The HILOGLINEAR procedure's entry and version record.
#include "host/errors.h"
#include "host/plugin.h"
#include "host/workarea.h"
#include "hiloglinear/command/hl_command.h"

VELK_VERSION_RECORD(HIL_VERSION);

VELK_EXPORT void IPFCTL(host::WorkArea& wa) {
  try {
    hiloglinear::HlRun(wa);
  } catch (const host::Interrupt&) {
  }
}
