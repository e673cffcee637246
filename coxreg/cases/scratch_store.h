// The scratch-file case store: a split group's cases as fixed-length records of a
// direct-access work file (design values, time, stratum, status, sequence number, weight and,
// with SAVE, two cells for the saved statistics), sorted by the host's sort through the
// exported exits CXEXSI and CXEXSO, then marked and centred record by record. It gives the
// same cases, order, codes and centred values as the memory store.
#pragma once

#include <cstdint>

#include "coxreg/cases/data_pass.h"
#include "host/plugin.h"
#include "host/workarea.h"

namespace cox {

// Cells of a scratch record after the ncovar design values (1-based offsets from ncovar).
inline constexpr int32_t kRecTime = 1, kRecStratum = 2, kRecStatus = 3, kRecSequence = 4,
                         kRecWeight = 5;

// Loads, sorts, marks and centres the current group's cases in the work file; reports its own
// failures (an unusable work file or sort stops the command).
void CxBuildScratchStore(host::WorkArea& wa, int32_t designTable, DropCounts& counts);

// Opens the work file when it is not open yet and extends it to ncases records; false when
// it cannot be opened (reported).
bool cxopnf(int32_t ncovar, int32_t ncases);
// Writes the group's cases as records 1..; returns the reading's message code (0 none).
int32_t cxledf(host::WorkArea& wa, int32_t designTable, DropCounts& counts, double* recbuf);
// Sorts records 1..ncases into store order through the host's sort; returns a message code.
int32_t CxSortScratchFile(host::WorkArea& wa);
// The number of strata among records 1..ncases.
int32_t cxnvlf(int32_t ncases, int32_t ncovar, int32_t recl, double* recbuf);
// Stratum ends and values of the sorted records.
void cxfrsf(int32_t ncovar, int32_t ncases, int32_t recl, int32_t nstrat, int32_t* strlast,
            host::Cell8* strval, double* recbuf);
// The memory store's marking and removal, record by record with one record of look-ahead.
void cxidrf(int32_t ncovar, int32_t recl, int32_t removalSet, int32_t& nstrat,
            int32_t* strlast, host::Cell8* strval, int32_t& ntime2, int32_t& ntime,
            double* recbuf);
// Centres the design values of records 1..ncases at their weighted means.
void cxcenf(int32_t ncovar, int32_t ncases, int32_t recl, double* xmean, double* recbuf);

// Reads or writes record `record` of the work file with recl cells. A failure is reported
// once per command as an error and gives false.
bool readScratchRecord(int32_t record, double* buffer);
bool writeScratchRecord(int32_t record, const double* buffer);

}  // namespace cox

// The sort's exits: the input exit hands record recno + 1 to the sort (1 at the end of the
// group's records, 14 when interrupted); the output exit writes the sorted records back from
// record 1 (14 when interrupted).
VELK_EXPORT int32_t CXEXSI(int32_t& unused, double* record, int32_t& cells);
VELK_EXPORT int32_t CXEXSO(int32_t& unused, double* record, int32_t& cells);
