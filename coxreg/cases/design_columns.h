// Design columns: the layout of every term's coefficients, and the walk that forms a case's
// design values from it (products of the members' values for interactions).
#pragma once

#include <cstdint>

namespace host {
class WorkArea;
}

namespace cox {

// Cells of one member record in a design-column entry (after the entry's member count).
inline constexpr int32_t kDesignMemberCells = 4;
// Column counts are capped here: anything larger stands for "too many".
inline constexpr int32_t kColumnCap = 10000;

// Lays out the design columns of every term. With limit 0 it only sizes: `cursor` returns the
// cells the table needs. With the table (Idx4 `tableIndex`, `limit` cells) it fills it, the
// terms' last design columns and their variables' column counts, and sets ncovar and nhidcol.
void cxedrp(host::WorkArea& wa, int32_t cattab, int32_t trmtab, int32_t varset,
            int32_t tableIndex, int32_t limit, int32_t& cursor);

// Writes one double per design column of the table's entries to out[0], out[1], ... in column
// order (the first member of an interaction varies fastest). The running positions in the
// table are back at 0 afterwards.
void CxInteractionValues(host::WorkArea& wa, int32_t* table, double* out);

}  // namespace cox
