// The line buffer of the loglinear procedures: a line composed in the caller's buffer at a
// position kept in the caller's cell. Every append stops at the buffer's end.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace host {

// Binds buffer and position cell as the current line, blanks the buffer, position := 0.
void PSBSET(std::span<char> buffer, int32_t& position);
// Appends text(1..length).
void PSBH(std::string_view text, int32_t length);
// Appends text(first .. first+count-1).
void PSBHO(std::string_view text, int32_t first, int32_t count);
// Appends an 8-character name without its trailing blanks.
void PSBA(std::string_view name8);
// Appends an integer in shortest form.
void PSBI(int32_t n);
// Appends x edited by ENCDCC in w characters with d decimals (limit 0).
void PSBRR(double x, int32_t w, int32_t d);
// Appends n blanks (none for n <= 0).
void PSBX(int32_t n);
// Pads with blanks so that the next character goes to that column; nothing when past it.
void PSBT(int32_t column);
// Closes the line: the position cell holds its length; the line stays bound.
void PSBEND();

}  // namespace host
