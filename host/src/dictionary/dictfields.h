// Small text helpers shared by the dictionary services.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace host::detail {

// Blank-fills out(1..n) (n cut to the span) and copies up to n characters of text into it.
void putPadded(std::span<char> out, std::string_view text, int32_t n);
// A name as the dictionary keeps it: cut at 8 characters, upper case, no trailing blanks.
std::string dictionaryName(std::string_view text);

}  // namespace host::detail
