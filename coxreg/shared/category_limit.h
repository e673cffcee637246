// The limit on the categories of a categorical covariate (SETTING MAXCATEGORIES), one rule for
// both regression procedures. A covariate with very many categories is most likely an
// identifier named by mistake: its thousands of design columns would take minutes to fit and
// end singular, so the command stops as soon as the categories are counted.
#pragma once

#include <cstdint>
#include <string_view>

namespace velkreg {

// Whether `categories` is within the limit. When it is not, reports `message` as an error
// (which stops the command) naming the covariate, its count and the limit; `context` is
// host::ERROR's (2 names the split group).
bool CategoriesWithinLimit(int32_t message, int32_t context, std::string_view covariate,
                           int64_t categories);

}  // namespace velkreg
