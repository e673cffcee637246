// The number forms behind the editors, shared by the row printers.
#pragma once

#include <cstdint>
#include <string>

namespace host::detail {

// Fixed notation with d decimals in at most width characters (leading "0" dropped when only
// that makes it fit; never "-0.0"; half away from zero); "" when it cannot fit.
std::string fixedForm(double v, int32_t d, int32_t width);
// Exponent form in at most width characters (the exponent last, as E+dd or E+ddd); "" when it
// cannot fit.
std::string exponentForm(double v, int32_t width);
// What ENCDCC writes: exactly width characters.
std::string editReal(double value, int32_t width, int32_t decimals, double limit);
// The text right-justified in width characters (s no longer than width).
std::string rightJustify(std::string_view s, int32_t width);

}  // namespace host::detail
