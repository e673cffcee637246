// The output-line builder of the regression procedures: a listing line composed piece by
// piece in a caller's character field and printed as one line.
//
// An output line is a field of n characters (n = the span's size, at most 256). Its first
// character holds the count c of characters in use as an unsigned byte; the text occupies
// the next c characters. Nothing else is kept: the count is the cursor. Every append cuts at
// the field's end, so c never exceeds n - 1.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velkreg {

// The number of text characters in use.
int32_t LineCount(std::span<const char> line);
// The text in use, as a view into the line.
std::string_view LineText(std::span<const char> line);

// Empties the line (count 0; the old characters stay behind the cursor).
void LineStart(std::span<char> line);
// Appends the text in use of a second line, blank-filling the rest of the field.
void LineAppendLine(std::span<char> line, std::span<const char> second);
// Appends the whole text (trailing blanks count), blank-filling the rest of the field.
void LineAppendText(std::span<char> line, std::string_view text);
// Appends at most `maximum` characters of source from its 1-based position start.
void LineAppendName(std::span<char> line, std::string_view source, int32_t start,
                    int32_t maximum);
// Appends k characters: blanks when the pattern is all blank, else the pattern repeated.
void LineAppendFill(std::span<char> line, int32_t k, std::string_view pattern);
// Appends fill characters until the count reaches `column`; nothing when already there.
void LineFillToColumn(std::span<char> line, int32_t column, std::string_view pattern);
// Appends an integer right-justified in min(width, 50) characters, or its shortest form for
// width <= 0.
void LineAppendInteger(std::span<char> line, int32_t value, int32_t width);
// Appends a real edited in min(width, 25) characters with the given decimals (width > 0), or
// in its shortest readable form (width <= 0: trailing zeros and a bare decimal point dropped,
// values below `limit` or too large for the decimals edited without decimals).
void LineAppendReal(std::span<char> line, double value, int32_t width, int32_t decimals,
                    double limit);
// Drops trailing blanks from the count.
void LineTrim(std::span<char> line);
// Prints the text in use as one listing line (DSPLST spacing codes a1, a2).
void LineEmit(int32_t a1, int32_t a2, std::span<const char> line);

}  // namespace velkreg
