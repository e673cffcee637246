// The exits through which the host's sort reads the work file's records and writes them back
// in order. The sort reads every record before it hands back the first sorted one, so the
// sorted records can overwrite records 1..ncases in turn.
#include "coxreg/cases/scratch_store.h"
#include "coxreg/command/cox_block.h"
#include "host/errors.h"

VELK_EXPORT int32_t CXEXSI(int32_t&, double* record, int32_t& cells) {
  bool interrupted = false;
  host::ATNCHK(interrupted);
  if (interrupted) return 14;
  cox::CoxBlock& b = cox::CXBLK;
  if (++b.recno > b.ncases || cells != b.recl) {
    b.recno = 0;
    return 1;
  }
  if (!cox::readScratchRecord(b.recno, record)) {
    b.recno = 0;
    return 1;  // reported; the build sees the error and stops
  }
  return 0;
}

VELK_EXPORT int32_t CXEXSO(int32_t&, double* record, int32_t& cells) {
  bool interrupted = false;
  host::ATNCHK(interrupted);
  if (interrupted) return 14;
  cox::CoxBlock& b = cox::CXBLK;
  if (cells != b.recl || !cox::writeScratchRecord(++b.recno, record)) return 14;
  return 0;
}
