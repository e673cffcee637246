// The LOGISTIC REGRESSION procedure's entry and version record.
#include "host/errors.h"
#include "host/plugin.h"
#include "host/workarea.h"

VELK_VERSION_RECORD(LGR_VERSION);

VELK_EXPORT void LRCTL(host::WorkArea& wa) {
  (void)wa;
  try {
    host::ERROR(963, 1, 3);
  } catch (const host::Interrupt&) {
  }
}
