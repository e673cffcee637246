// Files a command writes: the sequential scratch file, the direct-access work file of cases,
// and output system files named by a file specification (FILREF).
//
// Units are 32-bit numbers. CMNGLB.seqfcb and CMNGLB.iodawk name the scratch and work files of
// the current command; FILREF hands out output units. Everything a command leaves open is
// released when the command ends: scratch and work files are deleted, output units not yet
// closed are abandoned (their temporary file deleted, the target untouched).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/workarea.h"

namespace host {

// ---- File handles: names that stand for paths in file specifications ----

// Defines (or redefines) a handle; names are case-insensitive.
void defineFileHandle(std::string_view name, const std::string& path);
// The path of a handle; false when the handle is not defined.
bool lookupFileHandle(std::string_view name, std::string& path);

// ---- Sequential scratch file ----

// Creates the unit's scratch file empty (any earlier content is gone), positioned at its start.
void WOPEN2(int32_t unit);
// Appends count values of size bytes at the current position; on an output unit, slots of cases.
void FBWRIT(int32_t unit, const void* values, int32_t count, int32_t size, bool flag);
// Back to the start of the scratch file, for reading or rewriting.
void FRWIND(int32_t unit);
// Reads the next count*size bytes; when fewer remain: end := true, values unchanged, and 755
// unless the file stood exactly at its end.
void FBREAD(int32_t unit, void* values, int32_t count, int32_t size, bool flag, bool& end);
// FBREAD as some callers write it, without the flag.
void FBREAD(int32_t unit, void* values, int32_t count, int32_t size, bool& end);
// Closes and deletes the scratch file.
void WCLOS2(int32_t unit);

// ---- Direct-access work file (fixed-length records numbered from 1) ----

// Puts the unit's file name in CMNIO.iofname; for a work file also CMNIO.ciomod (0 not open)
// and CMNIO.ciorecl.
void FINFO2(int32_t unit, std::string_view text8);
// Opens as CMNIO.ciomod says: 4 creates a work file of ciorecl-byte records, 5 opens it for
// update, 2 opens an output unit. Status 0 or a message number (752, 753, 756).
void FOPEN2(int32_t unit, int32_t mode, int32_t& status);
// Writes one zeroed record into an empty work file, so that it holds record 1; results 0.
void FDLOAD(int32_t unit, int32_t& result1, int32_t five, int32_t four, int32_t& result2);
// Appends `added` zeroed records (`records` is the caller's count, not read).
void FDXTND(int32_t unit, int32_t records, int32_t added);
// Reads record `record` into buffer (cells of size bytes); qerr := true when it cannot.
void FDREAD(int32_t unit, void* buffer, int32_t cells, int32_t size, int32_t record, bool& qerr);
// Writes record `record`; one beyond the file, on a unit not open or failing is message 757.
void FDUPDT(int32_t unit, const void* buffer, int32_t cells, int32_t size, int32_t record);
// Reports an open failure of the unit: ERROR(status, 2, 3) when status is not 0.
void FIOER1(int32_t unit, int32_t status, int32_t severity);
// Closes a work or scratch file (deleting it; a work file's cached records are written back
// first, a failure being 757) or commits an output unit; harmless on 0, on a unit never opened
// and on one already closed.
void FICLOS(int32_t unit);

// ---- Output system files ----

// Reads the current token as a file specification (a quoted path or a file handle name) and
// reads past it; reference := a new output unit. Status 0, 751 or 758.
void FILREF(WorkArea& wa, int32_t& stream, int32_t& reference, int32_t c2, int32_t c0,
            int32_t c9, int32_t& status);
// Marks an output unit as the procedure's; status 0.
void FCLCHN(int32_t unit, int32_t& status);
// Writes the selected dictionary as the output file's dictionary, labelled CMAFIL.fillabel and
// weighted by CMNGLB.wgtvar; the unit keeps its own copy.
void SVDIC(int32_t unit, bool flag1, bool flag2, bool flag3);
// Discards what this command wrote to the unit; a file that existed before is never deleted.
void FDELET(int32_t unit);

}  // namespace host
