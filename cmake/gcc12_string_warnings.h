// Read before every source file when g++ 12 compiles an optimised build (see CMakeLists.txt).
//
// g++ 12 reports -Wrestrict inside libstdc++'s own std::string code when it inlines
// `"text" + std::move(s)` (operator+ inserts the text at the front of s): the optimiser loses
// track of the string's length and warns of an overlap of 2^63 bytes that cannot happen (GCC
// bug 105651, fixed in g++ 13). The warning's place is in libstdc++'s headers, so it is turned
// off there and only there: for the string headers read here, before any source reads them.
// A -Wrestrict in our own code is still reported.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include <string>
#pragma GCC diagnostic pop
