// Model terms of the regression commands as blocks in the work area, kept on host lists.
//
// A term block is n + 1 ints at pool level 1: n, then the dictionary indexes of the term's
// variables in the order written (A BY B and B BY A are different terms). A block record is
// three ints: the number of term blocks on its list, the list's handle (0 = none yet) and a
// method code. Every routine reports exhausted memory through `error` (0 ok, 1 failed) and
// leaves the message to its caller.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace velkreg {

// A zeroed block of `count` ints at `level`, appended to `list` (made at the same level when
// 0). index := the block's Idx4. Steps done before a failure are not undone.
void NewListedBlock(host::WorkArea& wa, int32_t level, int32_t count, int32_t& list,
                    int32_t& index, int32_t& error);
// The Idx4 of the first term block on `list` equal to values[0..n-1]; 0 when n <= 0, when the
// list is 0 or when none matches.
int32_t FindTermBlock(host::WorkArea& wa, const int32_t* values, int32_t n, int32_t list);
// Adds the term to `list` (made at level 1 when 0) unless an equal block is already there;
// found := that block's index, 0 when the term was added.
void AddTermBlockIfNew(host::WorkArea& wa, int32_t n, const int32_t* values, int32_t& list,
                       int32_t& error, int32_t& found);
// Appends the term to the list of the block record at Idx4 `record` (made when 0) and counts
// it on the record, without looking for an equal block.
void AppendTermBlock(host::WorkArea& wa, int32_t n, const int32_t* values, int32_t record,
                     int32_t& error);
// Gives the target record a new list holding copies of the source record's term blocks, in
// order; the target's count grows by the number copied.
void CopyTermBlockList(host::WorkArea& wa, int32_t source, int32_t target, int32_t& error);

}  // namespace velkreg
