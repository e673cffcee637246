// Breaking a text into lines of a given width for the program's own listings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velk {

// The text in lines of at most `width` characters, broken at blanks; a word longer than a line
// is broken where the line ends. At least one line (empty for an empty text).
std::vector<std::string> wrapWords(std::string_view text, size_t width);

}  // namespace velk
