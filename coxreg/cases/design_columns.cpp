// Design-column layout and the odometer walk over a case's member values.
#include "coxreg/cases/design_columns.h"

#include <algorithm>

#include "coxreg/cases/categorical_table.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/fit/term_table.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/sets.h"
#include "host/workarea.h"

namespace cox {
namespace {

// The categorical-table entry (1-based) of variable v, 0 when none.
int32_t categoricalEntry(host::WorkArea& wa, int32_t cattab, int32_t ncatv, int32_t v) {
  for (int32_t ic = 1; ic <= ncatv; ++ic)
    if (CategoricalEntry(wa, cattab, ic).variable() == v) return ic;
  return 0;
}

// Capped product of column counts: once anything exceeds the cap it stays just above it.
int32_t cappedProduct(int32_t product, int32_t q) {
  if (product > kColumnCap || q > kColumnCap) return kColumnCap + 1;
  // Two counts within the cap can still multiply past it: 200 times 60 is 12000, which comes back
  // as 10001.
  return static_cast<int32_t>(std::min<int64_t>(kColumnCap + 1, int64_t(product) * q));
}

}  // namespace

// An entry is a member count followed by four cells per member: its column count, its running
// position, the Idx4 index of a cell that holds a base, and that base itself when the member is
// not categorical. The sizing call leaves one provisional column per term in the term table and in
// ncovar, so those are column counts only after the filling call.
void cxedrp(host::WorkArea& wa, int32_t cattab, int32_t trmtab, int32_t varset,
            int32_t tableIndex, int32_t limit, int32_t& cursor) {
  CoxBlock& b = CXBLK;
  cursor = 0;
  b.nhidcol = 0;
  int32_t total = 0;
  int32_t last = 0;
  auto cell = [&](int32_t c) -> int32_t& { return wa.i32(host::Idx4{tableIndex + c - 1}); };
  for (int32_t t = 1; t <= b.ntrm; ++t) {
    const int32_t term = trmtab + (t - 1) * kTermCells;
    const int32_t run = wa.i32(host::Idx4{term});
    const int32_t n = wa.i32(host::Idx4{term + 1});
    // An entry starts right after the last one kept, so a term that yields no columns is
    // overwritten by the next term.
    cursor = last + 1;
    if (cursor <= limit) cell(cursor) = n;
    int32_t product = 1;
    for (int32_t j = 0; j < n; ++j) {
      cursor += kDesignMemberCells;
      if (cursor > limit) continue;
      const int32_t v = wa.i32(host::Idx4{run + j});
      int32_t& countCell = wa.i32(host::Idx4{run + n + j});
      const int32_t m = cursor - kDesignMemberCells + 1;  // the member's first cell
      if (varset != 0 && host::XSTHAS(varset, v)) {
        const int32_t ic = categoricalEntry(wa, cattab, b.ncatv, v);
        if (ic == 0) {  // no coding for it: the member contributes no column
          host::ASSERT("ic .lt. ncatv", "cxedrp");
          cell(m) = cell(m + 1) = cell(m + 3) = 0;
          cell(m + 2) = tableIndex + m + 2;
          countCell = 0;
          product = 0;
          continue;
        }
        const CategoricalEntry entry(wa, cattab, ic);
        const int32_t columns = std::max(0, entry.categories() - 1);
        cell(m) = columns;
        cell(m + 1) = 0;
        // The base is read through the categorical entry's own cell, so a change of that cell
        // redirects the member without touching this table.
        cell(m + 2) = entry.currentRowCell();
        cell(m + 3) = 0;
        countCell = columns;
      } else {
        cell(m) = 1;
        cell(m + 1) = 0;
        cell(m + 2) = tableIndex + m + 2;  // this member's own cell 4
        cell(m + 3) = host::CMNGLB.casepos + v - 1;
        countCell = 1;
      }
      product = cappedProduct(product, std::max(0, cell(m)));
    }
    if (product != 0) last = cursor;
    total = std::min(kColumnCap + 1, total + product);
    wa.i32(host::Idx4{term + 2}) = total;
    if (wa.i32(host::Idx4{term + 4}) != 0) b.nhidcol = total;
  }
  cursor += 1;
  // The zero count ends the walk. It goes after the last kept entry and not at cursor, because a
  // final term without columns has left cursor further on.
  if (cursor <= limit) cell(last + 1) = 0;
  b.ncovar = total;
}

void CxInteractionValues(host::WorkArea& wa, int32_t* table, double* out) {
  int32_t e = 0;
  while (table[e] != 0) {
    const int32_t n = table[e];
    int32_t* members = table + e + 1;
    if (n == 1 && members[0] == 1) {  // one member of one column: its value, no odometer
      const int32_t base = wa.i32(host::Idx4{members[2]});
      *out++ = 1.0 * wa.f64(host::Idx8{base + members[1]});
      e += 1 + kDesignMemberCells;
      continue;
    }
    for (;;) {
      double value = 1.0;
      for (int32_t j = 0; j < n; ++j) {
        const int32_t* m = members + j * kDesignMemberCells;
        const int32_t base = wa.i32(host::Idx4{m[2]});
        value *= wa.f64(host::Idx8{base + m[1]});
      }
      *out++ = value;
      // With members of 2 and 3 columns the positions run (0,0), (1,0), (0,1), (1,1), (0,2),
      // (1,2), which gives six values. The next step wraps both members to 0, so j reaches n and
      // the entry is done.
      int32_t j = 0;
      for (; j < n; ++j) {  // advance the odometer, first member fastest
        int32_t* m = members + j * kDesignMemberCells;
        if (++m[1] < m[0]) break;
        m[1] = 0;
      }
      if (j == n) break;
    }
    e += 1 + kDesignMemberCells * n;
  }
}

}  // namespace cox
