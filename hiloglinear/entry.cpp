// The HILOGLINEAR procedure's entry and version record.
#include "host/errors.h"
#include "host/plugin.h"
#include "host/workarea.h"

VELK_VERSION_RECORD(HIL_VERSION);

VELK_EXPORT void IPFCTL(host::WorkArea& wa) {
  (void)wa;
  try {
    host::ERROR(963, 1, 3);
  } catch (const host::Interrupt&) {
  }
}
