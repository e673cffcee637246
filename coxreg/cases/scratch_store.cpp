// The scratch-file case store: the work file, loading, the sort through the host, stratum
// ends, marking with removal, and centring, each a pass over the records in order.
#include "coxreg/cases/scratch_store.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "coxreg/cases/case_reader.h"
#include "coxreg/cases/design_columns.h"
#include "coxreg/cases/store_support.h"
#include "coxreg/command/cox_block.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "host/sets.h"
#include "host/sort.h"

namespace cox {
namespace {

// Keeps a split group's cases as records of a work file and works on them in passes, holding one
// or two records at a time outside the sort. CxBuildScratchStore runs the steps, and their order
// matters: load, sort, find the stratum ends, mark and remove, then centre, since the later steps
// compare neighbouring records and count on sorted ones. The steps share CXBLK and one record
// buffer, and recno is the counter by which the sort's exits find their place. File failures show
// in the host's errflag, while other errors travel back as message codes that the build reports at
// its end.
constexpr int32_t kStoreLevel = 8;
constexpr int32_t kBuildLevel = 4;
constexpr int32_t kMsgWorkFileRecord = 757;  // host: a work-file record cannot be read/written
constexpr int32_t kMsgSortUnexpected = 5818;

// Offsets count from 1 after the design values: with ncovar 3, kRecTime is record[3] and
// kRecWeight is record[7].
double& cellOf(double* record, int32_t ncovar, int32_t offset) { return record[ncovar + offset - 1]; }

}  // namespace

bool readScratchRecord(int32_t record, double* buffer) {
  bool qerr = false;
  host::FDREAD(host::CMNGLB.iodawk, buffer, CXBLK.recl, 8, record, qerr);
  if (qerr && !host::CMNGLB.errflag) host::ERROR(kMsgWorkFileRecord, 2, 3);
  return !qerr;
}

bool writeScratchRecord(int32_t record, const double* buffer) {
  host::FDUPDT(host::CMNGLB.iodawk, buffer, CXBLK.recl, 8, record);
  // Judged by the error flag and not by the call, so it also gives false when an earlier failure
  // has set the flag.
  return !host::CMNGLB.errflag;
}

bool cxopnf(int32_t ncovar, int32_t ncases) {
  CoxBlock& b = CXBLK;
  const int32_t unit = host::CMNGLB.iodawk;
  if (unit <= 0) host::ASSERT("iodawk .gt. 0", "cxopnf");
  if (ncovar < 0) host::ASSERT("ncovar .ge. 0", "cxopnf");
  if (ncases <= 0) host::ASSERT("ncases .gt. 0", "cxopnf");
  int32_t status = 0;
  host::FINFO2(unit, "        ");
  if (host::CMNIO.ciomod < 0) host::ASSERT("ciomod .ge. 0", "cxopnf");
  if (host::CMNIO.ciomod == 0) {
    b.frecs = 0;
    host::CMNIO.ciomod = 4;
    // recl counts 8-byte cells, while the host is given the length in bytes.
    host::CMNIO.ciorecl = b.recl * 8;
    host::FOPEN2(unit, 2, status);
    if (status == 0) {
      int32_t r1 = 0, r2 = 0;
      host::FDLOAD(unit, r1, 5, 4, r2);
      b.frecs = 1;
      host::FINFO2(unit, "        ");
      host::CMNIO.ciomod = 5;
      host::FOPEN2(unit, 2, status);
    }
    if (status != 0) host::FIOER1(unit, status, -4);
  }
  // frecs outlives the group, so the file grows only when a group needs more than it has. From 1
  // record, a group of 100 adds 99, a following one of 80 adds none, and one of 150 adds 50.
  if (status == 0 && ncases > b.frecs) {
    host::FDXTND(unit, b.frecs, ncases - b.frecs);
    b.frecs = ncases;
  }
  b.recno = 0;
  return status == 0 && !host::CMNGLB.errflag;
}

// readGroupCases drives the loop and calls the second function with each case to store; that
// function builds the record in recbuf and writes it as record k.
int32_t cxledf(host::WorkArea& wa, int32_t designTable, DropCounts& counts, double* recbuf) {
  CoxBlock& b = CXBLK;
  const EventStatus status(wa);
  int32_t* table = &wa.i32(host::Idx4{designTable});
  const int32_t nc = b.ncovar;
  ReadingRules rules{b.nmiss, false, false, b.ncases};
  CaseReading r;
  readGroupCases(
      wa, rules, r, [](const double*) { return true; },
      [&](int32_t k, double* values) {
        const auto* cells = reinterpret_cast<const host::Cell8*>(values);
        cellOf(recbuf, nc, kRecSequence) = b.ncasrd;
        cellOf(recbuf, nc, kRecWeight) = host::CMNGLB.casewt;
        cellOf(recbuf, nc, kRecStatus) = status.classOf(values);
        // Copied as raw bytes because the stratum value may be a string rather than a number.
        if (b.stratvar != 0)
          std::memcpy(&cellOf(recbuf, nc, kRecStratum), &cells[b.stratvar - 1], 8);
        else
          cellOf(recbuf, nc, kRecStratum) = 1.0;
        cellOf(recbuf, nc, kRecTime) = values[b.timevar - 1];
        if (nc > 0) {
          // The lookup has to come first: it leaves each categorical variable's current coding row
          // in its table entry for the design values to use. If a category is not found, the
          // design values become system-missing and the error code keeps the build from sorting.
          if (lookUpCategories(wa, values, "cxledf"))
            CxInteractionValues(wa, table, recbuf);
          else {
            r.error = kMsgCountMismatch;
            host::LRINIV(recbuf, nc, host::CMNGLB.sysmis);
          }
        }
        b.recno = k;
        // A failed write sets errflag, which the build checks as soon as the load returns.
        writeScratchRecord(b.recno, recbuf);
      });
  counts.missing = r.counts.missing;
  counts.nonPositive = r.counts.nonPositive;
  return r.error;
}

// Sorts by stratum, then time from latest to earliest, then status, then sequence number, which
// settles ties in reading order. The first four cells of keys are 1-based cell numbers: with nc =
// 3 they are 5, 4, 6 and 7.
int32_t CxSortScratchFile(host::WorkArea& wa) {
  CoxBlock& b = CXBLK;
  const int32_t nc = b.ncovar;
  const int32_t stratumWidth = strataAreStrings() ? host::CMNDIC.width : 0;
  const int32_t keys[12] = {nc + kRecStratum, nc + kRecTime, nc + kRecStatus, nc + kRecSequence,
                            1, -1, 1, 1,
                            stratumWidth, 0, 0, 0};
  // The input exit adds 1 before it reads, so 0 makes it start at record 1. It sets the counter
  // back to 0 at the end of the records, and the output exit then starts at record 1 too.
  b.recno = 0;
  int32_t result = 0, bufferSize = 0;
  host::SRTFMC(b.recl, host::CMNSYS.sortopt, 4, keys, b.ncases, result, bufferSize);
  int32_t buffer = 0, obtained = 0;
  host::GETMEM(buffer, 4, bufferSize, 8, obtained, wa);
  const int32_t r = host::SRTFIL(wa, CXEXSI, CXEXSO, b.recl, keys, 4, host::CMNSYS.sortopt,
                                 true, result, host::Idx4{buffer}, obtained);
  host::FREMEM(buffer, 4, 8, obtained, wa);
  b.recno = 0;
  // The input exit also signals the end of the records when a read fails, so the sort can end
  // normally with too few of them; errflag tells the two apart.
  if (r == 0) return host::CMNGLB.errflag ? kMsgSortUnexpected : 0;
  // An interrupt abandons the command here; a sort that stopped for any other reason leaves
  // the file unusable.
  if (r == host::kSortInterrupted) host::ATNJMP(wa);
  if (host::CMNGLB.errflag) return 0;  // already reported (a work-file failure)
  // Maps the sort's codes 2 to 13 onto messages 5819 to 5830.
  if (r >= 2 && r <= 13) return 5817 + r;
  return kMsgSortUnexpected;
}

// Counts changes between neighbours, so the records must already be sorted; a stratum in two
// separate runs would count twice.
int32_t cxnvlf(int32_t ncases, int32_t ncovar, int32_t recl, double* recbuf) {
  (void)recl;
  if (ncases <= 0) return 0;
  if (!readScratchRecord(1, recbuf)) return 0;
  host::Cell8 previous;
  std::memcpy(&previous, &cellOf(recbuf, ncovar, kRecStratum), 8);
  int32_t count = 1;
  for (int32_t r = 2; r <= ncases; ++r) {
    if (!readScratchRecord(r, recbuf)) return count;
    host::Cell8 current;
    std::memcpy(&current, &cellOf(recbuf, ncovar, kRecStratum), 8);
    if (host::IOBCCP(previous, current) != 0) ++count;
    previous = current;
  }
  return count;
}

void cxfrsf(int32_t ncovar, int32_t ncases, int32_t recl, int32_t nstrat, int32_t* strlast,
            host::Cell8* strval, double* recbuf) {
  (void)recl;
  if (ncases <= 0 || !readScratchRecord(1, recbuf)) return;
  host::Cell8 previous;
  std::memcpy(&previous, &cellOf(recbuf, ncovar, kRecStratum), 8);
  int32_t i = 0;
  for (int32_t r = 2; r <= ncases; ++r) {
    if (!readScratchRecord(r, recbuf)) return;
    host::Cell8 current;
    std::memcpy(&current, &cellOf(recbuf, ncovar, kRecStratum), 8);
    // A stratum's end is known only when the next one begins. With strata of 3 and 2 records,
    // record 4 sets the first end to 3 and the code after the loop sets the second to 5. The bound
    // on i protects the arrays, which hold nstrat entries.
    if (host::IOBCCP(previous, current) != 0 && i < nstrat) {
      strlast[i] = r - 1;
      strval[i] = previous;
      ++i;
    }
    previous = current;
  }
  if (i < nstrat) {
    strlast[i] = ncases;
    strval[i] = previous;
  }
  if (i + 1 != nstrat) host::ASSERT("ist .eq. nstrat", "cxfrsf");
}

// Works in two passes: the first marks events and collects the positions to drop, the second
// closes the gaps. On return strlast and strval describe the strata kept, numbered as after the
// removal.
void cxidrf(int32_t ncovar, int32_t recl, int32_t removalSet, int32_t& nstrat,
            int32_t* strlast, host::Cell8* strval, int32_t& ntime2, int32_t& ntime,
            double* recbuf) {
  ntime = 0;
  ntime2 = 0;
  if (nstrat <= 0) return;
  EventTimeMarking marking(removalSet, strlast, strval);
  // Saved now because endStratum overwrites strlast with the new ends. It writes at or before the
  // entry of the current stratum, so the ends still to be read stay intact.
  const int32_t oldLast = strlast[nstrat - 1];
  std::vector<double> next(static_cast<size_t>(recl));  // one record of look-ahead
  double* current = recbuf;
  if (!readScratchRecord(1, current)) return;
  int32_t r = 1;
  for (int32_t s = 1; s <= nstrat; ++s) {
    const int32_t end = strlast[s - 1];
    for (; r <= end; ++r) {
      const bool more = r < oldLast;
      if (more && !readScratchRecord(r + 1, next.data())) return;
      if (static_cast<int32_t>(cellOf(current, ncovar, kRecStatus)) == 1) {
        // An event closes its time when it is the last record of the stratum or the next record
        // has another time. The events of a time must therefore stand after its other records. At
        // the very last record next is out of date, but r == end is true there and next is not
        // looked at.
        const bool closes =
            r == end || cellOf(next.data(), ncovar, kRecTime) != cellOf(current, ncovar, kRecTime);
        if (marking.event(r, closes) == 2) {
          // Status 2 marks the last event of a time; the other tied events keep 1 and need no
          // rewriting.
          cellOf(current, ncovar, kRecStatus) = 2.0;
          if (!writeScratchRecord(r, current)) return;
        }
      }
      if (more) std::copy(next.begin(), next.end(), current);
    }
    marking.endStratum(s, end);
  }
  nstrat = marking.keptStrata();
  ntime = marking.ntime;
  ntime2 = marking.ntime2;
  if (host::XSTEMT(removalSet)) return;
  int32_t j = 0;
  for (int32_t p = 1; p <= oldLast; ++p) {
    if (host::XSTHAS(removalSet, p)) continue;
    // Since j never exceeds p, a record moves only to a place already read. With record 3 of 5
    // removed, 4 goes to 3 and 5 to 4, while 1 and 2 are not rewritten.
    if (++j == p) continue;
    if (!readScratchRecord(p, recbuf) || !writeScratchRecord(j, recbuf)) return;
  }
}

// Needs two passes, because the means are complete only after the last record. xmean holds the
// running sums until finish() divides them.
void cxcenf(int32_t ncovar, int32_t ncases, int32_t recl, double* xmean, double* recbuf) {
  (void)recl;
  WeightedMeans means(xmean, ncovar);
  for (int32_t r = 1; r <= ncases; ++r) {
    if (!readScratchRecord(r, recbuf)) return;
    means.add(recbuf, cellOf(recbuf, ncovar, kRecWeight));
  }
  means.finish();
  for (int32_t r = 1; r <= ncases; ++r) {
    if (!readScratchRecord(r, recbuf)) return;
    for (int32_t j = 0; j < ncovar; ++j) recbuf[j] -= xmean[j];
    if (!writeScratchRecord(r, recbuf)) return;
  }
}

void CxBuildScratchStore(host::WorkArea& wa, int32_t designTable, DropCounts& counts) {
  CoxBlock& b = CXBLK;
  const int32_t n = b.ncases;
  double* recbuf = &wa.f64(host::Idx8{b.recbuf});
  int32_t error = 0;
  counts.earlyCensored = 0;
  if (n > 0 && !cxopnf(b.ncovar, n)) return;  // the open failure is reported
  error = cxledf(wa, designTable, counts, recbuf);
  if (host::CMNGLB.errflag) return;  // the work file failed
  const bool loaded = error == 0 && b.ncases > 0;
  if (loaded) error = CxSortScratchFile(wa);
  if (host::CMNGLB.errflag) return;
  if (loaded && error == 0) {
    b.nstrat = b.stratvar != 0 ? cxnvlf(b.ncases, b.ncovar, b.recl, recbuf) : 1;
    b.strval = takeArray(wa, kStoreLevel, b.nstrat, 8);
    b.strlast = takeArray(wa, kStoreLevel, b.nstrat, 4);
    // Sized by the case count from before the load, and at least 1, so that it covers each record
    // position.
    const int32_t removal = host::XSTNEW(wa, kBuildLevel, std::max(n, 1));
    if (b.strval == 0 || b.strlast == 0 || removal == 0) error = kMsgStrataNoRoom;
    if (error == 0) {
      int32_t* strlast = &wa.i32(host::Idx4{b.strlast});
      host::Cell8* strval = &wa.cell(host::Idx8{b.strval});
      if (b.nstrat > 0) {
        if (b.stratvar != 0)
          cxfrsf(b.ncovar, b.ncases, b.recl, b.nstrat, strlast, strval, recbuf);
        else
          strlast[0] = b.ncases;
        host::XSTCLR(removal, std::max(n, 1));
        cxidrf(b.ncovar, b.recl, removal, b.nstrat, strlast, strval, b.ntime2, b.ntime, recbuf);
      }
      if (b.nstrat > 0) {
        // The last end now counts the kept cases, so this must be taken before ncases changes: 100
        // cases with a last end of 93 give 7 dropped.
        counts.earlyCensored = b.ncases - strlast[b.nstrat - 1];
        b.ncases = strlast[b.nstrat - 1];
      } else {
        // No stratum is left when none of them has an event, and then every case counts as
        // dropped.
        counts.earlyCensored = b.ncases;
        b.ncases = 0;
      }
      if (b.ncovar > 0 && b.ncases > 0)
        cxcenf(b.ncovar, b.ncases, b.recl, &wa.f64(host::Idx8{b.xmean}), recbuf);
    }
  }
  // The memory store leaves zero means for a group without cases; so does this one.
  if (b.ncovar > 0 && b.ncases == 0) host::LRZERO(&wa.f64(host::Idx8{b.xmean}), b.ncovar);
  // Frees the build-level arrays such as the removal set; the stratum arrays were taken at
  // kStoreLevel and stay.
  host::SPLFRE(wa, kBuildLevel);
  if (host::CMNGLB.errflag) return;
  if (error == 0) {
    // Widened to 64 bits so that c * (c + 1) / 2 cannot overflow before takeArray checks it. The
    // triangle for 3 covariates has 6 cells.
    const int64_t c = b.ncovar;
    b.fsumv1 = takeArray(wa, kStoreLevel, c, 8);
    b.fsumtr = takeArray(wa, kStoreLevel, c * (c + 1) / 2, 8);
    b.fsumv2 = takeArray(wa, kStoreLevel, c, 8);
    if (b.fsumv1 == 0 || b.fsumtr == 0 || b.fsumv2 == 0) error = kMsgSumsNoRoom;
  }
  if (error != 0) host::ERROR(error, 2, 3);
}

}  // namespace cox
