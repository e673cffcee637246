// Walking the PATTERN list and a BY covariate's categories in ascending order, the same way
// for the pattern values and the plots, so that both number the patterns alike.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace cox {

// One element of the CxPatternList (a block of 32-bit cells).
struct PatternElement {
  int32_t index = 0;  // Idx4 of the element's first cell
  int32_t pairs(host::WorkArea& wa) const { return wa.i32(host::Idx4{index}); }
  int32_t byTerm(host::WorkArea& wa) const { return wa.i32(host::Idx4{index + 1}); }
  int32_t values(host::WorkArea& wa) const { return wa.i32(host::Idx4{index + 2}); }
  int32_t* terms(host::WorkArea& wa) const { return &wa.i32(host::Idx4{index + 3}); }
};

// The CxCategoricalTable entry (1-based) of a variable, 0 when it has none.
int32_t categoricalEntryOf(host::WorkArea& wa, int32_t variable);
// The entry of the BY covariate of term `byTerm` (its first variable); 0, after an internal
// check report for `routine`, when it has none.
int32_t byCovariateEntry(host::WorkArea& wa, const int32_t* trm, int32_t byTerm,
                         const char* routine);

// A categorical covariate's coding table read in ascending order of category value.
class SortedCategories {
 public:
  SortedCategories(host::WorkArea& wa, int32_t entry);
  ~SortedCategories();
  SortedCategories(const SortedCategories&) = delete;
  SortedCategories& operator=(const SortedCategories&) = delete;
  bool open() const { return refs_.v != 0; }
  int32_t count() const { return count_; }
  int32_t variable() const { return variable_; }
  // The category value of the c-th category (1-based) and the Idx8 of its first design value.
  host::Cell8& value(int32_t c) const;
  int32_t designValues(int32_t c) const;

 private:
  host::WorkArea& wa_;
  int32_t table_ = 0;
  int32_t count_ = 0;
  int32_t variable_ = 0;
  host::Idx4 refs_{0};
};

}  // namespace cox
