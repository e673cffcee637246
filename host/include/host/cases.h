// Case passes over the active file: the case buffer, passes that deliver cases split-group by
// split-group with weights applied, writing passes that store new variables, the time
// program, comparisons of 8-byte values and the split-group heading.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace host {

// Takes the case buffer (entries + CMNGLB.newvarmax slots) and sets CMNGLB.casepos.
void OBINIT(WorkArea& wa);
// Starts a pass over the whole active file (a pass still open is ended first).
void OBPINI(WorkArea& wa);
// Delivers the next case, or reports a group break (grpbreak) or the end (eofflag).
void OBSERV(WorkArea& wa);
// Ends the pass; a writing pass stores the last delivered case's new values first.
void OBPEND(WorkArea& wa);
// Runs the time program over the current case (T_ already stored); the constant is not read.
void OBEXEC(WorkArea& wa1, WorkArea& wa2, WorkArea& wa3, int32_t constant);
// Whether two 8-byte cells are equal byte for byte.
bool QOBEQL(const Cell8& a, const Cell8& b);
// QOBEQL of two numbers held as 8-byte cells.
bool QOBEQL(const double& a, const double& b);
// The two cells compared as 8 unsigned bytes: negative, 0 or positive.
int32_t IOBCCP(const Cell8& a, const Cell8& b);
// IOBCCP of two cells held as doubles.
int32_t IOBCCP(const double& a, const double& b);
// Prints the current split group's heading (nothing without split variables).
void DPHEAD(WorkArea& wa);

}  // namespace host
