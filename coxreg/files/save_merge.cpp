// The SAVE merge: the save scratch file sorted by case number, then one writing pass that puts
// each record's values into the new variables of its case.
#include "coxreg/files/save_merge.h"

#include <algorithm>
#include <cmath>

#include "coxreg/command/cox_block.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/lists.h"
#include "host/pool.h"
#include "host/sort.h"
#include "host/workarea.h"

namespace cox {
namespace {

inline constexpr int32_t kMsgNameTableNoRoom = 18903;
inline constexpr int32_t kMsgRecordNoRoom = 18904;
inline constexpr int32_t kMsgInterrupted = 961;
inline constexpr int32_t kMsgSortUnexpected = 5818;
inline constexpr int32_t kSortMessageBase = 5817;
// A failure the host has reported already (a scratch-file read or write, a refused entry).
inline constexpr int32_t kAlreadyReported = -1;

bool interruptPending() {
  bool pending = false;
  host::ATNCHK(pending);
  return pending;
}

// The sort's read exit: the next record of the save file; at its end the file is rewound so
// that the write exit's records replace its contents from the start.
int32_t CxSaveSortRead(int32_t& /*unused*/, double* record, int32_t& cells) {
  if (interruptPending()) return host::kSortInterrupted;
  bool end = false;
  host::FBREAD(host::CMNGLB.seqfcb, record, cells, 8, end);
  if (!end) return 0;
  host::FRWIND(host::CMNGLB.seqfcb);
  return 1;
}

// The sort's write exit: the records come back in case-number order.
int32_t CxSaveSortWrite(int32_t& /*unused*/, double* record, int32_t& cells) {
  if (interruptPending()) return host::kSortInterrupted;
  host::FBWRIT(host::CMNGLB.seqfcb, record, cells, 8, false);
  return 0;
}

// Reads the next save record; its case number, or 0 at the end of the file.
int32_t nextRecord(double* record, int32_t length, bool& atEnd) {
  host::FBREAD(host::CMNGLB.seqfcb, record, length, 8, atEnd);
  return atEnd ? 0 : static_cast<int32_t>(std::trunc(record[0]));
}

}  // namespace

void CxSortSaveFile(host::WorkArea& wa, int32_t expected, int32_t& status) {
  status = 0;
  const int32_t unit = host::CMNGLB.seqfcb;
  int32_t length = CXBLK.svnvar + 1;
  const int32_t keys[3] = {1, 1, 0};  // the case number, ascending, numeric
  host::FRWIND(unit);
  int32_t prepared = 0, bufferSize = 0;
  host::SRTFMC(length, 1, 1, keys, expected, prepared, bufferSize);
  int32_t buffer = 0, obtained = 0;
  host::GETMEM(buffer, 4, bufferSize, 8, obtained, wa);
  int32_t result = 0;
  const int32_t r = host::SRTFIL(wa, CxSaveSortRead, CxSaveSortWrite, length, keys, 1, 1, true,
                                 result, host::Idx4{buffer}, obtained);
  if (r == host::kSortInterrupted) {
    // The file is partly rewritten: the command must not go on, whether or not the
    // interrupt check unwinds.
    host::ATNJMP(wa);
    status = kMsgInterrupted;
  } else if (r >= 2 && r <= 13) {
    status = kSortMessageBase + r;
  } else if (r != 0) {
    status = kMsgSortUnexpected;
  }
  host::FREMEM(buffer, 4, 8, bufferSize, wa);
  host::FRWIND(unit);
  // A record that could not be read or written back was reported by the file service.
  if (status == 0 && host::CMNGLB.errflag) status = kAlreadyReported;
}

void cxnvaf(host::WorkArea& wa, int32_t first, double* record) {
  CoxBlock& b = CXBLK;
  const int32_t n = b.svnvar;
  host::FRWIND(host::CMNGLB.seqfcb);
  host::CMNGLB.passflag = false;
  host::CMNGLB.newvals = n;
  host::OBPINI(wa);
  int32_t caseNumber = 0;  // cases delivered so far, as the data pass numbered them
  bool atEnd = false;
  int32_t wanted = 0;
  if (!host::CMNGLB.errflag) {
    host::OBSERV(wa);
    wanted = nextRecord(record, n + 1, atEnd);
  }
  while (!host::CMNGLB.errflag && !host::CMNGLB.eofflag && !atEnd) {
    if (host::CMNGLB.grpbreak) {  // a group break delivers no case
      host::OBSERV(wa);
      continue;
    }
    ++caseNumber;
    // A record for a case already passed cannot be placed; skip it rather than stall.
    while (!atEnd && wanted < caseNumber) {
      host::ASSERT("rec(1) .gt. wfcase .or. qeof", "cxnvaf");
      wanted = nextRecord(record, n + 1, atEnd);
    }
    if (!atEnd && wanted == caseNumber) {
      double* slots = &wa.f64(host::Idx8{host::CMNGLB.casepos + first - 1});
      std::copy(record + 1, record + 1 + n, slots);
      wanted = nextRecord(record, n + 1, atEnd);
      if (!atEnd && wanted <= caseNumber) host::ASSERT("rec(1) .gt. wfcase .or. qeof", "cxnvaf");
    }
    host::OBSERV(wa);
  }
  // Cases after the last record are not delivered again: the host keeps them, with their new
  // variables missing.
  host::OBPEND(wa);
}

void CxAddSavedVariables(host::WorkArea& wa, int32_t* termTable) {
  CoxBlock& b = CXBLK;
  host::CMNDIC.dicsel = 0;
  const int32_t first = host::DICGNV() + 1;
  int32_t status = 0;
  const int32_t expected = host::ISUM(b.ngroup, &wa.i32(host::Idx4{b.grpcases}), 1);
  CxSortSaveFile(wa, expected, status);

  int32_t nameTable = 0;
  if (status == 0) {
    host::SPLGTB(wa, 9, nameTable, 4, 2 * (b.svnvar + 1), 4);
    if (nameTable == 0) status = kMsgNameTableNoRoom;
  }
  if (status == 0) cxnvnm(wa, wa.bytes(host::Idx4{nameTable}), status);
  if (status == 0) {
    cxnvdi(wa, wa.bytes(host::Idx4{nameTable}), termTable, status);
    host::SPLFRB(wa, 9, nameTable, 4);
  }
  int32_t record = 0;
  if (status == 0) {
    host::SPLGTB(wa, 9, record, 8, b.svnvar + 1, 8);
    if (record == 0) status = kMsgRecordNoRoom;
  }
  if (status > 0) host::ERROR(status, 2, 3);
  if (status == 0 && !host::CMNGLB.errflag) {
    cxnvaf(wa, first, &wa.f64(host::Idx8{record}));
    if (!host::CMNGLB.errflag) CxListNewVariables(wa, first);
  }
  host::SPLFRE(wa, 9);
}

}  // namespace cox
