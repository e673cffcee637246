// The event values of a STATUS subcommand written out for a message, so that the procedures
// which find that no case has one name them alike: "STATUS is never 9.", "S is never 1, 3 or
// 5 THRU 7.", "OUTCOME is never 'died'.".
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/workarea.h"

namespace host {

// One event value, or a range low THRU high (high equal to low for a single value).
struct StatusValue {
  Cell8 low;
  Cell8 high;
};

// "NAME is never v1, v2 or v3.": numbers in their shortest exact form, the ends of the range
// of all numbers as LOWEST and HIGHEST; strings (of `width` characters, trailing blanks
// dropped) in quotes.
std::string statusNeverText(std::string_view variable, bool isString, int32_t width,
                            std::span<const StatusValue> values);

}  // namespace host
