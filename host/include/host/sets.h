// Integer sets over 1..n in the work area. A set's handle is the Idx4 of its cell 1, which holds
// the capacity n; member v is bit (v - 1) mod 32 of cell 2 + (v - 1) div 32. Callers read these
// cells directly. The services that change a set change their second argument.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace host {

// A new empty set over 1..n at pool level 1..11; 0 when refused.
int32_t XSTNEW(WorkArea& wa, int32_t level, int32_t n);
// Adds k to the set (flag true) or removes it.
void XSTSET(int32_t set, int32_t k, bool flag);
// Empties the set and makes n its capacity (at most the n it was made with).
void XSTCLR(int32_t set, int32_t n);
// Whether the set has no member.
bool XSTEMT(int32_t set);
// b := a, members and capacity.
void XSTCPY(int32_t a, int32_t b);
// b := a union b.
void XSTUNI(int32_t a, int32_t b);
// b := a intersection b.
void XSTINT(int32_t a, int32_t b);
// b := the members in exactly one of a and b.
void XSTDFF(int32_t a, int32_t b);
// Whether every member of a is in b.
bool XSTISS(int32_t a, int32_t b);
// Whether a and b have the same members.
bool XSTEQL(int32_t a, int32_t b);
// The number of members.
int32_t XSTSIZ(int32_t set);
// The capacity.
int32_t XSTLEN(int32_t set);
// The members in increasing order into vector(1..XSTSIZ(set)).
void XST2VL(int32_t set, int32_t* vector);
// Adds list(1..n) to the set.
void XSTSV2(int32_t set, const int32_t* list, int32_t n);
// Releases the set's block.
void XSTDSP(int32_t set);
// Whether v is a member (false outside 1..capacity).
bool XSTHAS(int32_t set, int32_t v);

}  // namespace host
