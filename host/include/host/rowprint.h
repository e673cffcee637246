// Row printers of the logistic procedure: lines of texts and numbers laid out by columns.
// Texts are read as text(1..length); numbers are edited as ENCDCC edits them (limit 0)
// unless said, sysmis as "." at the right of its field. Columns are 1-based. Value tables
// (values, widths, decimals, stops, flags) are arrays of n entries.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace host {

// One line: t1, i1 in shortest form when f1, t2, i2 when f2; each number right after its text.
void PUT2SI(std::string_view t1, int32_t l1, bool f1, int32_t i1, std::string_view t2, int32_t l2,
            bool f2, int32_t i2);
// As PUT2SI with doubles: fixed notation, 4 decimals, trailing zeros and a bare point dropped;
// exponent form only for 0 < |d| < 0.0001 or |d| >= 1.0E15.
void PUT2SR(std::string_view t1, int32_t l1, bool f1, double d1, std::string_view t2,
            int32_t l2, bool f2, double d2);
// The three texts joined on one line.
void PUT3S(std::string_view t1, int32_t l1, std::string_view t2, int32_t l2, std::string_view t3,
           int32_t l3);
// Each text placed from its column (later texts overwrite earlier ones), cut at the page
// width; z1..z3 are not read.
void PUT3SA(std::string_view t1, int32_t l1, int32_t c1, int32_t z1, std::string_view t2,
            int32_t l2, int32_t c2, int32_t z2, std::string_view t3, int32_t l3, int32_t c3,
            int32_t z3);
// A casewise row: prefix(1..prefixLength), then value i right-justified in its field from
// column 21 + 9(i-1); the symbol text is placed from `column` in place of the value there.
void PUTQRQ(std::string_view prefix, int32_t prefixLength, int32_t n, const double* values,
            const int32_t* widths, const int32_t* decimals, std::string_view symbol,
            int32_t symbolLength, int32_t column);
// line := blanks with label(1..labelLength) from column 1; value i right-justified in width i
// ending at column stops(i)-1; prints line(1..length). `two` and `flag` are not read.
void PUTQRW(std::span<char> line, int32_t length, std::string_view label, int32_t labelLength,
            int32_t two, int32_t n, const double* values, const int32_t* widths,
            const int32_t* decimals, const int32_t* stops, bool flag);
// As PUTQRW with the label placed from labelColumn.
void PUTIRW(std::span<char> line, int32_t length, std::string_view label, int32_t labelLength,
            int32_t labelColumn, int32_t n, const double* values, const int32_t* widths,
            const int32_t* decimals, const int32_t* stops, bool flag);
// As PUTIRW; flags(i) true: a nonzero value that would print as zero in fixed notation with
// its decimals, or that does not fit them, is shown in exponent form.
void PUTIRS(std::span<char> line, int32_t length, std::string_view label, int32_t labelLength,
            int32_t labelColumn, int32_t n, const double* values, const int32_t* widths,
            const int32_t* decimals, const int32_t* stops, const bool* flags);
// A format for n doubles: enough integer digits for the largest magnitude, 4 significant
// decimals for the smallest nonzero one (at most 5), width <= 12; sysmis entries ignored.
void PUTFMT(const double* column, int32_t n, int32_t& width, int32_t& decimals);
// text(1..length), trailing blanks dropped, right-aligned to end at line(position).
void PUTRIT(std::string_view text, int32_t length, std::span<char> line, int32_t position);
// Breaks text(first..last) into at most maxLines lines of at most width characters, at the
// last blank that fits (a longer word is cut); starts(k)/ends(k) are 1-based positions.
void CHWRPC(std::string_view text, int32_t first, int32_t last, int32_t width, int32_t maxLines,
            int32_t* starts, int32_t* ends, int32_t& count);

}  // namespace host
