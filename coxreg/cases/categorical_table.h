// Reading and writing the CxCategoricalTable: six cells per categorical covariate (variable,
// table handle, number of categories, contrast code, first and second contrast parameter).
// After the coding the first parameter cell is the current-category cell the case loaders set
// to the Idx8 of the case's coding row.
#pragma once

#include <cstdint>

#include "coxreg/command/model_tables.h"
#include "host/workarea.h"

namespace cox {

// One entry, addressed through the work area; entry k is 1-based.
class CategoricalEntry {
 public:
  CategoricalEntry(host::WorkArea& wa, int32_t cattab, int32_t k)
      : wa_(wa), first_(cattab + (k - 1) * tbl::kCatCells) {}
  int32_t& variable() const { return at(tbl::kCatVar); }
  int32_t& table() const { return at(tbl::kCatTable); }
  int32_t& categories() const { return at(tbl::kCatCount); }
  int32_t& contrast() const { return at(tbl::kCatContrast); }
  int32_t& param1() const { return at(tbl::kCatParam); }
  int32_t& currentRow() const { return at(tbl::kCatParam); }  // the same cell, once coded
  int32_t& param2() const { return at(tbl::kCatNvalues); }
  // Idx4 of the current-category cell, which the design-column table points at.
  int32_t currentRowCell() const { return first_ + tbl::kCatParam - 1; }

 private:
  int32_t& at(int32_t c) const { return wa_.i32(host::Idx4{first_ + c - 1}); }
  host::WorkArea& wa_;
  int32_t first_;
};

}  // namespace cox
