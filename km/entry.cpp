// The KM procedure's exported entry and version record.
#include "host/errors.h"
#include "host/plugin.h"
#include "host/workarea.h"
#include "km.h"

VELK_VERSION_RECORD(KM_VERSION);

VELK_EXPORT void KMCNTL(host::WorkArea& wa) {
  try {
    km::KmRun(wa);
  } catch (const host::Interrupt&) {
    // The host releases what the command still holds.
  }
}
