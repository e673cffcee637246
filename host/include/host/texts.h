// Fixed texts by number (chart titles, axis titles, chart names) from the text catalogue,
// with inserts %1, %2 ... filled in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace host {

// One insert of GETTXS: a text (its surrounding blanks dropped) or a whole number.
struct TextInsert {
  TextInsert(std::string_view text);  // NOLINT: texts and numbers convert implicitly
  // A character array: a literal, or a blank-padded field read to its end (or a NUL).
  template <size_t N>
  TextInsert(const char (&field)[N]) : TextInsert(upToNul(field, N)) {}  // NOLINT
  TextInsert(int32_t number);         // NOLINT
  std::string text;

 private:
  static std::string_view upToNul(const char* p, size_t n) {
    std::string_view v(p, n);
    return v.substr(0, v.find('\0'));
  }
};

// Text `number` into buffer(1..room), blank-filled; length := its characters (cut to room).
// A number that has no text gives length 0 and an internal note.
void GETTXT(int32_t number, std::span<char> buffer, int32_t room, int32_t& length);
// GETTXT with the whole buffer as room.
void GETTXT(int32_t number, std::span<char> buffer, int32_t& length);
// GETTXT with %1, %2 ... replaced by the inserts (a marker without an insert is dropped).
void GETTXS(int32_t number, std::initializer_list<TextInsert> inserts, std::span<char> buffer,
            int32_t& length);

// The catalogue text with its inserts, "" when the number has none (no note).
std::string catalogueText(int32_t number, std::initializer_list<TextInsert> inserts = {});

}  // namespace host
