// Labels of model terms and of their design columns, fitted into a width the caller chooses,
// and the key from the short forms ("Trm3", "Trm3(2)") to the full labels.
#pragma once

#include <cstdint>
#include <span>

namespace host {
class WorkArea;
}

namespace cox {

// Label of design column `position` (0-based within the term) of term `term` of the term
// table trm, into the output line: the variables' names joined by "*", each categorical one
// with its category number in parentheses. A label longer than maxWidth becomes the short
// form "Trm<term>(<position+1>)" when abbreviate is set, else the pieces that fit and "...".
void CxCategoryTermLabel(host::WorkArea& wa, int32_t term, const int32_t* trm, int32_t maxWidth,
                         int32_t position, std::span<char> line, bool abbreviate);
// Label of the term as a whole (no category numbers); the short form is "Trm<term>".
void CxTermLabel(host::WorkArea& wa, int32_t term, const int32_t* trm, int32_t maxWidth,
                 std::span<char> line, bool abbreviate);
// Prints the key "Abbreviations for Terms in the Regression Model" for every visible term and
// design column whose full label is longer than 8 characters.
void CxAbbreviationTable(host::WorkArea& wa, const int32_t* trm);

}  // namespace cox
