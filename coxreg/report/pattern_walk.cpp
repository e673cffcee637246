// The PATTERN list's BY covariates and their sorted categories.
#include "coxreg/report/pattern_walk.h"

#include "coxreg/cases/categorical_table.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/fit/term_table.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/tempmat.h"

namespace cox {

// Looks up a variable's coding table and reads its categories through an array of row references
// sorted by category value. The constructor gets the references from TMPOIN and sorts them; value
// and designValues then go through that array, so open() must hold before either is called. The
// destructor gives the references back.
int32_t categoricalEntryOf(host::WorkArea& wa, int32_t variable) {
  const CoxBlock& b = CXBLK;
  for (int32_t e = 1; e <= b.ncatv; ++e)
    if (CategoricalEntry(wa, b.cattab, e).variable() == variable) return e;
  return 0;
}

int32_t byCovariateEntry(host::WorkArea& wa, const int32_t* trm, int32_t byTerm,
                         const char* routine) {
  const int32_t variable = wa.i32(host::Idx4{termVariableIndex(trm, byTerm)});
  const int32_t entry = categoricalEntryOf(wa, variable);
  if (entry == 0) host::ASSERT("bycv .lt. ncatv", routine);
  return entry;
}

SortedCategories::SortedCategories(host::WorkArea& wa, int32_t entry) : wa_(wa) {
  const CategoricalEntry e(wa, CXBLK.cattab, entry);
  table_ = e.table();
  count_ = e.categories();
  variable_ = e.variable();
  refs_ = host::TMPOIN(wa, table_);
  // With no reference array the object stays closed, and the destructor then has nothing to
  // release.
  if (refs_.v == 0) return;
  host::DICGET(variable_);
  const int32_t column = 1;
  const int32_t type = host::CMNDIC.width != 0 ? 1 : 3;
  host::TMSORT(wa, wa, table_, refs_, &column, &type, 1);
}

SortedCategories::~SortedCategories() {
  if (refs_.v != 0) host::TMDSCP(wa_, table_, refs_);
}

host::Cell8& SortedCategories::value(int32_t c) const {
  return wa_.cell(host::Idx8{wa_.i32(host::Idx4{refs_.v + c - 1})});
}

int32_t SortedCategories::designValues(int32_t c) const {
  // The design values start one 8-byte cell after the category value: a row at 200 gives 201.
  return wa_.i32(host::Idx4{refs_.v + c - 1}) + 1;
}

}  // namespace cox
