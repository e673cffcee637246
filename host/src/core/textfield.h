// Fields of caller texts: the part of text(from .. from+n-1) that lies inside the text.
// A field that reaches outside is cut and recorded as a misuse of the service, so that a
// wrong position in a procedure shows in the tests instead of writing past a buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace host::detail {

std::span<char> fieldOf(std::span<char> text, int32_t from, int32_t n, const char* service);
std::string_view fieldOf(std::string_view text, int32_t from, int32_t n, const char* service);
// Copies s into text from column `from` (cut as fieldOf does).
void putField(std::span<char> text, int32_t from, std::string_view s, const char* service);
// The text without trailing blanks.
std::string_view trimRight(std::string_view s);
// The decimal point of the locale.
char decimalPoint();

}  // namespace host::detail
