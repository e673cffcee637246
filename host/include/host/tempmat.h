// Temporary matrices: tables of rows (a key of 8-byte cells followed by data doubles) kept in
// the work area for one command, found by key, read through sorted reference vectors.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace host {

// Opens the temporary-matrix facility for the command (matrices work without it too).
void TMOPEN(WorkArea& wa);
// Frees every matrix, its rows and its reference vectors.
void TMCLOS(WorkArea& wa);
// A new empty matrix with rows of keyWidth key cells then dataWidth data doubles; 0 when refused.
int32_t TMNEWT(WorkArea& wa, WorkArea& wa2, int32_t keyWidth, int32_t dataWidth);
// Finds the row with this key (keyWidth cells from `key` on) or adds it with zeroed data;
// `isNew` tells which. Returns the Idx8 of the row's first data cell; 0 when refused.
Idx8 TMGETV(WorkArea& wa, WorkArea& wa2, int32_t matrix, const double& key, bool& isNew);
// Looks a key up without adding: the Idx8 of the row's first data cell, 0 when absent.
Idx8 TMCGET(WorkArea& wa, WorkArea& wa2, int32_t matrix, const double& key);
// The number of rows of a matrix.
int32_t TMSIZE(WorkArea& wa, int32_t matrix);
// Empties a matrix; indexes of its former rows become invalid.
void TMSTRP(WorkArea& wa, WorkArea& wa2, int32_t matrix);
// Frees a matrix, its rows and whichever of its reference vectors are still live.
void TMFREE(WorkArea& wa, WorkArea& wa2, int32_t matrix);
// A reading position: a new host-level vector of one Idx8 per row (creation order), each
// pointing at the row's first key cell; a one-slot vector for an empty matrix; 0 when refused.
Idx4 TMPOIN(WorkArea& wa, int32_t matrix);
// Reorders a reference vector (not the rows) ascending and stably by the given 1-based key
// columns over key and data cells; type 3 compares doubles, type 1 the 8 bytes unsigned.
// Returns 0 when sorted, 2 for unusable arguments, 3 when there is no room to sort.
int32_t TMSORT(WorkArea& wa, WorkArea& wa2, int32_t matrix, Idx4 vector, const int32_t* columns,
               const int32_t* types, int32_t keyCount);
// Ends a reading position; the vector stays valid until FREMEM, TMFREE or the command's end.
void TMDSCP(WorkArea& wa, int32_t matrix, Idx4 vector);

}  // namespace host
