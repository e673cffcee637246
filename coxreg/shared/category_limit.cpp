// The category limit check: the covariate, its count and the limit in the message.
#include "coxreg/shared/category_limit.h"

#include <string>

#include "host/errors.h"
#include "host/session.h"

namespace velkreg {

bool CategoriesWithinLimit(int32_t message, int32_t context, std::string_view covariate,
                           int64_t categories) {
  const int32_t limit = host::settings().maxCategories;
  if (categories <= limit) return true;
  const std::string detail = std::string(covariate) + " has " + std::to_string(categories) +
                             ", the limit is " + std::to_string(limit) +
                             " (SETTING MAXCATEGORIES = n raises it).";
  host::ERROR(message, context, 3, detail);
  return false;
}

}  // namespace velkreg
