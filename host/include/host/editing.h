// Number editing (values into fixed fields of text) and the character services.
//
// Conventions: positions are 1-based; a written text is a std::span<char> (a char array
// converts to one with its full size); a read text is a std::string_view. Pass a blank-padded
// char array that is read as std::string_view(buf, n), never as a bare array (that would
// look for a terminating NUL). Widths and counts are taken by value, so literals can be
// passed; results the callers receive back are int32_t& out-arguments or return values.
// A field that does not lie inside its text is cut to the text and noted as a misuse.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "host/workarea.h"

namespace host {

// ---- Number editing ----

// Edits value into line(column .. column+width-1), right-justified, with `decimals`
// decimals; exponent form for 0 < |value| < limit or when fixed notation cannot fit; '*'
// fill when nothing fits; sysmis as '.' in the last position. width is not changed.
void ENCDCC(double value, std::span<char> line, int32_t column, int32_t width, int32_t decimals,
            double limit);
// ENCDCC for a 4-byte real; sysmis4 prints as '.'.
void ENCDRC(float value, std::span<char> line, int32_t column, int32_t width, int32_t decimals,
            double limit);
// An integer right-justified in line(column .. column+width-1); '*' fill when it does not fit.
void ENCDIC(int32_t value, std::span<char> line, int32_t column, int32_t width);
// As ENCDIC; status := 1 when it did not fit (the field is '*'-filled), else 0.
void ENCDIC(int32_t value, std::span<char> line, int32_t column, int32_t width,
            int32_t& status);
// An integer in shortest form written from column; length := characters written.
void ENCODL(int32_t value, std::span<char> line, int32_t column, int32_t& length);
// An integer in shortest form left-justified in a blank-filled 10-character field.
void ENCDLC(int32_t value, std::span<char> field10, int32_t& digits);
// An integer right-justified in an 8-character field (text8's first 8 characters).
void ENCDIN(int32_t value, std::span<char> text8);
// The shortest text of at most w characters showing x (general notation, the fewest digits
// that give x back at single precision), right-justified in text(1..w); sysmis '.'; '*' fill
// when nothing fits.
void GCONVR(double x, int32_t w, std::span<char> text);
// Edits a value by a print format (type 5 F: ENCDCC with limit 0; type 1 A: the first width
// characters of the string that starts in value) into text(1..width). Returns the characters
// written, 0 when the format cannot be applied (unknown type, width < 1 or wider than text).
int32_t OBOCV(const Cell8& value, int32_t type, int32_t width, int32_t decimals,
              std::span<char> text);
// OBOCV of a number.
int32_t OBOCV(double value, int32_t type, int32_t width, int32_t decimals, std::span<char> text);
// OBOCV with a format code (type*65536 + width*256 + decimals).
int32_t OBOCV(const Cell8& value, int32_t format, std::span<char> text);
// The first significant decimal digit of |value| as printed (1.5 -> 1, 0.07 -> 7, 0 -> 0).
int32_t FSTDGT(double value);

// ---- Character services (C and N forms are the same) ----

// Moves n characters from src(from..) to dst(to..); overlapping moves are safe.
void CHMVCC(std::string_view src, int32_t from, std::span<char> dst, int32_t to, int32_t n);
void CHMVCN(std::string_view src, int32_t from, std::span<char> dst, int32_t to, int32_t n);
void CHMVNN(std::string_view src, int32_t from, std::span<char> dst, int32_t to, int32_t n);
// As CHMVCC; moved := the number of characters moved (n, or fewer at the end of a text).
void CHMVNC(std::string_view src, int32_t from, std::span<char> dst, int32_t to, int32_t n,
            int32_t& moved);
// Blanks text(from .. from+n-1).
void CHBLKC(std::span<char> text, int32_t from, int32_t n);
void CHBLKN(std::span<char> text, int32_t from, int32_t n);
// Fills text(from .. from+n-1) with the character of that code.
void CHNFLC(std::span<char> text, int32_t from, int32_t n, int32_t code);
// Stores the character of that code at text(position).
void CHNSTC(std::span<char> text, int32_t position, int32_t code);
void CHNSTN(std::span<char> text, int32_t position, int32_t code);
// The code (0..255) of the character at text(position).
int32_t ICNUMC(std::string_view text, int32_t position);
int32_t ICNUMN(std::string_view text, int32_t position);
// (last position i in from..to with text(i) != code) - from + 1; 0 when there is none.
int32_t ICHWDC(std::string_view text, int32_t from, int32_t to, int32_t code);
// The last position in 1..n whose character differs from code; 0 when there is none.
int32_t ICHWDN(std::string_view text, int32_t n, int32_t code);
// The length of text(1..length) without its leading blanks.
int32_t LTRMC(std::string_view text, int32_t length);
// Moves text(1..length) left over its leading blanks, blank-filling the end.
void RMLBLK(std::span<char> text, int32_t length);
// The text, trailing blanks dropped, right-justified in field(1..width), blank-filled.
void CHMRCC(std::string_view text, std::span<char> field, int32_t width);
// ASCII lower case of text(1..n).
void CHLWRC(std::span<char> text, int32_t n);
// Moves text(1..length) into storage(position ..), blank-filling the rest of storage.
void CHFTN(std::string_view text, int32_t length, std::span<char> storage, int32_t position);
// Moves storage(position .. position+length-1) into text, blank-filling the rest of text.
void CHSTRN(std::string_view storage, int32_t position, int32_t length, std::span<char> text);

}  // namespace host
