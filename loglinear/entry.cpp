// The LOGLINEAR procedure's entry and version record.
#include "host/errors.h"
#include "host/plugin.h"
#include "host/workarea.h"

VELK_VERSION_RECORD(LOG_VERSION);

VELK_EXPORT void LOGLIN(host::WorkArea& wa) {
  (void)wa;
  try {
    host::ERROR(963, 1, 3);
  } catch (const host::Interrupt&) {
  }
}
