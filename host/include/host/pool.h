// The pool: blocks of the work area taken at pool levels 1..11 or at the host-memory level,
// addressed by 1-based indexes in units of 4 or 8 bytes, and the workspace announcements of the
// loglinear procedures.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "host/workarea.h"

namespace host {

// Starts the pool of one command; debug builds check that levels 1..11 hold nothing.
void SPLINI(WorkArea& wa);
// Releases every block of levels 1..11.
void SPLFRA(WorkArea& wa);
// A zeroed block of count elements of size (4 or 8) bytes at level 1..11; index in units of
// unit (4 or 8) bytes, 0 when refused.
void SPLGTB(WorkArea& wa, int32_t level, int32_t& index, int32_t unit, int32_t count,
            int32_t size);
// Releases one block of the level named by its index in units of unit bytes; 0 is ignored.
void SPLFRB(WorkArea& wa, int32_t level, int32_t index, int32_t unit);
// Releases every block of one pool level.
void SPLFRE(WorkArea& wa, int32_t level);

// A zeroed host-memory block, all or nothing: obtained is count or 0, index 0 when refused.
void GETMEM(int32_t& index, int32_t unit, int32_t count, int32_t size, int32_t& obtained,
            WorkArea& wa);
// Releases a host-memory block (a GETMEM, QNOMEM or PRUVL block, or a reading-position
// vector) named by its index; 0 and indexes of no such block are ignored.
void FREMEM(int32_t index, int32_t unit, int32_t size, int32_t count, WorkArea& wa);
// As GETMEM; true when refused.
bool QNOMEM(WorkArea& wa, int32_t& index, int32_t unit, int32_t size, int32_t count);

// The bytes an array of count elements of size bytes takes: rounded up to a multiple of 8,
// saturated at 2^31 - 1 so that a sum of them makes the caller's probe fail.
int32_t MEMALU(int32_t count, int32_t size);
// Records the workspace a command announces; prints a note of it when "show workspace" is on.
void MEMPSB(std::span<char> line, std::string_view name, int32_t nameLength, int32_t total);
// The total of the last MEMPSB (0 before any).
int32_t announcedWorkspace();
// Workspace display: nothing to do in this system.
void SHOMEM(WorkArea& wa);
// Statistics start-up: nothing to do in this system.
void STATOP(WorkArea& wa, std::string_view text1, std::string_view text2, int32_t n1,
            int32_t n2);

// Records misuse of a pool, set or list service as internal note 952 (debug builds only).
void noteMisuse(const char* service, std::string_view what);

}  // namespace host
