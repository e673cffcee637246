// Print formats of the variables the program makes, and values edited for listings and CSV.
#pragma once

#include <cstdint>
#include <string>

#include "host/activefile.h"

namespace velk {

inline constexpr int32_t kFormatA = 1;  // text
inline constexpr int32_t kFormatF = 5;  // fixed notation

// The value of variable index v in a row: a number by its print format ("." when missing), a
// string with trailing blanks removed.
std::string editValue(const host::Variable& var, const host::Cell8* slots, int32_t v);
// A number in the shortest text that reads back to the same double; "" for sysmis.
std::string exactNumber(double x);
// A number edited as the host edits it (ENCDCC) in at most `width` characters, leading blanks
// removed: fewer decimals or E form when it does not fit, '*' when nothing fits or the number is
// not finite, "." for sysmis.
std::string fixedNumber(double x, int32_t width, int32_t decimals);
// The text of a string variable's value (its slots joined), trailing blanks removed.
std::string stringValue(const host::Variable& var, const host::Cell8* slots, int32_t v);

}  // namespace velk
